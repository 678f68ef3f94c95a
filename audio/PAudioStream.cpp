/*
 * Streams one track by stepping a ring of seven states toward a wanted state. Play and Stop set
 * just the wanted state, the track calls also fill a one-entry queue, and FrameMove does the work:
 * it moves at most one state per step and asks the media player to open, pause or close through
 * RequestPlayer. The last request is remembered, because the player's flags only have a meaning
 * together with it. Scripts reach the stream through the rows of its description. The music pool
 * at the end is separate: a saved list of file names handed out in turn.
 */
#include "audio/PAudioStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "render/stream/PStream.h"
#include "services/media/CWMFile.h"

namespace {

// The persistent values go through the stream operations.
void SetPauseAttr(PAudioStream& s, int v) { s.SetPause(v); }
int GetPauseAttr(PAudioStream& s) { return s.GetPause(); }
void SetLoopAttr(PAudioStream& s, int v) { s.SetLoop(v); }
int GetLoopAttr(PAudioStream& s) { return s.GetLoop(); }
void SetStartAttr(PAudioStream& s, float v) { s.SetStartTime(v); }
float GetStartAttr(PAudioStream& s) { return s.GetStartTime(); }
void SetFadingAttr(PAudioStream& s, int v) { s.SetFading(v); }
int GetFadingAttr(PAudioStream& s) { return s.GetFading(); }
void SetPitchAttr(PAudioStream& s, float v) { s.SetPitch(v); }
float GetPitchAttr(PAudioStream& s) { return s.GetPitch(); }
void SetGainAttr(PAudioStream& s, float v) { s.SetGain(v); }
float GetGainAttr(PAudioStream& s) { return s.GetGain(); }

}  // namespace

PNODE_DESCRIPTION(PAudioStream) {
  using T = PAudioStream;
  // These pointers name virtual functions, so a script call on a PPCAudioStream reaches its
  // override and not the do-nothing default.
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&GetPauseAttr, &SetPauseAttr>("Pause").Listed(0),
      Attr::Bool<&GetLoopAttr, &SetLoopAttr>("Loop").Listed(1),
      Attr::Float<&GetStartAttr, &SetStartAttr>("StartTime").Listed(2),
      Attr::Bool<&GetFadingAttr, &SetFadingAttr>("Fading").Listed(3),
      Attr::Float<&GetPitchAttr, &SetPitchAttr>("Pitch").Listed(4),
      Attr::Float<&GetGainAttr, &SetGainAttr>("Gain").Listed(5),
      Script::Action<&T::StopAndWaitUntilStopped>("StopAndWaitUntilStopped"),
      Script::Action<&T::Play>("Play"),
      Script::Action<&T::Stop>("Stop"),
      Script::Action<&T::FadeOut>("FadeOut"),
      Script::Action<&T::FadeIn>("FadeIn"),
      Script::Action<&T::SetLoop>("SetLoop"),
      Script::Method<&T::GetLoop>("GetLoop"),
      Script::Action<&T::SetPause>("SetPause"),
      Script::Method<&T::GetPause>("GetPause"),
      Script::Action<&T::SetStartTime>("SetStartTime"),
      Script::Method<&T::GetStartTime>("GetStartTime"),
      Script::Method<&T::GetFading>("GetFading"),
      Script::Action<&T::SetFading>("SetFading"),
      Script::Action<&T::SetPitch>("SetPitch"),
      Script::Method<&T::GetPitch>("GetPitch"),
      Script::Action<&T::SetGain>("SetGain"),
      Script::Method<&T::GetGain>("GetGain"),
      Script::Method<&T::GetPosition>("GetPosition"),
      Script::Action<&T::SetPosition>("SetPosition"),
      Script::Method<&T::IsValid>("IsValid"),
      Script::Method<&T::GetMediaFileName>("GetMediaFileName"),
      Script::Action<&T::SetMediaFileName>("SetMediaFileName"),
      Script::Method<&T::GetCurrentMediaPlatformSpecificFilePath>(
          "GetCurrentMediaPlatformSpecificFilePath"),
      Script::Method<&T::GetStreamStatusName>("GetStreamStatusName"),
      Script::Method<&T::GetStreamMediaStatusName>("GetStreamMediaStatusName"),
      Script::Method<&T::GetStreamRenderStatusName>("GetStreamRenderStatusName"),
      Script::Method<&T::GetCurrentWantedPlayStateName>("GetCurrentWantedPlayStateName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AudioStream", .rows = kRows, .creatable = false};
};
PNODE_DEFINE(PAudioStream);

