#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"

class PLevelReplay;

// Plays its level's replay: every frame it advances the replay time over [StartTime, EndTime]
// (EndTime < 0: to the end of the recording) by speed times the step, unless paused, and
// pushes it to the level replay. Passing the end restarts at StartTime with Loop (throwing
// "replayLooping") or stops there (throwing "replayStopped" once and switching Play off).
class PReplayPlayer : public PBehaviour {
  PNODE_CLASS(PReplayPlayer, PBehaviour)

 public:
  // With a file name and a level replay: UnloadReplay of it; then the behaviour's.
  void FinalCleanup() override;
  // The behaviour's, then the level replay of the level that holds group.
  void InitOnce(PDNode* group) override;
  void FrameMove(float dt) override;

  virtual int GetPlay() { return m_play; }
  // Nothing when equal. Otherwise stores it; with a level replay: play on and a file name
  // given, LoadReplay of it; then SetReplayMode(play).
  virtual void SetPlay(int play);

  void Rewind() { m_time = 0; }
  const char* GetReplayDataFileName() const { return m_fileName.c_str(); }
  void SetReplayDataFileName(const char* name) { m_fileName = name; }
  float GetTime() const { return m_time; }
  void SetTime(float time) { m_time = time; }
  float GetStartTime() const { return m_startTime; }
  void SetStartTime(float time) { m_startTime = time; }
  float GetEndTime() const { return m_endTime; }
  void SetEndTime(float time) { m_endTime = time; }
  int GetLoop() const { return m_loop; }
  void SetLoop(int loop) { m_loop = loop; }
  int GetPause() const { return m_pause; }
  void SetPause(int pause) { m_pause = pause; }
  float GetPlaySpeed() const { return m_speed; }
  void SetPlaySpeed(float speed) { m_speed = speed; }
  PLevelReplay* GetLevelReplay() const { return m_levelReplay; }
  void SetLevelReplay(PLevelReplay* replay) { m_levelReplay = replay; }

 protected:
  PLevelReplay* m_levelReplay = nullptr;
  float m_time = 0;
  float m_startTime = 0;
  float m_endTime = -1;
  int m_loop = 0;
  int m_play = 0;
  int m_pause = 0;
  PString m_fileName;
  float m_speed = 1.0f;
};

// A replay player with the active controller's action buttons: while playing, 23 held plays
// at 0.4 speed, 37 / 38 held scrub back / forward at twice the step (never below 0), a press of
// 36 skips the scrubbing for the frame; 35 toggles play (once per press). Scripts start and
// stop the level's recording and save the played range through it.
class PReplayEditor : public PReplayPlayer {
  PNODE_CLASS(PReplayEditor, PReplayPlayer)

 public:
  static constexpr int kSlowButton = 23;
  static constexpr int kPlayButton = 35;
  static constexpr int kHoldButton = 36;
  static constexpr int kBackButton = 37;
  static constexpr int kForwardButton = 38;

  // An editor cannot be cloned.
  PNode* Clone(PNode* target) override { return nullptr; }
  void FrameMove(float dt) override;

  // SetPlay(0), then the level replay's StartRecording / StopRecording.
  void StartRecording();
  void StopRecording();
  // The level replay's SaveReplay(StartTime, EndTime).
  bool SaveReplay();

 private:
  int m_toggleLatch = 0;
};
