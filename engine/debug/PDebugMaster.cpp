/*
 * Gathers debug output and draws it: texts queued for the screen, a scrolling text console, the
 * profile tree and triangle sums per character. AddScreenText and PrintAt only queue;
 * DrawScreenTexts draws the queue in its own 2D bracket and empties it, so a lasting text must be
 * added again every frame. PrintWithCharset and the console's DrawLines draw at once and open no
 * bracket. The engine reaches the single master through EngineDebugHooks at the end, while the
 * character table is separate file-level state.
 */
#include "engine/debug/PDebugMaster.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/PInstalled.h"
#include "engine/IDebugMaster.h"
#include "engine/IGameState.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/debug/PProfile.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/IFontManager.h"

PNODE_DESCRIPTION(PDebugMaster) {
  // The three texture memory counters start again; no count is kept here.
  static int MemUsedByTextures(PDebugMaster & master) {
    for (int32_t& counter : master.GetFrameStats().moreCounters) {
      counter = 0;
    }
    return 0;
  }
  static constexpr PClassRow kRows[] = {
      Script::Method<+[](PDebugMaster&, int) -> PNode* { return nullptr; }>("GetNodeObject"),
      Script::Method<+[](PDebugMaster&) { return 0; }>("GetNodeObjectCount"),
      Script::Method<&MemUsedByTextures>("GetMemUsedByTextures"),
  };
  static constexpr PClassDescription kDescription{.typeName = "DebugMaster", .rows = kRows};
};
PNODE_DEFINE(PDebugMaster);

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The character triangle table; entries are owned.
struct CharTriTable {
  CharTriProfiling** entries = nullptr;
  int count = 0;
  int capacity = 0;

  ~CharTriTable() { Clear(); }
  void Clear() {
    for (int i = 0; i < count; ++i) {
      delete entries[i];
    }
    std::free(entries);
    entries = nullptr;
    count = 0;
    capacity = 0;
  }
  CharTriProfiling* Find(const char* name) const {
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(entries[i]->name.c_str(), name) == 0) {
        return entries[i];
      }
    }
    return nullptr;
  }
  CharTriProfiling* Insert(const char* name) {
    if (count == capacity) {
      const int grown = capacity == 0 ? 4 : capacity * 2;
      void* block = std::realloc(entries, sizeof(CharTriProfiling*) * grown);
      // When realloc fails the old block is still valid, so entries and capacity are left
      // untouched and only the new entry is lost.
      if (block == nullptr) {
        return nullptr;
      }
      entries = static_cast<CharTriProfiling**>(block);
      capacity = grown;
    }
    auto* entry = new (std::nothrow) CharTriProfiling;
    if (entry == nullptr) {
      return nullptr;
    }
    entry->name = name;
    entries[count++] = entry;
    return entry;
  }
};

CharTriTable& Table() {
  static CharTriTable table;
  return table;
}

class DefaultProjection final : public PNullDebugTextProjection {};
}  // namespace

IDebugTextProjection& DebugTextProjection() { return PInstalled<IDebugTextProjection>::Get(); }
void InstallDebugTextProjection(IDebugTextProjection* projection) {
  PInstalled<IDebugTextProjection>::Install(projection);
}

// ---------------------------------------------------------------------------------------------
// Text console

DebugTextConsole::DebugTextConsole() { m_lines.SetSize(kLineCount); }

void DebugTextConsole::AddLine(const char* text) {
  if (m_cursor < m_lines.GetCount()) {
    m_lines[m_cursor] = text;
    ++m_cursor;
  } else {
    // With the list full the cursor stays at the line count, and the new text replaces the last
    // line.
    ScrollUp();
    m_lines[m_cursor - 1] = text;
  }
}

// Cuts trailing line ends in the caller's own buffer, so the text must be writable. Line ends
// inside the text are kept. An empty text still adds one empty line.
void DebugTextConsole::AddTextLines(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
    text[--length] = '\0';
  }
  size_t start = 0;
  if (length > kSplitWidth) {
    // The length of the part cut into full pieces; what follows it goes to the AddLine after the
    // loop.
    const size_t whole = kSplitWidth * (((length - 65) / kSplitWidth) + 1);
    char line[kSplitWidth + 1];
    for (; start < whole; start += kSplitWidth) {
      std::memcpy(line, text + start, kSplitWidth);
      line[kSplitWidth] = '\0';
      AddLine(line);
    }
  }
  AddLine(text + start);
}

void DebugTextConsole::SetLine(int index, const char* text) {
  if (index < 0) {
    return;
  }
  // An index past the end lengthens the list; if that fails the text is dropped.
  if (index >= m_lines.GetCount() && !m_lines.SetSize(index + 1)) {
    return;
  }
  m_lines[index] = text;
  if (index > m_cursor) {
    m_cursor = index;
  }
}