PNODE_DESCRIPTION(PMusicPool) {
  using T = PMusicPool;
  static constexpr PClassRow kRows[] = {
      Script::Action<&T::AddFile>("AddFile"),
      Script::EndOfChain(),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MusicPool", .rows = kRows, .scriptChain = kChainEnd};
};
PNODE_DEFINE(PMusicPool);

// --- PPCAudioStream ---

PPCAudioStream::PPCAudioStream() {
  // The order must match enum State, whose values FrameMove and Advance use as state indexes.
  AddState("PPCAudioStream::NOMEDIA");
  AddState("PPCAudioStream::STARTMEDIA");
  AddState("PPCAudioStream::BUFFER");
  AddState("PPCAudioStream::FADEIN");
  AddState("PPCAudioStream::PLAY");
  AddState("PPCAudioStream::FADEOUT");
  AddState("PPCAudioStream::STOP");
}

void PPCAudioStream::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  SetStateIndex(NOMEDIA);
  m_queuedName = "";
}

void PPCAudioStream::OnStateChanged() {
  PStateMachine::OnStateChanged();
  const int state = GetStateIndex();
  // Both fades share one timer, so entering either must restart it; otherwise a fade-out would
  // begin at the 1.0 left by the fade-in and end at once.
  if (state == FADEIN || state == FADEOUT) {
    m_fadeTimer = 0.0f;
  }
}

// NOMEDIA is kept as it is: turned into STOP, it would make Advance halt in STOP instead of going
// on to NOMEDIA.
void PPCAudioStream::WantStop() { m_wanted = m_wanted != NOMEDIA ? STOP : NOMEDIA; }

void PPCAudioStream::Play() { m_wanted = PLAY; }

void PPCAudioStream::Stop() { WantStop(); }

// The fading flag stays set after the call, so later starts and stops fade too until it is cleared
// with SetFading(0).
void PPCAudioStream::FadeOut() {
  m_fading = 1;
  Stop();
}

void PPCAudioStream::FadeIn() {
  m_fading = 1;
  m_wanted = PLAY;
}

// With a file loaded and PLAY wanted, the stream runs down to STOP, closes the player, and only
// then takes the number. While NOMEDIA is wanted, the number just waits in the queue until Play is
// called.
void PPCAudioStream::PlayTrackNumber(int number) {
  if (!m_mediaFileName.IsEmpty()) {
    WantStop();
  }
  m_queuedTrack = number;
}

void PPCAudioStream::PlayFile(const char* name) {
  if (!m_mediaFileName.IsEmpty()) {
    WantStop();
  }
  m_queuedTrack = kQueuedByName;
  // Only the part after the last slash counts: "music/intro/theme" becomes "sounds/theme". A null
  // or empty name leaves the earlier queued name in place, and that one is queued again.
  if (name != nullptr && name[0] != '\0') {
    const char* slash = std::strrchr(name, '/');
    PString queued = "sounds/";
    queued += slash != nullptr ? slash + 1 : name;
    m_queuedName.SetN(queued.c_str(), std::min(queued.GetLength(), kQueuedNameChars - 1));
    // Without this, RequestPlayer would take the same file for the one already opened and skip it.
    m_lastOpenedPath = "";
    m_request = kClose;
  }
  m_mediaFileName = m_queuedName;
  m_wanted = PLAY;
  // PLAY is wanted and the queue is full, so this step takes the name and requests the opening
  // before the call returns.
  FrameMove(0.001f);
}

void PPCAudioStream::StopAndWaitUntilStopped() {
  // A track left in the queue would be taken in STOP, which then wants PLAY again.
  m_queuedTrack = -1;
  if (PausedByRequest(kClose)) {
    return;
  }
  const int fading = m_fading;
  // With fading off, StepFade ends at once, so the steps below don't spend a second of frame time
  // in a fade. The caller's value is put back at the end.
  m_fading = 0;
  m_wanted = NOMEDIA;
  // The player closes on this thread, so the steps need no waiting between them.
  for (int i = 0; i < 100; ++i) {
    // With a running player, PLAY leads to FADEOUT, then STOP, then the close request, then
    // NOMEDIA. The limit of 100 steps ends the loop even if the player never gets there.
    FrameMove(0.1f);
    if (PausedByRequest(kClose) || (GetStateIndex() == NOMEDIA && IsMediaRunning() == 0 &&
                                    (m_player == nullptr || !m_player->IsPaused()))) {
      break;
    }
  }
  m_fading = fading;
}

void PPCAudioStream::SetLoop(int loop) {
  m_loop = loop;
  if (m_player != nullptr) {
    m_player->SetLoop(loop != 0);
  }
}

void PPCAudioStream::SetGain(float gain) {
  m_gain = std::clamp(gain, 0.0f, 1.0f);
  if (m_player != nullptr) {
    m_player->SetVolume(m_gain);
  }
}

