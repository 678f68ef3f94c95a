#include "app/AppEntry.h"
#include "app/AppMedia.h"
#include "render/device/IVideoPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app/AppTestFixture.h"
#include "app/SAppRecord.h"
#include "services/media/CWMFile.h"
#include "services/media/VideoTexture.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsWindowMessages.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/VideoTexture.h"
#include "support/ScopedPack.h"
#include "tools/mediagen/ContentMedia.h"

namespace {
// The application's three players and one of the global list, over a folder with the clip
// and the track, on the test clock and the loopback device.
class AppMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_audio.Ok());
    mediatest::WriteClip(m_dir + "/Data/Video");
    mediatest::WriteTrack(m_dir + "/music");
    std::snprintf(g_AppRecord.dataRoot, sizeof g_AppRecord.dataRoot, "%s/", m_dir.c_str());
    for (int i = 0; i < kAppVideoPlayers; ++i) {
      g_AppRecord.videoPlayers[i] = new CWMFile(kAppVideoPlayerModes[i]);
    }
    GetMediaPlayerList().push_back(new CWMFile(1));
    InstallVideoPlayer(&VideoPlayerProvider());
    ConnectMediaPlayers();
  }
  void TearDown() override {
    DisconnectMediaPlayers();
    InstallVideoPlayer(nullptr);
    for (CWMFile* p : GetMediaPlayerList()) {
      delete p;
    }
    GetMediaPlayerList().clear();
    for (CWMFile*& p : g_AppRecord.videoPlayers) {
      delete p;
      p = nullptr;
    }
    g_AppRecord.dataRoot[0] = '\0';
    OsClearPostedMessages();
  }
  CWMFile& Player(int index) { return *g_AppRecord.videoPlayers[index]; }
  CWMFile& Listed() { return *GetMediaPlayerList()[0]; }

  // Plays until the player's 0x500 message arrives and hands it to the handler.
  bool DeliverCompletion(CWMFile& player) {
    for (int step = 0; step < 100; ++step) {
      std::vector<float> sink;
      m_audio.Render(1024, &sink);
      m_clock.Advance(1024 * 10000000LL / kContentTrackRate);
      m_clock.Settle();
      OsMessage message;
      while (OsPeekMessage(&message)) {
        if (message.message == kMediaEventMessage &&
            message.lParam == reinterpret_cast<intptr_t>(&player)) {
          OnVideoEvent(message.wParam, message.lParam);
          return true;
        }
      }
    }
    return false;
  }
  void OpenMusic(CWMFile& player, bool loop) {
    ASSERT_EQ(player.OpenAsync1("music/track%02d.wma"), 1);
    player.WaitForOpening();
    ASSERT_TRUE(player.IsOpen());
    player.SetLoop(loop);
    m_clock.Settle();
  }

  std::string m_dir = testenv::FreshDir();
  testenv::ScopedPack m_pack{m_dir};
  mediatest::LoopbackAudio m_audio;
  mediatest::TestClock m_clock;
};

TEST_F(AppMediaTest, CompletionsLoopOrCloseByPlayer) {
  // Mode 4: rewinds when looping, else is left alone.
  OpenMusic(Player(1), true);
  ASSERT_TRUE(DeliverCompletion(Player(1)));
  EXPECT_TRUE(Player(1).IsOpen());
  EXPECT_EQ(Player(1).GetPosition(), 0.0f);
  Player(1).SetLoop(false);
  ASSERT_TRUE(DeliverCompletion(Player(1)));
  EXPECT_TRUE(Player(1).IsOpen());
  Player(1).Close();

  // A player of the global list: rewinds when looping, else is closed.
  OpenMusic(Listed(), true);
  ASSERT_TRUE(DeliverCompletion(Listed()));
  EXPECT_TRUE(Listed().IsOpen());
  Listed().SetLoop(false);
  ASSERT_TRUE(DeliverCompletion(Listed()));
  EXPECT_FALSE(Listed().IsOpen());

  // Mode 0 is not touched.
  OpenMusic(Player(0), false);
  ASSERT_TRUE(DeliverCompletion(Player(0)));
  EXPECT_TRUE(Player(0).IsOpen());
}

TEST_F(AppMediaTest, FullScreenVideoStopsAtItsEndUnlessLooping) {
  CWMFile& video = Player(2);
  ASSERT_EQ(video.OpenInWindow("Data/Video/clip.avi", 0, 0, 0, 0, 1), 1);
  EXPECT_TRUE(IsFullScreenVideoPlaying());
  video.Pause();
  EXPECT_FALSE(IsFullScreenVideoPlaying());
  video.Resume();
  m_clock.Settle();
  ASSERT_TRUE(DeliverCompletion(video));
  EXPECT_TRUE(video.IsOpen());
  video.SetLoop(false);
  ASSERT_TRUE(DeliverCompletion(video));
  EXPECT_FALSE(video.IsOpen());
  EXPECT_FALSE(IsFullScreenVideoPlaying());
}

