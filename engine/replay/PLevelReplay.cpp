/*
 * Drives a level's recorders through recording, playback, saving and loading. The level and the
 * application are reached through two replaceable interfaces, so the code also runs with neither
 * installed. The range start and end are absolute level times, whereas SetReplayTime and
 * SaveReplay take times relative to the start. A replay file holds those two times followed by one
 * block per recorder, in the order of the recorder list, so loading needs the same recorders in
 * the same order as saving.
 */
#include "engine/replay/PLevelReplay.h"

#include "core/PFileUtils.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/replay/PReplayPlayer.h"
#include "engine/replay/PReplayRecorder.h"
#include "core/CLogFile.h"
#include "core/PFileWriter.h"
#include "core/PFiniteValues.h"

namespace {

IReplayShell g_defaultShell;
// Never null, because SetReplayShell puts the default back when given null; GetReplayShell relies
// on this.
IReplayShell* g_shell = &g_defaultShell;

// The file of the save folder; empty when the name would leave it.
PString InSaveFolder(const char* name) {
  const char* folder = GetReplayShell().GetSaveFolder();
  PString path;
  ResolveContentPath(folder, folder, name, true, path);
  return path;
}

}  // namespace

void SetReplayLevel(IReplayLevel* level) { PInstalled<IReplayLevel>::Install(level); }
IReplayLevel& GetReplayLevel() { return PInstalled<IReplayLevel>::Get(); }
void SetReplayShell(IReplayShell* shell) { g_shell = shell != nullptr ? shell : &g_defaultShell; }
IReplayShell& GetReplayShell() { return *g_shell; }

bool IsPlainReplayName(const char* name) { return IsPlainFileName(name); }

void PLevelReplay::StartRecording() {
  // Forgetting the name makes a later LoadReplay of that file read it again instead of returning
  // early.
  m_fileName = "";
  StopRecording();
  GetReplayLevel().SetTrafficTime(0);
  m_recording = 1;
  m_rangeStart = GetReplayLevel().GetLevelTime();
  for (PReplayRecorder* recorder : m_recorders) {
    recorder->StartRecording();
  }
}

void PLevelReplay::StopRecording() {
  // Without this check a second stop would move the range end past the recorded stretch.
  if (m_recording == 0) {
    return;
  }
  m_recording = 0;
  m_rangeEnd = GetReplayLevel().GetLevelTime();
  for (PReplayRecorder* recorder : m_recorders) {
    recorder->StopRecording();
  }
}

void PLevelReplay::SetReplayMode(bool on) {
  if (on) {
    // Has to come before the restart, which sets the level time back to 0 and would spoil the
    // range end.
    StopRecording();
  }
  if (on != IsReplayMode()) {
    m_replayMode = on ? 1 : 0;
    if (on) {
      GetReplayLevel().RestartLevel();
    }
  }
}

void PLevelReplay::SetReplayTime(float t) {
  GetReplayLevel().SetTrafficTime(t);
  for (PReplayRecorder* recorder : m_recorders) {
    // With a range start of 12, t = 3 asks the recorders for level time 15.
    recorder->SetTime(m_rangeStart + t);
  }
}

bool PLevelReplay::SaveReplay(float from, float to) {
  // Comes first because the range end, used just below, is only set when recording stops.
  StopRecording();
  if (from >= to) {
    // SaveReplay(0, 0) thus covers the whole recording.
    to = m_rangeEnd - m_rangeStart;
  }
  const PString path = InSaveFolder(kReplayDataFileName);
  // Writing beside the real file leaves an earlier replay untouched until the new one is complete.
  PString temporary = path;
  temporary += ".tmp";
  PFileWriter writer;
  if (!writer.OpenWrite(temporary)) {
    CLogFile::Printf(g_pLogFile, 1, "Cannot write replay file %s", temporary.c_str());
    return false;
  }
  const float start = m_rangeStart + from;
  const float end = m_rangeStart + to;
  bool ok = writer.WriteInt(start) && writer.WriteInt(end);
  for (PReplayRecorder* recorder : m_recorders) {
    // After the first failure the remaining recorders are not asked to write.
    ok = ok && recorder->WriteRange(writer, start, end);
  }
  // The buffered rest reaches the file before it is renamed into place.
  ok = writer.Close() && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    CLogFile::Printf(g_pLogFile, 1, "Cannot write replay file %s", path.c_str());
    return false;
  }
  return true;
}

bool PLevelReplay::LoadReplay(const char* name) {
  if (name == nullptr || name[0] == 0) {
    return false;
  }
  if (std::strcmp(name, m_fileName.c_str()) == 0) {
    return true;
  }
  // The old recording goes before the new name is even checked, so a failed load does not leave
  // the previous replay in place.
  ClearRecorders();
  m_fileName = "";
  if (!IsPlainReplayName(name)) {
    CLogFile::Printf(g_pLogFile, 1, "Replay name '%s' is not a plain file name; not loaded", name);
    return false;
  }
  std::string base = name;
  // Only the last extension is replaced: "race.dat" becomes "race.prp", "a.b.c" becomes "a.b.prp".
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    base.resize(dot);
  }
  base += ".prp";
  const PString path = InSaveFolder(base.c_str());
  PFileWriter reader;
  if (!reader.OpenRead(path)) {
    CLogFile::Printf(g_pLogFile, 1, "Cannot open replay file %s", path.c_str());
    return false;
  }
  float start = 0;
  float end = 0;
  bool ok = reader.ReadInt(start) && reader.ReadInt(end);
  for (PReplayRecorder* recorder : m_recorders) {
    ok = ok && recorder->Read(reader);
  }
  reader.Close();
  if (!ok) {
    // Recorders ahead of the failing one have already taken in their blocks, so all are emptied.
    ClearRecorders();
    CLogFile::Printf(g_pLogFile, 1, "Replay file %s is malformed; not loaded", path.c_str());
    return false;
  }
  // A range that is not finite is refused; the replay keeps its own.
  const float range[2] = {start, end};
  if (FiniteOrRefused(path.c_str(), "replay range", range, 2)) {
    m_rangeStart = start;
    m_rangeEnd = end;
  }
  // Keeps the name as it was passed: "race" and "race.dat" read the same file but count as
  // different names in the check above.
  m_fileName = name;
  return true;
}

void PLevelReplay::UnloadReplay(const char* name) {
  if (name != nullptr && std::strcmp(name, m_fileName.c_str()) == 0) {
    ClearRecorders();
    m_fileName = "";
  }
}

void PLevelReplay::ClearReplayData() {
  ClearRecorders();
  m_fileName = "";
}

void PLevelReplay::RewindRecorders() {
  for (PReplayRecorder* recorder : m_recorders) {
    recorder->Rewind();
  }
}

void PLevelReplay::ClearRecorders() {
  for (PReplayRecorder* recorder : m_recorders) {
    recorder->Clear();
  }
}

PReplayEditor* PLevelReplay::CreateReplayEditor() {
  PReplayEditor* editor = PReplayEditor::CreateNamed("ReplayEditor");
  if (editor == nullptr) {
    return nullptr;
  }
  GetReplayLevel().AddToMainGroup(editor);
  m_editor = editor;
  return editor;
}

PReplayEditor* PLevelReplay::GetEditor() const {
  PNode* node = m_editor.Get();
  // Null also when the handle's node is not a PReplayEditor, so the cast only happens on a
  // matching type.
  return node != nullptr && node->IsOfType(PReplayEditor::s_typeId)
             ? static_cast<PReplayEditor*>(node)
             : nullptr;
}