float PPCAudioStream::GetPosition() {
  return m_player != nullptr && m_player->IsOpen() ? m_player->GetPosition() : 0.0f;
}

void PPCAudioStream::SetPosition(float seconds) {
  if (m_player != nullptr) {
    m_player->Seek(seconds);
  }
}

// Rebuilds m_platformPath on each call; the returned text is that member's and changes with the
// next call.
const char* PPCAudioStream::GetCurrentMediaPlatformSpecificFilePath() {
  if (m_queuedName.IsEmpty()) {
    m_platformPath = "";
  } else {
    // The track's name comes from content: it stays in the data folder.
    ResolveContentName("music track", GetDataRootPath(), GetDataRootPath(),
                       (m_queuedName + ".wma").c_str(), true, m_platformPath);
  }
  return m_platformPath.c_str();
}

int PPCAudioStream::IsMediaRunning() {
  return m_player != nullptr && m_player->IsOpen() && !m_player->IsPaused() ? 1 : 0;
}

void PPCAudioStream::SetPlayerPaused(int paused) {
  if (m_player == nullptr) {
    return;
  }
  if (paused != 0) {
    m_player->Pause();
  } else {
    m_player->Resume();
  }
}

// Tells the stream's own pause from one made through SetPlayerPaused, which doesn't touch
// m_request: after an open and an outside pause, the request is still kOpen and this is false for
// kPause.
bool PPCAudioStream::PausedByRequest(int request) const {
  return m_player != nullptr && m_player->IsPaused() && m_request == request;
}

void PPCAudioStream::RequestPlayer(int request) {
  // Recorded even without a player, and before the player is touched, so PausedByRequest always
  // compares with the latest request.
  m_request = request;
  if (m_player == nullptr) {
    return;
  }
  switch (request) {
    case kOpen:
      // A paused file is resumed rather than opened again; one still opening is left to finish.
      if (m_player->IsOpen() && m_player->IsPaused()) {
        if (!m_player->IsOpening()) {
          m_player->Resume();
        }
        return;
      }
      // Keeps one start from opening twice: after PlayFile in NOMEDIA, the queue branch opens the
      // file and moves to STARTMEDIA, whose own step requests the same path again and ends here.
      if (m_player->IsOpening() || m_platformPath.IsEmpty() || m_platformPath == m_lastOpenedPath) {
        return;
      }
      m_lastOpenedPath = m_platformPath;
      // A name with a '%' would be read as the player's track pattern: doubled, it stays text.
      {
        PString pattern;
        for (const char* c = GetCurrentMediaPlatformSpecificFilePath(); *c != '\0'; ++c) {
          if (*c == '%') {
            pattern.AppendChar('%');
          }
          pattern.AppendChar(*c);
        }
        m_player->OpenAsync(0, pattern.c_str());
      }
      m_player->SetLoop(m_loop != 0);
      // Seeking needs an open file, so a start time above 0 blocks this thread until the opening
      // ends. At 0 the opening stays in the background.
      if (m_startTime > 0.0f) {
        m_player->WaitForOpening();
        m_player->Seek(m_startTime);
      }
      return;
    case kPause:
      m_player->Pause();
      return;
    case kClose:
      m_player->Close();
      // The same file opens again on the next start.
      m_lastOpenedPath = "";
      return;
    default:
      return;
  }
}

void PPCAudioStream::StartMedia() {
  // Must come first: RequestPlayer reads m_platformPath, which would otherwise still hold the
  // previous track's path.
  GetCurrentMediaPlatformSpecificFilePath();
  RequestPlayer(kOpen);
}

// Moves one state along the ring and rests at the wanted one. A stop during FADEIN passes PLAY and
// FADEOUT before STOP; a play during FADEOUT goes through STOP and NOMEDIA and round again.
void PPCAudioStream::Advance() {
  const int state = GetStateIndex();
  if (state != m_wanted) {
    SetStateIndex(state >= STOP ? NOMEDIA : state + 1);
  }
}

void PPCAudioStream::TakeQueuedTrack() {
  // Track 7 becomes "sounds/007". For kQueuedByName, or a negative number, m_queuedName stays as
  // it was.
  if (m_queuedTrack != kQueuedByName && m_queuedTrack >= 0) {
    char name[32];
    std::snprintf(name, sizeof name, "sounds/%03d", m_queuedTrack);
    m_queuedName = name;
  }
  m_mediaFileName = m_queuedName;
  m_queuedTrack = -1;
}

bool PPCAudioStream::StepFade(float dt) {
  m_fadeTimer += dt;
  // The limit must be passed, not just reached: in steps of 0.25 the fourth gives 1.0 and goes on,
  // the fifth ends the fade. Fading off or a pause ends it on the first step.
  if (m_fadeTimer > 1.0f || m_fading == 0 || m_pause != 0) {
    m_fadeTimer = 1.0f;
    return true;
  }
  return false;
}

