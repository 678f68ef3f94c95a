/*
 * Drives video playback into a texture through a fake player. The fake keeps its state in the
 * global g_fake, where a test places the next frame and reads back what the player was told. The
 * fixture resets that state before it installs the player, and takes the player out before the
 * base fixture is torn down. The frame test depends on its order: a placeholder texture is found
 * by name, an update uploads the frame, and from then on binding the placeholder binds the frame's
 * texture instead.
 */
#include "render/device/VideoTexture.h"

#include <string>
#include <vector>

#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/device/TextureTestFixture.h"

namespace {
// A player that hands out the frames it is given.
struct FakePlayer {
  std::vector<std::string> opened;
  bool open = false;
  int width = 0, height = 0;
  // Three bytes a pixel in the order blue, green, red; empty means that no frame is ready.
  std::vector<uint8_t> frame;
  int64_t positions[2] = {0, 0};
  int pauses = 0;
};
FakePlayer g_fake;

// Calls that are not overridden here, such as the one behind RunVideo, fall to the null player.
class FakeVideoPlayer : public PNullVideoPlayer {
 public:
  int Open(const char* path, int) override {
    g_fake.opened.push_back(path);
    g_fake.open = true;
    return 1;
  }
  void Stop() override { g_fake.open = false; }
  int IsOpen() override { return g_fake.open ? 1 : 0; }
  // Also hands out the first pixel's bytes, so a frame that is not empty needs at least three. The
  // returned pointer lasts until the test assigns another frame.
  const uint8_t* GetFrame(int* w, int* h, uint8_t first[3]) override {
    if (g_fake.frame.empty()) {
      return nullptr;
    }
    *w = g_fake.width;
    *h = g_fake.height;
    for (int i = 0; i < 3; ++i) {
      first[i] = g_fake.frame[size_t(i)];
    }
    return g_fake.frame.data();
  }
  void SetPositions(int64_t current, int64_t stop) override {
    g_fake.positions[0] = current;
    g_fake.positions[1] = stop;
  }
  void Pause() override { ++g_fake.pauses; }
};
FakeVideoPlayer g_fakePlayer;

class VideoTextureTest : public DeviceTextureListTest {
 protected:
  void SetUp() override {
    DeviceTextureListTest::SetUp();
    g_fake = FakePlayer{};
    InstallVideoPlayer(&g_fakePlayer);
  }
  void TearDown() override {
    InstallVideoPlayer(nullptr);
    DeviceTextureListTest::TearDown();
  }
};

TEST_F(VideoTextureTest, PlaysFilesInsideTheVideoFolderOnly) {
  std::snprintf(g_RenderApp.dataFolder, sizeof g_RenderApp.dataFolder, "/game/");
  EXPECT_EQ(PlayVideo("intro/logo", 0), 1);
  ASSERT_EQ(g_fake.opened.size(), 1u);
  EXPECT_EQ(g_fake.opened[0], "/game/Data/Video/intro/logo.avi");
  for (const char* bad : {"../secret", "a/../../b", "/etc/x", "\\x", "c:x", ""}) {
    EXPECT_EQ(PlayVideo(bad, 0), 0) << bad;
  }
  // The refused names never reached the player: its list still holds the first file alone.
  EXPECT_EQ(g_fake.opened.size(), 1u);
  EXPECT_EQ(PlayVideo("..name", 0), 1);  // dots inside a name are fine
}

TEST_F(VideoTextureTest, FramesReplaceThePlaceholdersBinding) {
  tagITEXINFO* screen = CreateTexture(GL_RGBA, 4, 4, 0, "models/tv_videoScreen");
  PlayVideo("clip", 0);
  EXPECT_EQ(IsVideoPlaying(nullptr), 1);
  EXPECT_EQ(IsVideoPlaying("videoScreen"), 0);  // no placeholder yet
  // The lookup matches the end of the texture's name and, besides returning the text, records the
  // texture as the placeholder.
  const char* at = FindVideoTexture("videoScreen");
  ASSERT_NE(at, nullptr);
  EXPECT_STREQ(at, "videoScreen");
  EXPECT_EQ(g_VideoTexture.placeholder, screen);
  EXPECT_EQ(IsVideoPlaying("videoScreen"), 1);

  // Not active yet: the placeholder binds as itself.
  glrec::Clear();
  BindTexture(0, screen);
  EXPECT_EQ(glrec::CountText("glBindTexture(3553, " + std::to_string(screen->glName) + ")"), 1);

  g_fake.width = 2;
  g_fake.height = 1;
  g_fake.frame = {10, 20, 30, 40, 50, 60};  // blue, green, red
  EXPECT_EQ(UpdateVideoTexture(), 1);
  const unsigned frameTexture = g_VideoTexture.frameTexture;
  ASSERT_NE(frameTexture, 0u);
  float colour[4];
  EXPECT_EQ(GetVideoColour(colour), 1);
  // Red is the third byte of the first pixel, 30, and blue its first, 10.
  EXPECT_FLOAT_EQ(colour[0], 30 / 255.0f);
  EXPECT_FLOAT_EQ(colour[2], 10 / 255.0f);
  EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, frameTexture, 0, nullptr, nullptr),
            (imagetest::Bytes{30, 20, 10, 255, 60, 50, 40, 255}));

  glrec::Clear();
  g_fake.frame = {1, 2, 3, 4, 5, 6};
  UpdateVideoTexture();
  // The size is unchanged, so the existing storage is overwritten.
  EXPECT_EQ(glrec::Count("glTexSubImage2D"), 1) << glrec::Dump();
  // A frame of another size gets new storage.
  g_fake.width = 1;
  // 1 x 2 takes the same six bytes as 2 x 1, so only the dimensions tell the two frames apart.
  g_fake.height = 2;
  glrec::Clear();
  UpdateVideoTexture();
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);

  glrec::Clear();
  BindTexture(1, screen);
  EXPECT_EQ(glrec::CountText("glBindTexture(3553, " + std::to_string(frameTexture) + ")"), 1)
      << glrec::Dump();
  // The "Video" switch off: no uploads, the placeholder's own texture.
  g_DeviceState.video = 0;
  glrec::Clear();
  UpdateVideoTexture();
  EXPECT_TRUE(glrec::Calls().empty());
  BindTexture(2, screen);
  EXPECT_EQ(BoundTexture2D(2), screen->glName);
  g_DeviceState.video = 1;

  SetVideoPositions(5, 9);
  int64_t current = 0, stop = 0;
  GetVideoPositions(&current, &stop);
  EXPECT_EQ(g_fake.positions[1], 9);
  EXPECT_EQ(current, 5);
  PauseVideo();
  RunVideo();  // the player has no run: nothing happens
  EXPECT_EQ(g_fake.pauses, 1);

  // Releasing the placeholder leaves the video without one; stopping resets the state.
  ReleaseTexture(screen);
  EXPECT_EQ(g_VideoTexture.placeholder, nullptr);
  StopVideo();
  EXPECT_EQ(IsVideoBusy(), 0);
  EXPECT_EQ(g_VideoTexture.frameTexture, 0u);
  EXPECT_EQ(g_VideoTexture.active, 0);
}
}  // namespace
