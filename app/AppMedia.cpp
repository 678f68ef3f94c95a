/*
 * Sorts the media players' window events and draws the videos that play in a window rectangle.
 * OnVideoEvent looks the message's pointer up among the known players, then drains that player's
 * events; what follows a completed one depends on the player's mode. DrawWindowVideos keeps one
 * texture per drawn player from turn to turn, matched by the player's address. ConnectMediaPlayers
 * reads the record's players, so they must be made first.
 */
#include "app/AppMedia.h"

#include "app/AppEntry.h"
#include "app/FWWindow.h"
#include "app/SAppRecord.h"
#include "services/media/CWMFile.h"
#include "services/media/MediaNames.h"
#include "services/media/VideoTexture.h"
#include "render/device/RenderFrame.h"
#include "render/device/VideoTexture.h"

#include <vector>

namespace {
// An index into videoPlayers, not a mode.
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
  // The pointer is compared here, not followed, since the player it names may already be deleted.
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
    // The colour from the texture layer is dropped; first takes the frame's first three bytes and
    // stays unwritten when there is no frame.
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

// A player's window video on screen: its texture and the frame serial it was last filled at.
struct WindowVideo {
  const CWMFile* player = nullptr;
  FrameTexture texture;
  // Starting at 0 means a window whose own serial is still 0 uploads nothing.
  int64_t serial = 0;
};
std::vector<WindowVideo> g_windowVideos;
// Scratch pixels shared by all players, kept between turns to save allocations.
std::vector<uint8_t> g_framePixels;

void DrawWindowVideo(const CWMFile& player) {
  const CVideoWindow& window = player.GetVideoWindow();
  const int64_t serial = window.FrameSerial();
  WindowVideo* video = nullptr;
  for (WindowVideo& v : g_windowVideos) {
    if (v.player == &player) {
      video = &v;
    }
  }
  if (video == nullptr) {
    video = &g_windowVideos.emplace_back();
    video->player = &player;
  }
  int width = 0, height = 0;
  // The serial was read before the copy: a frame arriving in between leaves the older number
  // stored, so the next turn uploads again instead of missing it. A failed copy leaves the serial
  // alone and is tried again.
  if (serial != video->serial && window.CopyFrame(&g_framePixels, &width, &height) && width > 0 &&
      height > 0) {
    UploadFrameTexture(&video->texture, g_framePixels.data(), width, height);
    video->serial = serial;
  }
  // No frame has been uploaded for this player yet.
  if (video->texture.name == 0) {
    return;
  }
  int rect[4];
  window.GetRect(rect);
  BindGLTexture(0, video->texture.name);
  // The rectangle holds edges, the quad wants a size: left 100 and right 420 give a width of 320.
  DrawTexturedQuad2D(float(rect[0]), float(rect[1]), 0.0f, float(rect[2] - rect[0]),
                     float(rect[3] - rect[1]), 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0);
}
}  // namespace

void DrawWindowVideos() {
  std::vector<const CWMFile*> open;
  for (const CWMFile* p : g_AppRecord.videoPlayers) {
    if (p != nullptr && p->IsOpen()) {
      open.push_back(p);
    }
  }
  for (const CWMFile* p : GetMediaPlayerList()) {
    if (p != nullptr && p->IsOpen()) {
      open.push_back(p);
    }
  }
  // Players closed since the last turn give their textures back.
  for (size_t i = g_windowVideos.size(); i-- > 0;) {
    bool kept = false;
    for (const CWMFile* p : open) {
      kept = kept || p == g_windowVideos[i].player;
    }
    if (!kept) {
      DeleteFrameTexture(&g_windowVideos[i].texture);
      g_windowVideos.erase(g_windowVideos.begin() + std::ptrdiff_t(i));
    }
  }
  bool drawing = false;
  for (const CWMFile* p : open) {
    if (p->GetVideoWindow().FrameCount() == 0) {
      continue;
    }
    // 2D drawing begins with the first player that has a frame, so a turn without one leaves the
    // render state alone.
    if (!drawing) {
      Begin2DDrawing();
      drawing = true;
    }
    DrawWindowVideo(*p);
  }
  if (drawing) {
    End2DDrawing();
  }
}

void ReleaseWindowVideos() {
  for (WindowVideo& v : g_windowVideos) {
    DeleteFrameTexture(&v.texture);
  }
  g_windowVideos.clear();
  // The swap frees the buffer's memory, which clear() would keep.
  std::vector<uint8_t>().swap(g_framePixels);
}

IVideoPlayer& VideoPlayerProvider() { return g_videoPlayer; }

void ConnectMediaPlayers() {
  SetMediaFolder(g_AppRecord.dataRoot);
  VideoTexture::SetEventPlayer(g_AppRecord.videoPlayers[kFullScreenPlayer]);
  FWSetVideoEventHandler(&OnVideoEvent);
}

// At shutdown OnShutdown has already released the textures, while the render device still existed,
// so the release here finds an empty list.
void DisconnectMediaPlayers() {
  ReleaseWindowVideos();
  FWSetVideoEventHandler(nullptr);
  VideoTexture::Close();
  VideoTexture::SetEventPlayer(nullptr);
}

void OnVideoEvent(uintptr_t /*wParam*/, intptr_t lParam) {
  CWMFile* player = KnownPlayer(lParam);
  if (player == nullptr) {
    return;
  }
  // Without an event source of its own, the mode-5 player has its events handled by the video
  // texture.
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
        // The player is closed now, so the loop must not ask it for further events.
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

// AppRenderFrame leaves out the screen clear while this is true.
bool IsFullScreenVideoPlaying() {
  const CWMFile* player = PlayerOfMode(5);
  return player != nullptr && player->IsOpen() && !player->IsPaused();
}