void PPCAudioStream::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  const int state = GetStateIndex();
  const bool running = IsMediaRunning() != 0;
  // With PLAY wanted, a queued track is requested from whatever state the stream is in, without
  // passing STOP first. With STOP wanted it stays queued for the STOP case below.
  if (m_queuedTrack != -1 && m_wanted == PLAY) {
    TakeQueuedTrack();
    StartMedia();
    Advance();
    return;
  }
  switch (state) {
    case NOMEDIA:
      Advance();
      return;
    case STARTMEDIA:
      StartMedia();
      Advance();
      return;
    case BUFFER:
      // The player opens on its own worker, so the stream waits here until it runs or is held by
      // the stream's own pause.
      if (m_wanted != BUFFER && (running || PausedByRequest(kPause))) {
        Advance();
      }
      return;
    case FADEIN:
      if (!running) {
        return;
      }
      // A timer still at 0 marks the first step of the fade.
      if (m_fadeTimer == 0.0f && m_player != nullptr) {
        m_player->SetLoop(m_loop != 0);
      }
      if (StepFade(dt)) {
        Advance();
      }
      return;
    case PLAY:
      if (PausedByRequest(kClose)) {
        WantStop();
        SetStateIndex(STOP);
        return;
      }
      // Not running and not paused by this stream means the track ended or was paused from
      // outside. It is neither resumed nor reopened here; only another wanted state moves the
      // stream on.
      if (!running && !PausedByRequest(kPause)) {
        if (m_wanted != PLAY) {
          Advance();
        }
        return;
      }
      if (m_pause != 0) {
        if (!PausedByRequest(kPause)) {
          RequestPlayer(kPause);
        }
      } else if (!running) {
        // The player can only be in the stream's own pause here, so this open request takes the
        // resume path.
        RequestPlayer(kOpen);
      }
      // The player is asked again because the requests above may have changed it since running was
      // read.
      if ((PausedByRequest(kPause) || (m_pause == 0 && IsMediaRunning() != 0)) &&
          m_wanted != PLAY) {
        Advance();
      }
      return;
    case FADEOUT:
      if (running) {
        if (StepFade(dt)) {
          Advance();
        }
        return;
      }
      // A paused player makes no fade progress, so the rest of the fade is skipped.
      if (PausedByRequest(kClose) || PausedByRequest(kPause)) {
        WantStop();
        SetStateIndex(STOP);
      }
      return;
    case STOP:
      // The close gets a step of its own; the queue is looked at only once the player no longer
      // runs.
      if (running || PausedByRequest(kPause)) {
        RequestPlayer(kClose);
        return;
      }
      if (m_queuedTrack != -1) {
        // The close is done: the queued track plays next.
        TakeQueuedTrack();
        m_wanted = PLAY;
      }
      if (m_wanted != STOP) {
        Advance();
      }
      return;
    default:
      return;
  }
}

// --- PMusicPool ---

const char* PMusicPool::GetNextFile() {
  if (m_files.GetCount() == 0) {
    return nullptr;
  }
  // The cursor starts at -1, so the first call gives index 0; three names come as 0, 1, 2, 0. A
  // cursor beyond a list that has become shorter also wraps to 0.
  m_cursor = m_cursor + 1 >= m_files.GetCount() ? 0 : m_cursor + 1;
  return m_files[m_cursor].c_str();
}

// With duplicates, the first match is returned.
int PMusicPool::IndexOfFile(const char* name) const {
  for (int i = 0; i < m_files.GetCount(); ++i) {
    if (m_files[i] == name) {
      return i;
    }
  }
  return -1;
}

PNode* PMusicPool::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  // Cloning onto itself must skip this, as clearing the target would empty the source. The cursor
  // isn't copied.
  if (target->IsOfType(s_typeId) && target != this) {
    PStringArray& files = static_cast<PMusicPool*>(target)->m_files;
    files.Clear();
    for (int i = 0; i < m_files.GetCount(); ++i) {
      files.Add(m_files[i].c_str());
    }
  }
  return target;
}

int PMusicPool::GetStreamSize(PStream* stream) {
  // Must count the same parts that WriteToStream writes: the node's, then the names.
  return PNode::GetStreamSize(stream) + m_files.GetStreamSize();
}

int PMusicPool::WriteToStream(PStream* stream) {
  const int node = PNode::WriteToStream(stream);
  return node != 0 && m_files.Write(stream) ? 1 : 0;
}

int PMusicPool::ReadFromStream(PStream* stream) {
  if (PNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  // The names read replace the old ones; if reading them fails, the old ones are gone all the
  // same.
  m_files.Clear();
  return m_files.Read(stream) ? 1 : 0;
}