TEST_F(AppMediaTest, VideoTextureEventsNameTheClosedModeFivePlayer) {
  // The render device's player is the video texture.
  ASSERT_EQ(VideoTexture::Open((m_dir + "/Data/Video/clip.avi").c_str(), 0), 1);
  m_clock.Advance(10000000);
  m_clock.Settle();
  OsMessage message;
  ASSERT_TRUE(OsPeekMessage(&message));
  EXPECT_EQ(message.lParam, reinterpret_cast<intptr_t>(&Player(2)));
  // A message naming no known player is ignored.
  OnVideoEvent(0, 12345);
  EXPECT_EQ(VideoTexture::IsOpen(), 1);
  OnVideoEvent(message.wParam, message.lParam);
  EXPECT_EQ(VideoTexture::IsOpen(), 0);
}
}  // namespace

namespace {
constexpr int kScreenWidth = 128;
constexpr int kScreenHeight = 96;

// The media players over a started render device on a hidden window (SDL's offscreen driver,
// Mesa llvmpipe).
class AppMediaScreenTest : public AppMediaTest {
 protected:
  void SetUp() override {
    AppMediaTest::SetUp();
    ASSERT_TRUE(OpenHiddenGLWindow("pc_tests", kScreenWidth, kScreenHeight)) << OsGLLastError();
    g_RenderApp = RenderAppSettings{};
    g_RenderApp.windowWidth = kScreenWidth;
    g_RenderApp.windowHeight = kScreenHeight;
    g_RenderApp.aspect = float(kScreenWidth) / float(kScreenHeight);
    std::snprintf(g_RenderApp.dataFolder, sizeof g_RenderApp.dataFolder, "%s/", m_dir.c_str());
    ASSERT_EQ(InitRenderDevice(), 1);
    SetFog(0);  // a black clear colour
  }
  void TearDown() override {
    ReleaseWindowVideos();
    if (OsHasGLWindow()) {
      ShutdownRenderDevice();
      OsDestroyGLWindow();
    }
    g_RenderApp = RenderAppSettings{};
    AppMediaTest::TearDown();
  }
  // The back buffer at (x, y) from the top-left corner, as the 2D drawing counts.
  static ContentRgb Pixel(int x, int y) {
    uint8_t rgba[4] = {0, 0, 0, 0};
    g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_GL.glReadPixels(x, kScreenHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  static void ExpectNear(ContentRgb got, ContentRgb want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 12) << where;
    EXPECT_NEAR(got.g, want.g, 12) << where;
    EXPECT_NEAR(got.b, want.b, 12) << where;
  }
};

TEST_F(AppMediaScreenTest, TheWindowVideoIsDrawnInItsRectangleFrameByFrame) {
  CWMFile& video = Player(2);
  // A 64 x 48 rectangle at (16, 8).
  ASSERT_EQ(video.OpenInWindow("Data/Video/clip.avi", 16, 8, 80, 56, 0), 1);
  m_clock.Settle();
  for (int k = 0; k < 3; ++k) {
    BeginFrame(0);
    DrawWindowVideos();
    ExpectNear(Pixel(48, 14), ContentClipColour(k, true), "top half");
    ExpectNear(Pixel(20, 50), ContentClipColour(k, false), "bottom half");
    ExpectNear(Pixel(8, 30), ContentRgb{0, 0, 0}, "left of the rectangle");
    ExpectNear(Pixel(48, 60), ContentRgb{0, 0, 0}, "below the rectangle");
    m_clock.Advance(10000000 / kContentClipRate);
    m_clock.Settle();
  }
  // The whole window when the rectangle is empty; nothing once the player is closed.
  video.SetWindowRect(0, 0, 0, 0);
  BeginFrame(0);
  DrawWindowVideos();
  ExpectNear(Pixel(2, 2), ContentClipColour(3, true), "whole window");
  video.StopAndClose();
  BeginFrame(0);
  DrawWindowVideos();
  ExpectNear(Pixel(48, 14), ContentRgb{0, 0, 0}, "closed");
}

TEST_F(AppMediaScreenTest, TheVideoTextureColourIsTheClipsFirstBufferPixelInRgb) {
  // The buffer is bottom-up with blue, green, red pixels: its first pixel is the bottom-left
  // one of the picture.
  ASSERT_EQ(PlayVideo("clip", 0), 1);
  m_clock.Settle();
  ASSERT_EQ(UpdateVideoTexture(), 1);
  float colour[4];
  ASSERT_EQ(GetVideoColour(colour), 1);
  const ContentRgb bottom = ContentClipColour(0, false);
  EXPECT_NEAR(colour[0] * 255.0f, bottom.r, 12);
  EXPECT_NEAR(colour[1] * 255.0f, bottom.g, 12);
  EXPECT_NEAR(colour[2] * 255.0f, bottom.b, 12);
  EXPECT_EQ(colour[3], 1.0f);
  StopVideo();
}
}  // namespace
