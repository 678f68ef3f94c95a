/*
 * Covers render targets from sizing to release: how InitRenderTargets works out sizes and formats,
 * the stack that decides where drawing lands, extra attachments, and the frame and main targets.
 * Pushing binds a target's framebuffer and popping binds the one below it, down to the window at
 * the bottom. The tests check this through texels read back, through recorded GL calls, and
 * through an empty record where a call must do nothing. Tests that need framebuffer objects skip
 * themselves when the device has none.
 */
#include "render/device/RenderTargets.h"

#include <string>

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/device/TextureTestFixture.h"

namespace {
using RenderTargetsTest = DeviceTextureListTest;

// The text the recorder produces for a bind; 36160 is GL_FRAMEBUFFER in decimal.
std::string BindFramebuffer(unsigned fb) {
  return "glBindFramebufferEXT(36160, " + std::to_string(fb) + ")";
}

TEST_F(RenderTargetsTest, SizesFollowTheWindowAndThePowerOfTwoRule) {
  // Without the capability for any size, each side is rounded up to a power of two: 1280 x 720
  // becomes 2048 x 1024, and a shadow height of 100 becomes 128.
  struct Case {
    bool anySize;
    int rtWidth, rtHeight;  // 0: the window's
    int expectWidth, expectHeight;
  } cases[] = {
      {true, 0, 0, kWidth, kHeight},
      {false, 0, 0, 128, 128},
      {false, 1280, 720, 2048, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtWidth);
    if (c.anySize) {
      g_DeviceState.caps |= RCAPS_NONPOW2;
    } else {
      g_DeviceState.caps &= ~RCAPS_NONPOW2;
    }
    // InitRenderTargets writes the sizes it worked out back into g_RenderApp, so each case has to
    // set its inputs again. A shadow width of 0 asks for the default, 2048.
    g_RenderApp.rtWidth = c.rtWidth;
    g_RenderApp.rtHeight = c.rtHeight;
    g_RenderApp.shadowWidth = 0;
    g_RenderApp.shadowHeight = 100;
    ASSERT_EQ(InitRenderTargets(), 1);
    EXPECT_EQ(g_RenderApp.rtWidth, c.expectWidth);
    EXPECT_EQ(g_RenderApp.rtHeight, c.expectHeight);
    EXPECT_EQ(g_RenderApp.shadowWidth, 2048);
    EXPECT_EQ(g_RenderApp.shadowHeight, c.anySize ? 100 : 128);
    EXPECT_FLOAT_EQ(g_ShadingParams.ctrlData[3], 1.0f / 2048.0f);
    ASSERT_NE(g_RenderTargets.frame, nullptr);
    EXPECT_STREQ(g_RenderTargets.frame->name, "htexFrame");
    // The frame texture keeps the window's width even when the render targets are rounded up or
    // larger.
    EXPECT_EQ(g_RenderTargets.frame->width, kWidth);
    EXPECT_EQ(g_RenderTargets.depth->wrapS, GL_CLAMP_TO_BORDER);
    EXPECT_EQ(g_RenderTargets.depth->key, 0x1000);
  }
  // Limited rendering: low dynamic range and at most 1024 for the shadow map.
  g_DeviceState.limitedRendering = 1;
  g_RenderApp.hdr = 1;
  g_RenderApp.shadowWidth = g_RenderApp.shadowHeight = 4096;
  InitRenderTargets();
  EXPECT_EQ(g_RenderApp.hdr, 0);
  EXPECT_EQ(g_RenderApp.rtFormatMain, GL_BGRA);
  EXPECT_EQ(g_RenderApp.shadowWidth, 1024);
  g_DeviceState.limitedRendering = 0;
  // The limited run cleared this setting, so it must be set again before the float format can be
  // chosen.
  g_RenderApp.hdr = 1;
  InitRenderTargets();
  EXPECT_EQ(g_RenderApp.rtFormatCamera, GL_RGBA16F_ARB);
  // Release the float-texture size again for the rest of the device.
  g_RenderApp.shadowWidth = g_RenderApp.shadowHeight = 64;
  InitRenderTargets();
}

TEST_F(RenderTargetsTest, DrawingLandsInThePushedTarget) {
  if (!g_DeviceDetection.fboUsable) {
    GTEST_SKIP() << "no framebuffer objects";
  }
  tagITEXINFO* target = CreateRenderTarget(GL_BGRA, 16, 8, 0, "target");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(IsRenderTarget(target), 1);
  EXPECT_EQ(target->framebuffer2, target->framebuffer);
  // Four bytes per texel, 16 * 8 * 4 = 512. The half-float format below takes eight, 4 * 4 * 8 =
  // 128.
  EXPECT_EQ(target->bytes, 16 * 8 * 4);
  PushRenderTarget(target);
  EXPECT_EQ(GetCurrentRenderTarget(), target);
  EXPECT_EQ(GetFrameTexture(0), target);
  g_GL.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT);
  // A target made while another is pushed leaves drawing where it was.
  tagITEXINFO* other = CreateRenderTarget(GL_RGBA16F_ARB, 4, 4, 0, "other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->bytes, 4 * 4 * 8);
  g_GL.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  // Restricts the blue clear to the left half of the 16 x 8 target. If creating "other" had moved
  // the binding, the blue would have landed elsewhere and texel 0 would still be red.
  g_GL.glScissor(0, 0, 8, 8);
  g_GL.glClear(GL_COLOR_BUFFER_BIT);
  // The scissor box is context state and would outlive the target, so it goes back to the full
  // window.
  g_GL.glScissor(0, 0, kWidth, kHeight);
  PopRenderTarget(target);
  EXPECT_EQ(GetCurrentRenderTarget(), nullptr);
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, 0);
  int w = 0;
  const imagetest::Bytes texels = ReadTexture(GL_TEXTURE_2D, target->glName, 0, &w, nullptr);
  ASSERT_EQ(w, 16);
  EXPECT_EQ(imagetest::Bytes(texels.begin(), texels.begin() + 4),
            (imagetest::Bytes{0, 0, 255, 255}));
  // Texel 12 of the first row lies outside the 8-wide scissor box and keeps the red of the first
  // clear.
  EXPECT_EQ(imagetest::Bytes(texels.begin() + 12 * 4, texels.begin() + 13 * 4),
            (imagetest::Bytes{255, 0, 0, 255}));
  EXPECT_EQ(DestroyRenderTarget(other), 1);
  EXPECT_EQ(DestroyRenderTarget(target), 1);
  EXPECT_EQ(DestroyRenderTarget(nullptr), 0);
}

