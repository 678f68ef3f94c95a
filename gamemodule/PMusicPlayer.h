#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "render/paths/PMtargetValue.h"

// One entry of the music list: the level locations it may play for and its pool of tracks.
// Setting either list by name appends one entry.
class PMusicFile : public PNode {
  PNODE_CLASS(PMusicFile, PNode)

 public:
  PStringArray& GetLevels() { return m_levels; }
  PStringArray& GetMusicPool() { return m_musicPool; }
  PNode* Clone(PNode* target) override;

 private:
  PStringArray m_levels;
  PStringArray m_musicPool;
};

// The game's background music: a play list from "musicList", named track requests that fade
// the running music out through the audio master's music gain before the new track starts on
// the music stream, and random tracks for the current level location. Requesting the track
// that plays changes nothing; a track starts with one PlayFile per request. Held by the game
// state; not created by name. Main thread only.
class PMusicPlayer : public PBehaviour {
 public:
  PMusicPlayer();
  const char* GetTypeName() const override { return "MusicPlayer"; }

  // The behaviour's, the music list, then not suspended and the fade at 1.
  void InitOnce(PDNode* group) override;
  // Deletes the music files.
  void FinalCleanup() override;
  // The fade, then the track switch unless suspended.
  void FrameMove(float dt) override;

  // Empties and loads "resources/musicList.prb" (or its XML source); 1.
  int LoadMusicList();
  PMusicFile* FindMusicFile(const char* name) const;
  // A music file's name plays one of its pool's tracks; any other name plays itself.
  void StartTrack(const char* name, int loop);
  // A random file listing the current level location; 0 when none does.
  int PlayRandomTrackForLevel(int loop);
  void PlayRandomTrack();
  // The ambient stream plays the named track with the loop flag.
  void PlayAmbience(const char* name, int loop);
  void SetSuspended(int suspended);
  int GetSuspended() const { return m_suspended; }
  void Update();
  void UpdateFade(float dt);

  const char* GetPendingTrack() const { return m_pending.c_str(); }
  const PMtargetValue& GetFade() const { return m_fade; }
  PBaseArray<PNode>& GetFiles() { return m_files; }

 private:
  PMtargetValue m_fade;
  PBaseArray<PNode> m_files;
  int m_suspended = 0;
  int m_loop = 0;
  PString m_pending;
  // PlayFile was issued for the pending track.
  int m_pendingStarted = 0;
};

// The music player of the game state; null without the game module's game state.
PMusicPlayer* GetMusicPlayer();
