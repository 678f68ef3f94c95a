#include "PC/App/AppMedia.h"

#include "PC/App/FWWindow.h"
#include "PC/App/SAppRecord.h"
#include "PC/Win32/DS/CWMFile.h"
#include "PC/Win32/DS/MediaNames.h"
#include "PC/Win32/DS/VideoTexture.h"
#include "render/device/VideoTexture.h"

namespace {
constexpr int kFullScreenPlayer = 2;  // mode 5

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

int OpenVideo(const char* path, int flags) { return VideoTexture::Open(path, flags); }
void StopVideoTexture() { VideoTexture::Close(); }
int VideoIsOpen() { return VideoTexture::IsOpen(); }
const uint8_t* VideoFrame(int* width, int* height, uint8_t first[3]) {
  float colour[4];
  const uint8_t* frame = VideoTexture::GetFrame(width, height, colour);
  if (frame != nullptr) {
    first[0] = frame[0];
    first[1] = frame[1];
    first[2] = frame[2];
  }
  return frame;
}
void VideoRange(int64_t current, int64_t stop) { VideoTexture::SetPlayRange(current, stop); }
void VideoPause() { VideoTexture::Pause(); }
void VideoRun() { VideoTexture::Run(); }
}  // namespace

void InstallMediaPlayers() {
  SetMediaFolder(g_AppRecord.dataRoot);
  VideoTexture::SetEventPlayer(g_AppRecord.videoPlayers[kFullScreenPlayer]);
  SVideoPlayer player;
  player.open = &OpenVideo;
  player.stop = &StopVideoTexture;
  player.isOpen = &VideoIsOpen;
  player.getFrame = &VideoFrame;
  player.setPositions = &VideoRange;
  player.pause = &VideoPause;
  player.run = &VideoRun;
  SetVideoPlayer(&player);
  FWSetVideoEventHandler(&OnVideoEvent);
}

void RemoveMediaPlayers() {
  FWSetVideoEventHandler(nullptr);
  VideoTexture::Close();
  SetVideoPlayer(nullptr);
  VideoTexture::SetEventPlayer(nullptr);
}

void OnVideoEvent(uintptr_t /*wParam*/, intptr_t lParam) {
  CWMFile* player = KnownPlayer(lParam);
  if (player == nullptr) {
    return;
  }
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