TEST_F(RenderTargetsTest, TheStackHoldsSevenTargetsAboveTheWindow) {
  if (!g_DeviceDetection.fboUsable) {
    GTEST_SKIP() << "no framebuffer objects";
  }
  std::vector<tagITEXINFO*> targets;
  // One target more than fits: slot 0 stands for the window and slots 1 to 7 take targets, so the
  // eighth push must be refused.
  for (int i = 0; i < 8; ++i) {
    targets.push_back(CreateRenderTarget(GL_BGRA, 4, 4, 0, nullptr));
  }
  for (int i = 0; i < 7; ++i) {
    PushRenderTarget(targets[size_t(i)]);
  }
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, 7);
  glrec::Clear();
  PushRenderTarget(targets[7]);  // refused: the stack is full
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, 7);
  EXPECT_EQ(GetCurrentRenderTarget(), targets[6]);
  EXPECT_TRUE(log_->Holds("render-target stack full")) << log_->Text();

  for (int i = 6; i >= 1; --i) {
    glrec::Clear();
    // The argument does not select what is popped; the top entry goes, whatever is passed. With i
    // = 6 this removes targets[6], and targets[5] must be bound exactly once.
    PopRenderTarget(targets[0]);
    EXPECT_EQ(GetCurrentRenderTarget(), targets[size_t(i - 1)]);
    EXPECT_EQ(glrec::CountText(BindFramebuffer(targets[size_t(i - 1)]->framebuffer)), 1);
  }
  glrec::Clear();
  PopRenderTarget(targets[0]);
  // The last pop goes back to the device's default framebuffer, which is read from g_DeviceState
  // and not assumed to be 0.
  EXPECT_EQ(glrec::CountText(BindFramebuffer(unsigned(g_DeviceState.defaultFramebuffer))), 1);
  EXPECT_FALSE(log_->Holds("iRTStackPtr < 0"));
  // Only the window left: refused and logged once, and the stack stays usable.
  PopRenderTarget(targets[0]);
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, 0);
  EXPECT_TRUE(log_->Holds("iRTStackPtr < 0"));
  PushRenderTarget(targets[1]);
  EXPECT_EQ(g_RenderTargetStack.iRTStackPtr, 1);
  EXPECT_EQ(g_RenderTargetStack.slots[1], targets[1]);
  // A target released while pushed leaves the stack and drawing goes back to the window.
  DestroyRenderTarget(targets[1]);
  EXPECT_EQ(g_RenderTargetStack.slots[1], nullptr);
  EXPECT_EQ(GetCurrentRenderTarget(), nullptr);
  PopRenderTarget(targets[0]);
  for (size_t i = 0; i < targets.size(); ++i) {
    // targets[1] has already been destroyed above, so its pointer must not be used again.
    if (i != 1) {
      DestroyRenderTarget(targets[i]);
    }
  }
}

