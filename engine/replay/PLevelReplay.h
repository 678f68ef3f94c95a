#pragma once
#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"

class PDNode;
class PNode;
class PLevelReplay;
class PReplayEditor;
class PReplayRecorder;
class PNullReplayLevel;

// The replay data file a recording is saved to, in the user's save folder.
inline constexpr char kReplayDataFileName[] = "replayData.prp";

// What a level replay asks of its level: the level time, the traffic object's time, a restart
// at time 0, the level's replay object and its main group. The level installs its own; the
// default answers that there is no level (time 0, no replay object) and does nothing.
class IReplayLevel {
 public:
  using Null = PNullReplayLevel;  // the default while no level provides it
  virtual ~IReplayLevel() = default;
  virtual float GetLevelTime() { return 0; }
  virtual void SetTrafficTime(float time) {}
  virtual void RestartLevel() {}
  // The replay object of the level that holds group, or null.
  virtual PLevelReplay* GetLevelReplayOf(PDNode* group) { return nullptr; }
  // The current level's replay object, or null.
  virtual PLevelReplay* GetCurrentLevelReplay() { return nullptr; }
  virtual void AddToMainGroup(PNode* node) {}
};
// The default IReplayLevel: no level.
class PNullReplayLevel : public IReplayLevel {};
void SetReplayLevel(IReplayLevel* level);  // null: the default
IReplayLevel& GetReplayLevel();

// What the replay asks of the application: the user's save folder (with a trailing separator)
// and the action buttons of the active controller. The default has no folder and no buttons.
class IReplayShell {
 public:
  virtual ~IReplayShell() = default;
  virtual const char* GetSaveFolder() { return ""; }
  virtual bool IsButtonDown(int index) { return false; }
  virtual bool WasButtonPressed(int index) { return false; }
};
void SetReplayShell(IReplayShell* shell);  // null: the default
IReplayShell& GetReplayShell();

// True for a replay name that may become part of a path: not empty, no separator ('/' or
// '\\'), no "..".
bool IsPlainReplayName(const char* name);

// A level's replay: it records a stretch of play through its recorders (not owned), keeps the
// level times at which recording started and stopped, saves a range of the recording to
// "replayData.prp" in the save folder and loads such files back, and in replay mode pushes a
// replay time to every recorder. Main thread only.
class PLevelReplay {
 public:
  PLevelReplay() = default;
  PLevelReplay(const PLevelReplay&) = delete;
  PLevelReplay& operator=(const PLevelReplay&) = delete;
  virtual ~PLevelReplay() = default;

  void AddRecorder(PReplayRecorder* recorder) { m_recorders.Add(recorder); }
  // Its first occurrence.
  void RemoveRecorder(PReplayRecorder* recorder) { m_recorders.Remove(recorder); }
  int GetRecorderCount() const { return m_recorders.GetCount(); }

  bool IsReplayMode() const { return m_replayMode != 0; }
  bool IsRecording() const { return m_recording != 0; }
  float GetRangeStart() const { return m_rangeStart; }
  float GetRangeEnd() const { return m_rangeEnd; }
  float GetLength() const { return m_rangeEnd - m_rangeStart; }
  const char* GetReplayFileName() const { return m_fileName.c_str(); }

  // Name "", StopRecording, traffic time 0, recording on, range start = the level time, then
  // every recorder's StartRecording.
  void StartRecording();
  // Only while recording: recording off, range end = the level time, every recorder's
  // StopRecording.
  void StopRecording();
  // On: first StopRecording. A changed flag is stored; turning on restarts the level at 0.
  void SetReplayMode(bool on);
  void ToggleReplayMode() { SetReplayMode(!IsReplayMode()); }
  // Traffic time t, then every recorder's SetTime(range start + t).
  void SetReplayTime(float t);

  // Ends a recording and writes [range start + from, range start + to] (from >= to: the whole
  // recording) with every recorder's block to "replayData.prp" in the save folder, through a
  // temporary file renamed into place. False (logged) when it cannot be written.
  bool SaveReplay(float from, float to);
  // Nothing when name is the loaded one. Otherwise clears the recorders and reads the save
  // folder's file of that base name with ".prp" for its extension. A name that is not a plain
  // base name, a file that does not open and a malformed file are logged and leave the
  // recorders cleared and no name stored, so that a later call tries again.
  bool LoadReplay(const char* name);
  // When name is the loaded one: clears the recorders and the name.
  void UnloadReplay(const char* name);
  void ClearReplayData();
  void RewindRecorders();

  // A PReplayEditor named "ReplayEditor" in the level's main group, kept here.
  PReplayEditor* CreateReplayEditor();
  PReplayEditor* GetEditor() const;

 private:
  void ClearRecorders();

  int m_replayMode = 0;
  float m_rangeStart = 0;
  float m_rangeEnd = 0;
  PBaseArray<PReplayRecorder> m_recorders;
  int m_recording = 0;
  PString m_fileName;
  PNodeHandle<PNode> m_editor;
};