// The last line is not cleared: a, b, c becomes b, c, c, and AddLine then overwrites the last one.
int DebugTextConsole::ScrollUp() {
  const int count = m_lines.GetCount();
  for (int i = 0; i + 1 < count; ++i) {
    m_lines[i] = m_lines[i + 1];
  }
  return count - 1;
}

void DebugTextConsole::DrawLines(int x, int y) const {
  for (int i = 0; i < m_lines.GetCount(); ++i) {
    // Empty lines are not drawn but keep their row, as y follows the index.
    if (!m_lines[i].IsEmpty()) {
      FontManager().DrawText(float(x), float(y + m_lineHeight * i), 0.0f, kWhite,
                             m_lines[i].c_str());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Debug master

PDebugMaster::PDebugMaster() = default;

PDebugMaster::~PDebugMaster() {
  DeleteTexts();
  std::free(m_screenTexts);
}

int PDebugMaster::Init() {
  // The memory check hook checks nothing on this platform.
  SetNodeState(1);
  // Lets PrintWithCharset draw; Cleanup turns it off again.
  m_charset = true;
  const int flag = GetSettings()->GetSaveSoundDictionary();
  // Display mode 1 is what AddCharTriProfiling needs to record anything, so this setting also
  // switches the triangle sums on.
  if (flag != 0) {
    m_displayMode = 1;
  }
  return flag;
}

void PDebugMaster::ResetFrameStats() {
  m_stats.counters[0] = m_stats.counters[1] = 0;
  for (uint16_t& c : m_stats.smallCounters) {
    c = 0;
  }
  for (int32_t& c : m_stats.moreCounters) {
    c = 0;
  }
}

void PDebugMaster::Cleanup() {
  PNode::FinalCleanup();
  m_charset = false;
}

// Deletes the entries but keeps the array and its capacity for the next texts; whoever wants the
// array gone frees it separately.
void PDebugMaster::DeleteTexts() {
  for (int i = 0; i < m_screenTextCount; ++i) {
    delete m_screenTexts[i];
  }
  m_screenTextCount = 0;
}

void PDebugMaster::AddScreenText(const float position[3], const PString& text, int useLevelCamera,
                                 int, int screenSpace) {
  // ClearScreenTexts has already deleted the entries; the array itself is given back here, at the
  // first text added afterwards. Count, pointer and capacity must all be 0 before the growth
  // below.
  if (m_clearPending != 0) {
    m_clearPending = 0;
    DeleteTexts();
    std::free(m_screenTexts);
    m_screenTexts = nullptr;
    m_screenTextCapacity = 0;
  }
  if (m_screenTextCount == m_screenTextCapacity) {
    const int grown = m_screenTextCapacity == 0 ? 1 : m_screenTextCapacity * 2;
    void* block = std::realloc(m_screenTexts, sizeof(ScreenDebugText*) * grown);
    if (block == nullptr) {
      return;
    }
    m_screenTexts = static_cast<ScreenDebugText**>(block);
    m_screenTextCapacity = grown;
  }
  auto* entry = new (std::nothrow) ScreenDebugText;
  if (entry == nullptr) {
    return;
  }
  entry->useLevelCamera = useLevelCamera;
  entry->screenSpace = screenSpace;
  // The three coordinates are copied, so callers may pass a local array.
  std::memcpy(entry->position, position, sizeof(entry->position));
  entry->text = text;
  m_screenTexts[m_screenTextCount++] = entry;
}

void PDebugMaster::PrintAt(int x, int y, const char* format, ...) {
  char buffer[kPrintAtLength + 1];
  va_list args;
  va_start(args, format);
  // Longer output is cut to kPrintAtLength characters.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  const float position[3] = {float(x), float(y), 0.0f};
  AddScreenText(position, PString(buffer), 1, 0, 1);
}

void PDebugMaster::DrawScreenTexts() {
  if (m_screenTextCount == 0) {
    return;
  }
  Begin2DDrawing();
  for (int i = 0; i < m_screenTextCount; ++i) {
    const ScreenDebugText& t = *m_screenTexts[i];
    float screen[2] = {0.0f, 0.0f};
    if (t.screenSpace != 0) {
      screen[0] = t.position[0];
      screen[1] = t.position[1];
    } else {
      DebugTextProjection().WorldToScreen(t.position, t.useLevelCamera != 0, screen);
    }
    // Positions are cut to whole pixels: 10.7 is drawn at 10.
    FontManager().DrawText(float(int(screen[0])), float(int(screen[1])), 0.0f, kWhite,
                           t.text.c_str());
  }
  End2DDrawing();
  // Drawn once: without this the list would grow every frame.
  DeleteTexts();
}

void PDebugMaster::ClearScreenTexts() {
  DeleteTexts();
  m_clearPending = 1;
  ClearCharTriProfiling();
}

void PDebugMaster::DeleteScreenTexts() { DeleteTexts(); }

void PDebugMaster::PrintWithCharset(int x, int y, const char* format, ...) {
  // One buffer serves all calls, so two threads must not print at once. The text is formatted even
  // when the charset is off.
  static char buffer[kCharsetBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (m_charset) {
    FontManager().DrawText(float(x), float(y), 0.0f, kWhite, buffer);
  }
}

// Prints a profile and its children depth first, 12 pixels per line and per level. y is shared by
// the whole tree, so each call continues below the last line printed. On a screen 720 high, a line
// at x 10, y 612 moves y to 624, past 620, so the next line starts at y 10 in a new column at x
// 260.
void PDebugMaster::PrintProfileValues(PProfile* profile, int* x, int* y) {
  PrintWithCharset(*x, *y, "%s: %.2f", profile->GetName(), double(profile->GetValue()));
  *y += 12;
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  if (*y > height - 100) {
    *y = 10;
    *x += 250;
  }
  // A child may start a new column, which moves childX by 250. Taking the indent off again after
  // the loop passes that shift up to the parent, so later siblings continue in the new column.
  int childX = *x + 12;
  for (int i = 0; i < profile->GetChildCount(); ++i) {
    PrintProfileValues(profile->GetChild(i), &childX, y);
  }
  *x = childX - 12;
}

void PDebugMaster::AddCharTriProfiling(const char* charRefName, const char* characterName,
                                       int first, int second) {
  if (m_displayMode != 1 || GameState().PlayingCementLevel()) {
    return;
  }
  if (characterName == nullptr || characterName[0] == '\0') {
    return;
  }
  CharTriProfiling* entry = Table().Find(characterName);
  if (entry == nullptr) {
    entry = Table().Insert(characterName);
    if (entry == nullptr) {
      return;
    }
  }
  // The sums run over all calls until the table is cleared: (100, 1) and then (50, 2) for one
  // character give 150 and 3. Each reference name is listed once.
  entry->firstSum += first;
  entry->secondSum += second;
  if (!entry->charRefNames.Contains(charRefName)) {
    entry->charRefNames.Add(charRefName);
  }
}

// The labels stand 3 units out on each world axis and are projected through the current camera,
// not the level's.
void PDebugMaster::ShowAxisLabels() {
  const float x[3] = {3, 0, 0}, y[3] = {0, 3, 0}, z[3] = {0, 0, 3};
  AddScreenText(x, PString("X1"), 0, 0, 0);
  AddScreenText(y, PString("Y1"), 0, 0, 0);
  AddScreenText(z, PString("Z1"), 0, 0, 0);
}

PDebugMaster* GetDebugMaster() {
  // Built at the first call and alive until the program exits; callers never get null and must not
  // delete it.
  static PDebugMaster master;
  return &master;
}

int CharTriProfilingCount() { return Table().count; }
// Null for an unknown name. The pointer dies with ClearCharTriProfiling, which ClearScreenTexts
// also calls.
const CharTriProfiling* FindCharTriProfiling(const char* name) { return Table().Find(name); }
void ClearCharTriProfiling() { Table().Clear(); }

// Four decimals with two blanks between: (1, 0.5) gives "1.0000  0.5000".
PString FormatVector2(const float* v) {
  PString s;
  s.Format("%.4f  %.4f", double(v[0]), double(v[1]));
  return s;
}
PString FormatVector3(const float* v) {
  PString s;
  s.Format("%.4f  %.4f  %.4f", double(v[0]), double(v[1]), double(v[2]));
  return s;
}
PString FormatVector4(const float* v) {
  PString s;
  s.Format("%.4f  %.4f  %.4f  %.4f", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
  return s;
}

// ---------------------------------------------------------------------------------------------
// The engine master's hooks

namespace {
// Forwards the engine's calls to the one debug master; methods not overridden here keep the
// defaults of PNullDebugMaster. The time step arrives as the master's FrameMove, and the final
// clean-up ends the profiler after the master.
class EngineDebugHooks final : public PNullDebugMaster {
 public:
  PNode* Node() override { return GetDebugMaster(); }
  void Init() override { GetDebugMaster()->Init(); }
  void SetTimeStep(float dt) override { GetDebugMaster()->FrameMove(dt); }
  void ResetFrameCounters() override { GetDebugMaster()->ResetFrameStats(); }
  void FinalCleanup() override {
    GetDebugMaster()->Cleanup();
    CleanupProfiler();
  }
  void SetProfileFrameStart() override { GetProfileMaster()->SetFrameStartToNow(); }
};
EngineDebugHooks g_hooks;
}  // namespace

IDebugMaster& DebugMasterProvider() { return g_hooks; }
