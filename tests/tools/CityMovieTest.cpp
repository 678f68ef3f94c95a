// The city's screen shows the shipped clip through its movie behaviour: the level loads the
// screen's character with the behaviour, which opens the clip on the render device's video
// player and makes the screen's own texture the video's placeholder. Binding that texture, as
// the screen's material does when it is drawn, binds the clip's current frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/AppMedia.h"
#include "render/device/IVideoPlayer.h"
#include "app/SAppRecord.h"
#include "audio/nodes/PMovieBehaviour.h"
#include "platform/media/MediaTestSupport.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"
#include "render/device/VideoTexture.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "tools/LevelPictureTest.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/mediagen/ContentMedia.h"

namespace {

class CityMovieTest : public LevelPictureTest {
 protected:
  void SetUp() override {
    LevelPictureTest::SetUp();
    ASSERT_TRUE(citygen::WriteTestCity(m_root));
    mediatest::WriteClip(m_root + "Data/Video");
    std::snprintf(g_RenderApp.dataFolder, sizeof g_RenderApp.dataFolder, "%s", m_root.c_str());
    std::snprintf(g_AppRecord.dataRoot, sizeof g_AppRecord.dataRoot, "%s", m_root.c_str());
    InstallVideoPlayer(&VideoPlayerProvider());
    ConnectMediaPlayers();
  }
  void TearDown() override {
    m_loader.Unload();
    PMovieBehaviour::ResetOpenVideo();
    DisconnectMediaPlayers();
    InstallVideoPlayer(nullptr);
    g_AppRecord.dataRoot[0] = '\0';
    g_RenderApp.dataFolder[0] = '\0';
    LevelPictureTest::TearDown();
  }

  // The video's newest frame uploaded; then the GL texture that binding the placeholder on
  // unit 0 binds, read back as RGB rows (the first row is the picture's bottom).
  static std::vector<uint8_t> ScreenTexturePixels(GLint* bound) {
    EXPECT_EQ(UpdateVideoTexture(), 1);
    BindTexture(0, g_VideoTexture.placeholder);
    g_GL.glGetIntegerv(GL_TEXTURE_BINDING_2D, bound);
    // Read through a framebuffer of its own with the texture as its colour.
    GLint before = 0;
    g_GL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &before);
    GLuint framebuffer = 0;
    g_GL.glGenFramebuffersEXT(1, &framebuffer);
    g_GL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    g_GL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                   GLuint(*bound), 0);
    std::vector<uint8_t> rgb(size_t(kContentClipWidth) * kContentClipHeight * 3);
    g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_GL.glReadPixels(0, 0, kContentClipWidth, kContentClipHeight, GL_RGB, GL_UNSIGNED_BYTE,
                      rgb.data());
    g_GL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(before));
    g_GL.glDeleteFramebuffersEXT(1, &framebuffer);
    return rgb;
  }
  static void ExpectClipFrame(const std::vector<uint8_t>& rgb, int frame) {
    const size_t row = size_t(kContentClipWidth) * 3;
    const uint8_t* bottom = &rgb[row * 2 + 3 * 8];
    const uint8_t* top = &rgb[row * size_t(kContentClipHeight - 3) + 3 * 8];
    for (auto [pixel, isTop] : {std::pair{bottom, false}, std::pair{top, true}}) {
      const ContentRgb want = ContentClipColour(frame, isTop);
      EXPECT_NEAR(pixel[0], want.r, 12) << "frame " << frame << (isTop ? " top" : " bottom");
      EXPECT_NEAR(pixel[1], want.g, 12) << "frame " << frame << (isTop ? " top" : " bottom");
      EXPECT_NEAR(pixel[2], want.b, 12) << "frame " << frame << (isTop ? " top" : " bottom");
    }
  }

  mediatest::TestClock m_clock;
};

TEST_F(CityMovieTest, TheScreensMovieBehaviourPlaysTheClipOnTheScreensTexture) {
  PLevel* level = m_loader.Load(m_root, 1);
  ASSERT_NE(level, nullptr);
  auto* ref = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(
      citygen::GetCharRefName(citygen::kScreenModel).c_str()));
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->GetCharacter(), nullptr);
  auto* movie =
      dynamic_cast<PMovieBehaviour*>(ref->GetCharacter()->GetChildByName(citygen::kScreenMovie));
  ASSERT_NE(movie, nullptr);
  EXPECT_STREQ(movie->GetVideoTarget(), citygen::kScreenTexture);
  EXPECT_EQ(movie->GetStarted(), 1);
  EXPECT_TRUE(movie->IsCurrent());
  EXPECT_STREQ(PMovieBehaviour::GetOpenVideo(), citygen::kScreenVideo);
  ASSERT_NE(g_VideoTexture.placeholder, nullptr);
  EXPECT_NE(std::strstr(g_VideoTexture.placeholder->name, citygen::kScreenTexture), nullptr)
      << g_VideoTexture.placeholder->name;

  // Frame by frame, the screen's texture samples the clip.
  for (int frame = 0; frame < 2; ++frame) {
    m_clock.Settle();
    GLint bound = 0;
    const std::vector<uint8_t> rgb = ScreenTexturePixels(&bound);
    EXPECT_EQ(GLuint(bound), g_VideoTexture.frameTexture);
    EXPECT_NE(GLuint(bound), g_VideoTexture.placeholder->glName);
    ExpectClipFrame(rgb, frame);
    m_clock.Advance(10000000 / kContentClipRate);
    movie->FrameMove(1.0f / kContentClipRate);
    EXPECT_TRUE(movie->IsCurrent());
  }

  // Hidden, the screen closes its video, and its texture is its own again.
  auto* panel = dynamic_cast<PObject*>(ref->GetCharacter()->GetChildByName(citygen::kScreenPanel));
  ASSERT_NE(panel, nullptr);
  panel->SetVisible(0);
  movie->FrameMove(0.1f);
  EXPECT_EQ(movie->GetStarted(), 0);
  EXPECT_EQ(IsVideoBusy(), 0);
  EXPECT_EQ(g_VideoTexture.placeholder, nullptr);
}

}  // namespace