TEST_F(RenderTargetsTest, AttachmentsAndDrawBuffersOnlyWhilePushed) {
  if (!g_DeviceDetection.fboUsable) {
    GTEST_SKIP() << "no framebuffer objects";
  }
  tagITEXINFO* target = CreateRenderTarget(GL_BGRA, 8, 8, 0, "mrt");
  tagITEXINFO* second = CreateRenderTarget(GL_BGRA, 8, 8, 0, "second");
  glrec::Clear();
  // With nothing pushed, the window is the destination, and neither call may touch its
  // attachments.
  SetRenderTargetAttachment(1, second);
  AttachDepthTexture(g_RenderTargets.depth);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  PushRenderTarget(target);
  EXPECT_EQ(g_DeviceState.drawBuffers, 1);
  SetRenderTargetAttachment(1, second);
  EXPECT_EQ(g_DeviceState.drawBuffers, 2);
  // 36065 is GL_COLOR_ATTACHMENT1, the slot for index 1. The pushed target itself counts as the
  // first draw buffer, hence 2 after attaching and 1 after detaching.
  EXPECT_EQ(glrec::CountText("glFramebufferTexture2DEXT(36160, 36065, 3553, " +
                             std::to_string(second->glName) + ", 0)"),
            1);
  DetachRenderTargetAttachment(second, 1);
  EXPECT_EQ(g_DeviceState.drawBuffers, 1);
  PopRenderTarget(target);
  EXPECT_EQ(g_DeviceState.drawBuffers, 0);
  DestroyRenderTarget(second);
  DestroyRenderTarget(target);
}

TEST_F(RenderTargetsTest, FrameAndMainTargets) {
  glrec::Clear();
  const int updates = g_DeviceState.frameTextureUpdates;
  EXPECT_EQ(GetFrameTexture(1), g_RenderTargets.frame);
  // With no target pushed, asking for the frame texture copies the window into it, 128 x 96 from
  // the lower left corner.
  EXPECT_EQ(glrec::CountText("glCopyTexSubImage2D(3553, 0, 0, 0, 0, 0, 128, 96)"), 1)
      << glrec::Dump();
  EXPECT_EQ(g_DeviceState.frameTextureUpdates, updates + 1);
  EXPECT_EQ(GetExtraRenderTarget1(), nullptr);
  EXPECT_EQ(GetExtraRenderTarget2(), nullptr);

  tagITEXINFO* main = GetMainRenderTarget();
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->name, "htexRTMain");
  // The main target is made on the first request and the same one is handed out afterwards.
  EXPECT_EQ(GetMainRenderTarget(), main);

  // A resize makes a new frame texture; in low-memory mode none.
  tagITEXINFO* frame = g_RenderTargets.frame;
  // The setting alone is changed, not the real window; RecreateFrameTexture takes its size from
  // here. It is put back at the end of the test.
  g_RenderApp.windowWidth = 64;
  RecreateFrameTexture();
  ASSERT_NE(g_RenderTargets.frame, nullptr);
  EXPECT_EQ(g_RenderTargets.frame->width, 64);
  (void)frame;
  SetRenderTargetLowMemory(1);
  RecreateFrameTexture();
  EXPECT_EQ(g_RenderTargets.frame, nullptr);
  SetRenderTargetLowMemory(0);
  g_RenderApp.windowWidth = kWidth;
}

TEST_F(RenderTargetsTest, WithoutFramebuffersNothingIsPushed) {
  tagITEXINFO* target = CreateRenderTarget(GL_BGRA, 4, 4, 0, "plain");
  // The flag is cleared around the push and pop alone, so that the target is created and destroyed
  // under the same real setting.
  const bool usable = g_DeviceDetection.fboUsable;
  g_DeviceDetection.fboUsable = false;
  glrec::Clear();
  PushRenderTarget(target);
  PopRenderTarget(target);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  EXPECT_EQ(GetCurrentRenderTarget(), nullptr);
  g_DeviceDetection.fboUsable = usable;
  DestroyRenderTarget(target);
}
}  // namespace
