/*
 * Wires the application's video players to the render device and to the window's video messages.
 * InstallMediaPlayers sets the media folder, gives the video texture its player from g_AppRecord
 * and registers the event handler; RemoveMediaPlayers undoes the registrations. In between, each
 * message reaches OnVideoEvent, which checks the player pointer it carries, then drains that
 * player's queue and rewinds or closes it on completion.
 */
#include "PC/App/AppMedia.h"

#include "PC/App/FWWindow.h"
#include "PC/App/SAppRecord.h"
#include "PC/Win32/DS/CWMFile.h"
#include "PC/Win32/DS/MediaNames.h"
#include "PC/Win32/DS/VideoTexture.h"
#include "render/device/VideoTexture.h"

namespace {
constexpr int kFullScreenPlayer = 2;  // mode 5

// The two arrays run in parallel, so the slot of the mode is the slot of the player. An unlisted
// mode gives null, which equals no player that OnVideoEvent compares.
CWMFile* PlayerOfMode(int mode) {
  for (int i = 0; i < kAppVideoPlayers; ++i) {
    if (kAppVideoPlayerModes[i] == mode) {
      return g_AppRecord.videoPlayers[i];
    }
  }
  return nullptr;
}

// A message names a player the application knows, or none (a stale message).
CWMFile* KnownPlayer(intptr_t lParam) {
  CWMFile* player = reinterpret_cast<CWMFile*>(lParam);
  if (player == nullptr) {
    return nullptr;
  }
  for (CWMFile* p : g_AppRecord.videoPlayers) {
    if (p == player) {
      return player;
    }
  }
  return IsInMediaPlayerList(player) ? player : nullptr;
}

// The render device's video player: the video texture of the media layer.
class AppVideoPlayer : public IVideoPlayer {
 public:
  int Open(const char* path, int flags) override { return VideoTexture::Open(path, flags); }
  void Stop() override { VideoTexture::Close(); }
  int IsOpen() override { return VideoTexture::IsOpen(); }
  const uint8_t* GetFrame(int* width, int* height, uint8_t first[3]) override {
    float colour[4];
    const uint8_t* frame = VideoTexture::GetFrame(width, height, colour);
    // Without a frame, first keeps the caller's bytes.
    if (frame != nullptr) {
      first[0] = frame[0];
      first[1] = frame[1];
      first[2] = frame[2];
    }
    return frame;
  }
  void SetPositions(int64_t current, int64_t stop) override {
    VideoTexture::SetPlayRange(current, stop);
  }
  void Pause() override { VideoTexture::Pause(); }
  void Run() override { VideoTexture::Run(); }
};
AppVideoPlayer g_videoPlayer;
}  // namespace

void InstallMediaPlayers() {
  SetMediaFolder(g_AppRecord.dataRoot);
  VideoTexture::SetEventPlayer(g_AppRecord.videoPlayers[kFullScreenPlayer]);
  InstallVideoPlayer(&g_videoPlayer);
  FWSetVideoEventHandler(&OnVideoEvent);
}

void RemoveMediaPlayers() {
  // The handler goes first, so no message is dispatched to a player while the texture closes.
  FWSetVideoEventHandler(nullptr);
  VideoTexture::Close();
  InstallVideoPlayer(nullptr);
  VideoTexture::SetEventPlayer(nullptr);
}

void OnVideoEvent(uintptr_t /*wParam*/, intptr_t lParam) {
  CWMFile* player = KnownPlayer(lParam);
  if (player == nullptr) {
    return;
  }
  // Such a player has no queue to drain; for mode 5 the video texture does the handling instead.
  if (!player->HasEventSource()) {
    if (player == PlayerOfMode(5)) {
      VideoTexture::OnEvents();
    }
    return;
  }
  long code = 0;
  while (player->GetEvent(&code)) {
    if (code != kMediaEventComplete) {
      continue;
    }
    if (player == PlayerOfMode(4)) {
      if (player->IsLooping()) {
        player->Rewind();
      }
    } else if (player == PlayerOfMode(5)) {
      if (player->IsLooping()) {
        player->Rewind();
      } else {
        player->StopAndClose();
        // The player is closed now, so the loop must not ask it for another event.
        return;
      }
    } else if (IsInMediaPlayerList(player)) {
      if (player->IsLooping()) {
        player->Rewind();
      } else {
        player->Close();
        return;
      }
    }
  }
}

bool IsFullScreenVideoPlaying() {
  const CWMFile* player = PlayerOfMode(5);
  return player != nullptr && player->IsOpen() && !player->IsPaused();
}
