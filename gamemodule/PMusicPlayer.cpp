/*
 * Plays background music by holding one requested track as pending until the music stream is idle
 * or faded to silence. On each frame the fade moves, fade times volume option goes to the audio
 * master as gain, and then Update, unless suspended, starts the pending track, clears it once the
 * stream runs it, or draws a random one. StartTrack just records the request and sets the fade
 * target, so music reaches the stream through Update alone, while ambience goes straight to its
 * own stream. The music files are loaded at InitOnce and owned by the player until FinalCleanup or
 * a reload.
 */
#include "gamemodule/PMusicPlayer.h"

#include "gamemodule/PScriptLists.h"

#include <cstring>
#include <vector>

#include "audio/PAudioMaster.h"
#include "audio/PAudioStream.h"
#include "core/PDataPaths.h"
#include "core/PRandom.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/script/PPythonMaster.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"

namespace {

void AddLevel(PMusicFile& f, const char* name) { f.GetLevels().Add(name); }
void AddTrack(PMusicFile& f, const char* name) { f.GetMusicPool().Add(name); }
PStringArray& LevelsOf(PMusicFile& f) { return f.GetLevels(); }
PStringArray& PoolOf(PMusicFile& f) { return f.GetMusicPool(); }

// The text after the last '/' or '\\'.
const char* FilePart(const char* path) {
  // The result points into the given path, so it lives no longer than that text. A path without a
  // separator comes back whole.
  const char* part = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') {
      part = c + 1;
    }
  }
  return part;
}

PAudioStream* MusicStream() { return GetAudioMaster()->GetMusicStream(); }

bool MusicRunning() {
  PAudioStream* music = MusicStream();
  return music != nullptr && music->IsMediaRunning() != 0;
}

// Whether the music stream's current file is the track.
bool IsCurrentTrack(const char* track) {
  PAudioStream* music = MusicStream();
  // The directory is stripped from the stream's path but not from the track: "music/a.ogg" matches
  // "a.ogg".
  return music != nullptr && std::strcmp(FilePart(music->GetCurrentFilePath()), track) == 0;
}

}  // namespace

PNODE_DESCRIPTION(PMusicFile) {
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&LevelsOf, &AddLevel>("Levels").Listed(0),
      Attr::StringList<&PoolOf, &AddTrack>("MusicPool").Listed(1),
      Script::Method<&PMusicFile::GetLevels>("GetLevels"),
      Script::Method<&PMusicFile::GetMusicPool>("GetMusicPool"),
      Script::Action<+[](PMusicFile& file, int index, const char* text) {
        SetScriptListAt(file.GetLevels(), index, text);
      }>("SetLevels"),
      Script::Action<+[](PMusicFile& file, int index, const char* text) {
        SetScriptListAt(file.GetMusicPool(), index, text);
      }>("SetMusicPool"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MusicFile", .rows = kRows};
};
PNODE_DEFINE(PMusicFile);

PNode* PMusicFile::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  // A target of another type gets just the PNode part. Cloning onto itself must skip this block,
  // since clearing the copy's lists would empty the source before the loops read it.
  if (target->IsOfType(s_typeId) && target != this) {
    auto& copy = static_cast<PMusicFile&>(*target);
    copy.m_levels.Clear();
    copy.m_musicPool.Clear();
    for (int i = 0; i < m_levels.GetCount(); ++i) {
      copy.m_levels.Add(m_levels[i].c_str());
    }
    for (int i = 0; i < m_musicPool.GetCount(); ++i) {
      copy.m_musicPool.Add(m_musicPool[i].c_str());
    }
  }
  return target;
}

PMusicPlayer::PMusicPlayer() {
  m_fade.SetRate(1.0f);
  m_fade.SetValue(1.0f, 1);
}

void PMusicPlayer::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  LoadMusicList();
  m_suspended = 0;
  m_loop = 0;
  m_fade.SetValue(1.0f, 1);
}

void PMusicPlayer::FinalCleanup() {
  for (PNode* file : m_files) {
    file->FinalCleanup();
    delete file;
  }
  m_files.Clear();
  PBehaviour::FinalCleanup();
}

void PMusicPlayer::FrameMove(float dt) {
  // The fade moves even while suspended, so the fade to 0 that SetSuspended begins can finish
  // although track switching is halted.
  UpdateFade(dt);
  if (m_suspended == 0) {
    Update();
  }
}

int PMusicPlayer::LoadMusicList() {
  // Releasing the old files first lets the list be reloaded without leaking them; pointers from
  // FindMusicFile are dead afterwards.
  for (PNode* file : m_files) {
    file->FinalCleanup();
    delete file;
  }
  m_files.Clear();
  PString binary = GetDataRootPath();
  binary += "resources/musicList.prb";
  GetRessourceMaster()->LoadConfig(binary.c_str(), "../media/config/musicList.xml", m_files, 0);
  return 1;
}

