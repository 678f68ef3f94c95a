#pragma once
#include "engine/debug/IDebugTextProjection.h"
#include <cstdint>

#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"

class PProfile;

// A small text console: a fixed set of lines written from the top, scrolling up by one line
// when full. Lines longer than 64 characters are split by AddTextLines.
class DebugTextConsole {
 public:
  static constexpr int kLineCount = 40;
  static constexpr int kSplitWidth = 64;

  DebugTextConsole();

  void AddLine(const char* text);
  // Trailing line feeds and carriage returns are removed from text in place; the rest is
  // added as lines of 64 characters and a last line of 1 to 64 (an empty line for "").
  void AddTextLines(char* text);
  void SetLine(int index, const char* text);
  // Moves every line up by one; the last keeps its text. Answers the line count - 1.
  int ScrollUp();
  // Every non-empty line i through the font manager at (x, y + line height x i).
  void DrawLines(int x, int y) const;

  int GetLineCount() const { return m_lines.GetCount(); }
  const char* GetLine(int index) const { return m_lines[index].c_str(); }
  int GetCursor() const { return m_cursor; }
  int GetLineHeight() const { return m_lineHeight; }

 private:
  PStringArray m_lines;
  int m_lineHeight = 12;
  int m_cursor = 0;
};

// One entry of the character triangle table: two sums and the char refs that reported.
struct CharTriProfiling {
  int firstSum = 0;
  int secondSum = 0;
  PStringArray charRefNames;
  PString name;
};

// The engine's collection point for on-screen debug output: screen texts, the 40-line text
// console, the per-frame statistics other subsystems count into, the display mode that the
// application's "Debug Console" entry cycles, and the character triangle table. Its print,
// line and point hooks do nothing. Main thread only.
class PDebugMaster : public PNode {
  PNODE_CLASS(PDebugMaster, PNode)

 public:
  // The per-frame statistics.
  struct FrameStats {
    int32_t counters[2] = {};
    uint16_t smallCounters[4] = {};
    uint16_t emitters = 0;  // particle emitter updates
    int32_t moreCounters[3] = {};
    int32_t soundWaveBytes = 0;  // the loaded sound waves, stored by the audio master
  };

  struct ScreenDebugText {
    int useLevelCamera = 0;
    int screenSpace = 0;
    float position[3] = {};
    PString text;
  };

  static constexpr int kPrintAtLength = 1023;
  static constexpr int kCharsetBuffer = 2000;

  PDebugMaster();
  ~PDebugMaster() override;

  // Node state 1, the debug charset; display mode 1 under "SaveSoundDictionary", whose value
  // it answers.
  int Init();
  void FrameMove(float dt) {}
  void OnModuleChanged() {}
  void ResetFrameStats();
  void Cleanup();
  void CycleDisplayMode() { m_displayMode = (m_displayMode + 1) % 5; }
  int GetDisplayMode() const { return m_displayMode; }
  void SetDisplayMode(int mode) { m_displayMode = mode; }

  void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) {}
  void PrintError(const char* format, ...) __attribute__((format(printf, 2, 3))) {}
  void DrawLine(const float* from, const float* to, float r, float g, float b) {}
  void DrawPoint(const float* position, float size, float r, float g, float b) {}

  void AddScreenText(const float position[3], const PString& text, int useLevelCamera, int ignored,
                     int screenSpace);
  void PrintAt(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // Draws every screen text in list order, then deletes them: a text lives for one frame.
  void DrawScreenTexts();
  void ClearScreenTexts();
  void DeleteScreenTexts();
  void PrintWithCharset(int x, int y, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // "%s: %.2f" per profile, children indented by 12, a new column 250 to the right when the
  // screen's height - 100 is passed.
  void PrintProfileValues(PProfile* profile, int* x, int* y);
  // The character's entry sums both counts and lists the char ref's name once. Only in
  // display mode 1 and outside level-editor levels; an empty character name is no character.
  void AddCharTriProfiling(const char* charRefName, const char* characterName, int first,
                           int second);
  void ShowAxisLabels();

  FrameStats& GetFrameStats() { return m_stats; }
  int GetScreenTextCount() const { return m_screenTextCount; }
  const ScreenDebugText& GetScreenText(int index) const { return *m_screenTexts[index]; }
  bool HasCharset() const { return m_charset; }
  DebugTextConsole& GetConsole() { return m_console; }

 private:
  void DeleteTexts();

  FrameStats m_stats;
  int m_displayMode = 0;
  ScreenDebugText** m_screenTexts = nullptr;
  int m_screenTextCount = 0;
  int m_screenTextCapacity = 0;
  int m_clearPending = 0;
  bool m_charset = false;
  DebugTextConsole m_console;
};

// The process-wide debug master ("GetDebugMaster").
PDebugMaster* GetDebugMaster();

// The character triangle table: process-wide, keyed by the character's name.
int CharTriProfilingCount();
const CharTriProfiling* FindCharTriProfiling(const char* name);
void ClearCharTriProfiling();

// "%.4f  %.4f" and the 3- and 4-component forms.
PString FormatVector2(const float* v);
PString FormatVector3(const float* v);
PString FormatVector4(const float* v);

// The debug master behind the engine master's debug hooks.
class IDebugMaster;
IDebugMaster& DebugMasterProvider();
