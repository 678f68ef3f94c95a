/*
 * Moves a level replay through time from the frame loop and hands the controls to scripts. The
 * player's FrameMove advances m_time, resolves the end of the range and pushes the result to the
 * level replay found in InitOnce. The editor runs that same step first and reads the buttons
 * afterwards, so the speed and scrubbing it sets reach the replay with the next frame's step.
 * Without a level replay the play flag still changes, but no time is pushed.
 */
#include "engine/replay/PReplayPlayer.h"

#include <algorithm>

#include "engine/replay/PLevelReplay.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PReplayPlayer) {
  using R = PReplayPlayer;
  static constexpr PClassRow kRows[] = {
      Script::Action<&R::Rewind>("Rewind"),
      Script::Method<&R::GetReplayDataFileName>("GetReplayDataFileName"),
      Script::Action<&R::SetReplayDataFileName>("SetReplayDataFileName"),
      Script::Method<&R::GetTime>("GetTime"),
      Script::Method<&R::GetStartTime>("GetStartTime"),
      Script::Method<&R::GetEndTime>("GetEndTime"),
      Script::Action<&R::SetEndTime>("SetEndTime"),
      Script::Action<&R::SetStartTime>("SetStartTime"),
      Script::Action<&R::SetTime>("SetTime"),
      Script::Method<&R::GetLoop>("GetLoop"),
      Script::Action<&R::SetLoop>("SetLoop"),
      Script::Method<&R::GetPlay>("GetPlay"),
      Script::Action<&R::SetPlay>("SetPlay"),
      Script::Method<&R::GetPause>("GetPause"),
      Script::Action<&R::SetPause>("SetPause"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ReplayPlayer", .rows = kRows};
};
PNODE_DEFINE(PReplayPlayer);

PNODE_DESCRIPTION(PReplayEditor) {
  static constexpr PClassRow kRows[] = {
      Script::Action<&PReplayEditor::StopRecording>("StopRecording"),
      Script::Action<&PReplayEditor::StartRecording>("StartRecording"),
      Script::Action<&PReplayEditor::SaveReplay>("SaveReplay"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ReplayEditor", .rows = kRows};
};
PNODE_DEFINE(PReplayEditor);

void PReplayPlayer::FinalCleanup() {
  if (!m_fileName.IsEmpty() && m_levelReplay != nullptr) {
    m_levelReplay->UnloadReplay(m_fileName.c_str());
  }
  PBehaviour::FinalCleanup();
}

void PReplayPlayer::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  m_levelReplay = GetReplayLevel().GetLevelReplayOf(group);
}

void PReplayPlayer::SetPlay(int play) {
  // A repeated SetPlay(1) stops here, so the replay file is not loaded again on each call.
  if (play == m_play) {
    return;
  }
  m_play = play;
  if (m_levelReplay == nullptr) {
    return;
  }
  if (!m_fileName.IsEmpty() && play != 0) {
    m_levelReplay->LoadReplay(m_fileName.c_str());
  }
  m_levelReplay->SetReplayMode(play != 0);
}

void PReplayPlayer::FrameMove(float dt) {
  if (m_play == 0 || m_levelReplay == nullptr) {
    return;
  }
  // Set again on each playing frame, because SetPlay does it only when the flag changes and a
  // level replay given later through SetLevelReplay would miss it.
  m_levelReplay->SetReplayMode(true);
  if (m_startTime > m_time) {
    m_time = m_startTime;
  }
  if (m_pause == 0) {
    m_time += m_speed * dt;
    float limit = m_levelReplay->GetLength();
    // With a recording of length 10, an end time of 4 gives limit 4, while -1 or 12 leaves it at
    // 10.
    if (m_endTime >= 0 && m_endTime < limit) {
      limit = m_endTime;
    }
    // From start 2 to limit 4, a step from 3.9 by 0.2 gives 4.1: looping goes back to exactly 2,
    // dropping the overshoot, and stopping holds 4.
    if (m_time > limit) {
      if (m_loop != 0) {
        m_time = m_startTime;
        ThrowEvent("replayLooping");
      } else {
        m_time = limit;
        ThrowEvent("replayStopped");
        SetPlay(0);
      }
    }
  }
  m_levelReplay->SetReplayTime(m_time);
}

void PReplayEditor::FrameMove(float dt) {
  PReplayPlayer::FrameMove(dt);
  IReplayShell& buttons = GetReplayShell();
  if (m_play != 0) {
    m_speed = buttons.IsButtonDown(kSlowButton) ? 0.4f : 1.0f;
    if (!buttons.WasButtonPressed(kHoldButton)) {
      float t = m_time;
      // The base step has already added speed times dt. From 5.0 with dt 0.1 at normal speed it
      // gives 5.1, so back leaves 4.9 and forward 5.3.
      if (buttons.IsButtonDown(kBackButton)) {
        t = std::max(0.0f, t - 2 * dt);
      } else if (buttons.IsButtonDown(kForwardButton)) {
        t = t + 2 * dt;
      }
      m_time = t;
    }
  }
  // The latch stays set until the button no longer reads as pressed, so a press reported over
  // several frames toggles once. It sits outside the play test so that the button can also start
  // playback.
  if (m_toggleLatch == 0) {
    if (buttons.WasButtonPressed(kPlayButton)) {
      m_toggleLatch = 1;
      SetPlay(m_play == 0 ? 1 : 0);
    }
  } else if (!buttons.WasButtonPressed(kPlayButton)) {
    m_toggleLatch = 0;
  }
}

void PReplayEditor::StartRecording() {
  // Ends playback first, so the player's FrameMove pushes no replay times while recording.
  SetPlay(0);
  if (m_levelReplay != nullptr) {
    m_levelReplay->StartRecording();
  }
}

void PReplayEditor::StopRecording() {
  SetPlay(0);
  if (m_levelReplay != nullptr) {
    m_levelReplay->StopRecording();
  }
}

bool PReplayEditor::SaveReplay() {
  return m_levelReplay != nullptr && m_levelReplay->SaveReplay(m_startTime, m_endTime);
}
