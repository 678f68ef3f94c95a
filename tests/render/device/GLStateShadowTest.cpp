/*
 * Checks that the device's shadow of GL state lets a call through when GL may hold another value
 * and holds it back when GL has that value already. The first test draws whole frames and has
 * glcount look for repeated sets. The second runs small cases through g_GL, each with a
 * preparation and one call in question, and searches the glrec log for that call. The cases share
 * one GL context, so the loop restores the state after each of them.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/GLCallCounter.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderGL.h"
#include "render/device/IFontManager.h"
#include "render/device/RenderTestFixture.h"

namespace {

using GLStateShadowTest = RenderDeviceTest;

// Objects of the cases below (their lambdas reach them without captures).
GLuint g_texture = 0;
// glDeleteTextures does not change the variable, so the old name can still be bound afterwards.
GLuint g_doomed = 0;
GLuint g_buffer = 0;
// An identity matrix but for a shift of 0.5 along x, so it cannot be mistaken for what
// glLoadIdentity sets.
const float kShift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};

std::string RedundantText() {
  std::string text;
  for (const auto& [key, count] : glcount::RedundantByState()) {
    text += key + " set again " + std::to_string(count) + " times\n";
  }
  return text;
}

// A frame of the frame cycle with two runs of quads, one per depth mode.
void QuadFrame() {
  BeginFrame(0);
  FontManager().ResetFontUsage();
  Begin2DDrawing();
  BindTexture(0, g_DefaultTextures.white);
  for (int i = 0; i < 20; ++i) {
    // Quads 4 wide stand side by side without overlapping. i / 10 gives depth mode 0 to the first
    // ten and 1 to the rest, and each quad has its own colour.
    DrawTexturedQuad2D(4.0f * i, 8.0f, 0.1f, 4, 4, 0, 0, 1, 1, 0xFF0000FFu + uint32_t(i), i / 10);
  }
  End2DDrawing();
  DrawScreenOverlays();
  PresentFrame();
}

}  // namespace

TEST_F(GLStateShadowTest, AFrameOfQuadsSetsNoStateTwice) {
  // The table holds whatever wrappers its loader gave out, so it must be loaded again for calls to
  // reach the counter.
  SetGLProcLoader(&glcount::Loader);
  LoadGLEntryPoints();
  glcount::Forget();
  QuadFrame();  // the shadow learns what GL holds
  glcount::Reset();
  QuadFrame();
  const glcount::Counts c = glcount::Get();
  EXPECT_EQ(c.draws, 20);
  // A frame that sets no state would also have no redundant calls; this rules out such an empty
  // pass.
  EXPECT_GT(c.states, 0);
  EXPECT_EQ(c.redundant, 0) << RedundantText();
  // The frame still draws its quads over the clear colour.
  ExpectPixelNear(1, kHeight - 10, {255, 0, 0, 255});
}

// Each case: what GL is told first, then the call whose issue is in question.
TEST_F(GLStateShadowTest, ASetIsIssuedUnlessGLHoldsItsValue) {
  // Has to run before the table is built, because an expected text below contains this name.
  g_GL.glGenTextures(1, &g_texture);
  // The lambdas are stored as plain function pointers. call is the start of the expected log line,
  // and issued is how many logged calls must begin with it.
  const struct {
    const char* name;
    void (*before)();
    void (*set)();
    std::string call;
    int issued;
  } cases[] = {
      {"the same capability again", [] { g_GL.glEnable(GL_BLEND); },
       [] { g_GL.glEnable(GL_BLEND); }, "glEnable(3042)", 0},
      {"after an invalidate",
       [] {
         g_GL.glEnable(GL_BLEND);
         InvalidateGLState();
       },
       [] { g_GL.glEnable(GL_BLEND); }, "glEnable(3042)", 1},
      {"a row the shadow does not know",
       [] {
         g_GL.glEnable(GL_BLEND);
         // Deleting zero arrays changes nothing in GL, but the shadow cannot tell what an unknown
         // call did and must give up all it knows.
         g_GL.glDeleteVertexArraysOES(0, nullptr);
       },
       [] { g_GL.glEnable(GL_BLEND); }, "glEnable(3042)", 1},
      {"texturing on another unit",
       [] {
         g_GL.glActiveTexture(GL_TEXTURE0);
         g_GL.glEnable(GL_TEXTURE_2D);
         // The switch belongs to the unit, so unit 0 having it on says nothing about unit 1.
         g_GL.glActiveTexture(GL_TEXTURE1);
       },
       [] { g_GL.glEnable(GL_TEXTURE_2D); }, "glEnable(3553)", 1},
      {"the same texture on another unit",
       [] {
         g_GL.glActiveTexture(GL_TEXTURE0);
         g_GL.glBindTexture(GL_TEXTURE_2D, g_texture);
         g_GL.glActiveTexture(GL_TEXTURE1);
       },
       [] { g_GL.glBindTexture(GL_TEXTURE_2D, g_texture); },
       "glBindTexture(3553, " + std::to_string(g_texture) + ")", 1},
      {"a texture deleted while bound",
       [] {
         g_GL.glGenTextures(1, &g_doomed);
         g_GL.glBindTexture(GL_TEXTURE_2D, g_doomed);
         // Deleting a bound texture sets the binding to 0, so the same name must be bound anew.
         // The expected text stops before the name, which does not exist yet when the table is
         // built.
         g_GL.glDeleteTextures(1, &g_doomed);
       },
       [] { g_GL.glBindTexture(GL_TEXTURE_2D, g_doomed); }, "glBindTexture(3553, ", 1},
      {"a pointer into another buffer",
       [] {
         g_GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
         g_GL.glVertexPointer(3, GL_FLOAT, 12, nullptr);
         g_GL.glGenBuffers(1, &g_buffer);
         // The null pointer now means the start of g_buffer, so equal arguments no longer mean
         // equal state.
         g_GL.glBindBuffer(GL_ARRAY_BUFFER, g_buffer);
       },
       [] { g_GL.glVertexPointer(3, GL_FLOAT, 12, nullptr); }, "glVertexPointer(3, 5126, 12, null)",
       1},
      {"the same pointer into the same buffer",
       [] {
         g_GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
         g_GL.glVertexPointer(3, GL_FLOAT, 12, nullptr);
       },
       [] { g_GL.glVertexPointer(3, GL_FLOAT, 12, nullptr); }, "glVertexPointer(3, 5126, 12, null)",
       0},
      {"the colour after a draw from a colour array",
       [] {
         g_GL.glColor4f(1, 1, 1, 1);
         g_GL.glEnableClientState(GL_COLOR_ARRAY);
         // Draws no points, yet must still make the shadow drop the current colour.
         g_GL.glDrawArrays(GL_POINTS, 0, 0);
         g_GL.glDisableClientState(GL_COLOR_ARRAY);
       },
       [] { g_GL.glColor4f(1, 1, 1, 1); }, "glColor4f(1, 1, 1, 1)", 1},
      {"the colour after a draw without one",
       [] {
         g_GL.glDisableClientState(GL_COLOR_ARRAY);
         g_GL.glColor4f(1, 1, 1, 1);
         g_GL.glDrawArrays(GL_POINTS, 0, 0);
       },
       [] { g_GL.glColor4f(1, 1, 1, 1); }, "glColor4f(1, 1, 1, 1)", 0},
      {"the texture matrix of another unit",
       [] {
         g_GL.glMatrixMode(GL_TEXTURE);
         g_GL.glActiveTexture(GL_TEXTURE1);
         g_GL.glLoadIdentity();
         g_GL.glActiveTexture(GL_TEXTURE0);
         // The last matrix loaded equals the one in question but sits on unit 0; unit 1 still
         // holds the identity.
         g_GL.glLoadMatrixf(kShift);
         g_GL.glActiveTexture(GL_TEXTURE1);
       },
       [] { g_GL.glLoadMatrixf(kShift); }, "glLoadMatrixf(ptr)", 1},
      {"the same texture matrix on the same unit",
       [] {
         g_GL.glMatrixMode(GL_TEXTURE);
         g_GL.glActiveTexture(GL_TEXTURE1);
         g_GL.glLoadMatrixf(kShift);
       },
       [] { g_GL.glLoadMatrixf(kShift); }, "glLoadMatrixf(ptr)", 0},
      {"a matrix after a translation",
       [] {
         g_GL.glMatrixMode(GL_MODELVIEW);
         g_GL.glLoadIdentity();
         // The matrix is no longer the identity, although the last load was one.
         g_GL.glTranslatef(1, 0, 0);
       },
       [] { g_GL.glLoadIdentity(); }, "glLoadIdentity()", 1},
      {"both polygon faces after one changed",
       [] {
         g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
         // The two faces are separate states, so the earlier set of both no longer describes the
         // front.
         g_GL.glPolygonMode(GL_FRONT, GL_LINE);
       },
       [] { g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }, "glPolygonMode(1032, 6914)", 1},
      {"a fog parameter set through another call",
       [] {
         g_GL.glFogi(GL_FOG_MODE, GL_LINEAR);
         // Both calls write the same fog mode, so a shadow kept by function name alone would miss
         // this change.
         g_GL.glFogf(GL_FOG_MODE, float(GL_EXP));
       },
       [] { g_GL.glFogi(GL_FOG_MODE, GL_LINEAR); }, "glFogi(2917, 9729)", 1},
  };
  for (const auto& c : cases) {
    c.before();
    // Drops what the preparation logged, leaving just the call in question.
    glrec::Clear();
    c.set();
    int issued = 0;
    for (const std::string& call : glrec::Calls()) {
      issued += call.rfind(c.call, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(issued, c.issued) << c.name << "\n" << glrec::Dump();
    // Back to what the device expects.
    g_GL.glMatrixMode(GL_TEXTURE);
    // Unit 0 comes last and so stays active. Both texture matrices return to the identity, with
    // texturing on for unit 0 and off for unit 1.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
      g_GL.glActiveTexture(unit);
      g_GL.glLoadIdentity();
      unit == GL_TEXTURE0 ? g_GL.glEnable(GL_TEXTURE_2D) : g_GL.glDisable(GL_TEXTURE_2D);
    }
    g_GL.glMatrixMode(GL_MODELVIEW);
    g_GL.glLoadIdentity();
    g_GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    g_GL.glFogi(GL_FOG_MODE, GL_LINEAR);
  }
  for (GLuint* name : {&g_texture, &g_doomed}) {
    // The doomed name is deleted once more because its case bound it again, which brings the
    // texture back.
    g_GL.glDeleteTextures(1, name);
  }
  g_GL.glDeleteBuffers(1, &g_buffer);
  // The cases bound textures directly through g_GL, so the cache of BindTexture may no longer
  // match; null entries make the next bind reach GL.
  for (tagITEXINFO*& bound : g_DeviceState.boundTexture) {
    bound = nullptr;
  }
}
