#include <gtest/gtest.h>

#include <string>

#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/device/TextureList.h"
#include "render/device/RenderTestFixture.h"

namespace {
std::string Bind(const tagITEXINFO* t) {
  return "glBindTexture(3553, " + std::to_string(t->glName) + ")";
}
}  // namespace

TEST_F(RenderDeviceTest, BindTextureUsesTheCache) {
  tagITEXINFO* a = CreateTexture(GL_RGBA, 1, 1, 0, "a.png");
  glrec::Clear();
  g_DeviceState.textureChanges = 0;
  g_DeviceState.textureBytes = 0;
  BindTexture(1, a);
  EXPECT_EQ(glrec::CountText(Bind(a)), 1);
  EXPECT_EQ(g_DeviceState.boundTexture[1], a);
  glrec::Clear();
  BindTexture(1, a);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();

  // A wrap change on the active unit reaches the bound texture at once.
  SetTextureWrapS(GL_CLAMP_TO_EDGE);
  EXPECT_EQ(a->wrapS, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(glrec::CountText("glTexParameteri(3553, 10242, 33071)"), 1) << glrec::Dump();

  // Texturing off: the white texture is bound and the cache holds null.
  g_DeviceState.texturing = 0;
  glrec::Clear();
  BindTexture(1, a);
  EXPECT_EQ(glrec::CountText(Bind(g_DefaultTextures.white)), 1);
  EXPECT_EQ(g_DeviceState.boundTexture[1], nullptr);
  // Forced textures bind what is given.
  g_DeviceState.forceTextures = 1;
  BindTexture(1, a);
  EXPECT_EQ(glrec::CountText(Bind(a)), 1);
  g_DeviceState.forceTextures = 0;
  g_DeviceState.texturing = 1;

  // "DDS Only": an uncompressed texture shows as the red one.
  g_DeviceState.ddsOnly = 1;
  glrec::Clear();
  BindTexture(0, a);
  EXPECT_EQ(glrec::CountText(Bind(g_DefaultTextures.red)), 1) << glrec::Dump();
  a->format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  BindTexture(3, a);
  EXPECT_EQ(glrec::CountText(Bind(a)), 1);
  g_DeviceState.ddsOnly = 0;
  EXPECT_EQ(g_DeviceState.textureChanges, 5);
  EXPECT_EQ(g_DeviceState.textureBytes, 5 * 4);
}

// Without a white texture a bind of nothing empties the unit: a quad drawn next samples no
// texture an earlier draw left there (a transparent one would hide the quad).
TEST_F(RenderDeviceTest, BindingNothingWithoutAWhiteTextureEmptiesTheUnit) {
  tagITEXINFO* a = CreateTexture(GL_RGBA, 1, 1, 0, "a.png");
  BindTexture(1, a);
  tagITEXINFO* white = g_DefaultTextures.white;
  g_DefaultTextures.white = nullptr;
  glrec::Clear();
  BindTexture(1, nullptr);
  g_DefaultTextures.white = white;
  EXPECT_EQ(glrec::CountText("glBindTexture(3553, 0)"), 1) << glrec::Dump();
  EXPECT_EQ(g_DeviceState.boundTexture[1], nullptr);
  EXPECT_EQ(g_DeviceState.activeUnit, 1);
  // The next bind of the texture reaches GL again.
  glrec::Clear();
  BindTexture(1, a);
  EXPECT_EQ(glrec::CountText(Bind(a)), 1) << glrec::Dump();
}