PMusicFile* PMusicPlayer::FindMusicFile(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (PNode* node : m_files) {
    if (node->IsOfType(PMusicFile::s_typeId) && std::strcmp(node->GetName(), name) == 0) {
      return static_cast<PMusicFile*>(node);
    }
  }
  return nullptr;
}

void PMusicPlayer::StartTrack(const char* name, int loop) {
  if (name == nullptr) {
    return;
  }
  PString track = name;
  // A music file with an empty pool falls through, and its own name is then used as the track.
  if (PMusicFile* file = FindMusicFile(name)) {
    const int n = file->GetMusicPool().GetCount();
    if (n > 0) {
      track = file->GetMusicPool()[RandomInt(0, n)];
      GetPythonMaster()->Printf("Starting track %s from file %s\n", track.c_str(), file->GetName());
    }
  }
  if (MusicRunning()) {
    if (IsCurrentTrack(track.c_str())) {
      return;
    }
    // The running track is not stopped here. Update starts the pending one when the gain has
    // reached 0.
    m_fade.SetTarget(0.0f);
  }
  m_pending = track;
  m_pendingStarted = 0;
  m_loop = loop;
}

int PMusicPlayer::PlayRandomTrackForLevel(int loop) {
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr) {
    return 0;
  }
  m_pending = "";
  std::vector<PMusicFile*> candidates;
  for (PNode* node : m_files) {
    if (!node->IsOfType(PMusicFile::s_typeId)) {
      continue;
    }
    auto* file = static_cast<PMusicFile*>(node);
    for (int i = 0; i < file->GetLevels().GetCount(); ++i) {
      if (file->GetLevels()[i] == location->GetName()) {
        // The scan goes on after a match, so a file listing the location twice enters the draw
        // twice.
        candidates.push_back(file);
      }
    }
  }
  if (candidates.empty()) {
    return 0;
  }
  // Passing the file's name makes StartTrack draw a second time, now from that file's pool.
  StartTrack(candidates[size_t(RandomInt(0, int(candidates.size())))]->GetName(), loop);
  return 1;
}

void PMusicPlayer::PlayRandomTrack() {
  if (m_files.IsEmpty()) {
    return;
  }
  // The loop flag of the last accepted request is used again.
  StartTrack(m_files[RandomInt(0, m_files.GetCount())]->GetName(), m_loop);
}

void PMusicPlayer::PlayAmbience(const char* name, int loop) {
  if (name == nullptr || name[0] == '\0') {
    return;
  }
  if (PAudioStream* ambient = GetAudioMaster()->GetAmbientStream()) {
    ambient->PlayFile(name);
    ambient->SetLoop(loop);
  }
}

void PMusicPlayer::SetSuspended(int suspended) {
  if (suspended == m_suspended) {
    return;
  }
  m_suspended = suspended;
  if (suspended != 0) {
    m_fade.SetTarget(0.0f);
    return;
  }
  m_pending = "";
  PlayRandomTrackForLevel(0);
  Update();
  // Set last, because StartTrack may just have put the target at 0 for a track still running.
  m_fade.SetTarget(1.0f);
}

void PMusicPlayer::Update() {
  // With the music volume at 0 nothing is switched, and a pending request waits until the volume
  // is raised.
  if (GetSettings()->GetOptionsMusicVolume() == 0.0f) {
    return;
  }
  PAudioStream* music = MusicStream();
  if (music == nullptr) {
    return;
  }
  if (MusicRunning() && GetAudioMaster()->GetMusicGain() != 0.0f) {
    if (!m_pending.IsEmpty() && IsCurrentTrack(m_pending.c_str())) {
      m_pending = "";
      m_fade.SetValue(1.0f, 1);
    }
    return;
  }
  if (m_pending.IsEmpty()) {
    // This just makes a track pending; a later Update hands it to the stream.
    PlayRandomTrackForLevel(0);
    return;
  }
  // The stream is idle or the fade-out reached 0: the pending track starts, once per request
  // (it stays pending until the stream runs it).
  if (m_pendingStarted == 0) {
    music->FadeIn();
    music->PlayFile(m_pending.c_str());
    music->SetLoop(m_loop);
    m_pendingStarted = 1;
  }
  // The gain has to rise from 0 again, because the branch above clears the pending name only at a
  // gain other than 0.
  m_fade.SetValue(1.0f, 1);
}

void PMusicPlayer::UpdateFade(float dt) {
  m_fade.Update(dt);
  const float volume = GetSettings()->GetOptionsMusicVolume();
  // A fade of 0.5 at volume 0.8 gives a gain of 0.4. At volume 0 the gain is left as it is.
  const float gain = m_fade.GetValue() * volume;
  if (gain != GetAudioMaster()->GetMusicGain() && volume != 0.0f) {
    GetAudioMaster()->SetMusicGain(gain);
  }
}
