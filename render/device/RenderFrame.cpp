/*
 * Runs the frame cycle of the OpenGL device and the 2D drawing laid over it: timing, quads, text,
 * sprites, debug panels, messages, loading screen and screenshots. A frame goes from BeginFrame,
 * which resets the counters, through drawing and DrawScreenOverlays to PresentFrame, which swaps,
 * waits on the GPU and updates the timing. The code shares the cached state in g_DeviceState and
 * leaves GL matching it after a bracket. Textured quads keep their setup in GL between calls, so
 * code that changes GL state calls EndQuadRun first.
 */
#include "render/device/RenderFrame.h"

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include <filesystem>
#include <system_error>

#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderShell.h"
#include "render/device/VertexBuffer.h"
#include "render/device/TextureList.h"

ScreenFrame g_ScreenFrame;
FrameTiming g_FrameTiming;
ScreenMessage g_ScreenMessage;
LoadingScreen g_LoadingScreen;
ScreenMessageFn g_ScreenMessageHook = nullptr;
void (*g_OverlayHook)() = nullptr;

namespace {

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The reader and its frequency belong together: one is meaningless without the other, so
// SetFrameCounterSource replaces both at once.
FrameCounterFn g_counter = &SteadyNanoseconds;
int64_t g_counterFrequency = 1000000000;

// One frame at 60 Hz in microseconds, the 100% of the profile text.
constexpr float kProfileFrameMicros = 16666.666f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Filled by DrawDebugInfo and printed by page 1 of FormatStatisticsText, which therefore shows
// whatever was built last.
char g_profileText[1024];
int g_profileTicks = 0;
bool g_profileBuilt = false;
DebugInfoPanelRect g_debugInfoPanel{};
// The largest total seen while page 2 was being formatted; usage between those moments is not
// recorded.
double g_memoryPeak = 0.0;

// A single saved value, so a second Begin2DDrawing before End2DDrawing would overwrite it with the
// 1 set by the first.
int g_savedTexturing = 1;
// Whether Begin2DDrawing and BeginScreenSprites turned lighting off (and their ends restore it).
bool g_2dUnlit = false;
bool g_spritesUnlit = false;

// Lighting off for a bracket; true when it was on. Brackets inside brackets (quads inside 2D
// drawing) leave the one saved flag alone.
bool LightingOff() {
  if (!g_Lighting.enabled) {
    return false;
  }
  SetLightingEnabled(0);
  return true;
}
void LightingBack(bool wasOn) {
  if (wasOn) {
    RestoreLighting();
  }
}
// Only the last value, the screen height, is read by the sprite functions, to turn y down into y
// up.
float g_spriteValues[4] = {0, 0, 0, 0};

struct QuadVertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};

// A run of DrawTexturedQuad2D calls keeps the quad state in GL from one quad to the next: the
// setup is made by the first quad, and its undo waits until anything else reaches the device
// (EndQuadRun), so consecutive quads cost one draw call each.
struct QuadRun {
  bool held = false;
  int depthMode = 0;
  bool unlit = false;  // the run turned lighting off
};
QuadRun g_quadRun;
// Nothing but texture binding has happened since Begin2DDrawing: culling is off, texturing on
// for unit 0 and the client-array cache matches GL.
bool g_2dFresh = false;
// The run's vertices: the array pointers name them for the whole run.
QuadVertex g_quadVertices[4];

float WindowWidth() { return static_cast<float>(g_RenderApp.windowWidth); }
float WindowHeight() { return static_cast<float>(g_RenderApp.windowHeight); }

// Red sits in the low byte and alpha in the high one: 0x40FFFFFF unpacks to 255, 255, 255, 64.
void UnpackColour(uint32_t colour, uint8_t* rgba) {
  rgba[0] = static_cast<uint8_t>(colour & 0xFF);
  rgba[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
  rgba[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
  rgba[3] = static_cast<uint8_t>((colour >> 24) & 0xFF);
}

// The four strip vertices of a quad given with y down from the top edge of a screen of height H.
void QuadStrip(QuadVertex* q, float x, float y, float z, float w, float h, float u0, float v0,
               float u1, float v1, uint32_t colour, float screenHeight) {
  // GL's y axis points up here, so the quad is mirrored from the top edge: y 30 and h 260 on a
  // height of 720 give top 690 and bottom 430. The vertices run top left, top right, bottom left,
  // bottom right, the order a triangle strip needs, with v0 on the top edge.
  const float top = screenHeight - y;
  const float bottom = screenHeight - y - h;
  const float xs[4] = {x, x + w, x, x + w};
  const float ys[4] = {top, top, bottom, bottom};
  const float us[4] = {u0, u1, u0, u1};
  const float vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    q[i].x = xs[i];
    q[i].y = ys[i];
    q[i].z = z;
    UnpackColour(colour, q[i].rgba);
    q[i].u = us[i];
    q[i].v = vs[i];
  }
}

// Points the position, colour and first texture-coordinate arrays at byte-coloured vertices in
// client memory.
void QuadPointers(const QuadVertex* q) {
  // With a buffer object bound, GL would take the addresses below as offsets into it, so both
  // bindings go to 0 first. The vertices must stay alive until the draw call has read them.
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
  const GLsizei stride = sizeof(QuadVertex);
  g_GL.glVertexPointer(3, GL_FLOAT, stride, &q[0].x);
  g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, stride, q[0].rgba);
  g_GL.glTexCoordPointer(2, GL_FLOAT, stride, &q[0].u);
}

// Draws a strip of byte-coloured vertices from client memory.
void DrawStrip(const QuadVertex* q) {
  // The pointers are about to leave g_quadVertices, so a held run has to end here. The client
  // arrays themselves must already be enabled, as BeginScreenSprites does.
  EndQuadRun();
  QuadPointers(q);
  g_GL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++g_DeviceState.batches;
  g_DeviceState.triangles += 2;
}

// The setup of a quad run: texturing on unit 0, culling and lighting off, the 2D matrices,
// the depth mode (0: test off, 1: writes off, else untouched) and the arrays of the run's
// vertices. After Begin2DDrawing only what the bracket has not set already.
void BeginQuadRun(int depthMode) {
  tagDEVICESTATE& s = g_DeviceState;
  // Copied at the start so that both uses below agree, even if a call in between clears the flag
  // through EndQuadRun.
  const bool fresh = g_2dFresh;
  // Binding on another unit may have left that one active, and the enables below act on the active
  // unit.
  if (s.activeUnit != 0) {
    g_GL.glActiveTexture(GL_TEXTURE0);
    s.activeUnit = 0;
  }
  if (!fresh) {
    g_GL.glEnable(GL_TEXTURE_2D);
    g_GL.glDisable(GL_CULL_FACE);
  }
  // Remembered in the run, so EndQuadRun turns lighting back on only when this call turned it off.
  // Inside a 2D bracket it is off already and this yields false.
  const bool unlit = LightingOff();
  Set2DMatricesIfChanged(-1.0f, 1.0f);
  // GL holds the cached depth states outside a run.
  if (depthMode == 0 && s.depthTest) {
    g_GL.glDisable(GL_DEPTH_TEST);
  } else if (depthMode == 1 && s.depthWrite) {
    g_GL.glDepthMask(GL_FALSE);
  }
  // The second argument is 0 only in a fresh bracket, where the cached array mask is known to
  // match GL.
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, fresh ? 0 : 1);
  QuadPointers(g_quadVertices);
  // Marked as held last, once the whole setup stands, so an EndQuadRun reached during the setup
  // finds nothing to undo.
  g_quadRun = QuadRun{true, depthMode, unlit};
}

// A null format gives an empty text, and longer output is cut to fit with its terminator kept, so
// the buffer always ends as a valid string if size is at least 1.
void VFormat(char* buffer, size_t size, const char* format, va_list args) {
  if (format == nullptr) {
    buffer[0] = '\0';
    return;
  }
  std::vsnprintf(buffer, size, format, args);
}

// Callers measure y down from the top of the window; the font manager gets it measured up from the
// bottom.
void DrawTextRaw(float x, float y, float depth, uint32_t colour, const char* text) {
  FontManager().DrawText(x, WindowHeight() - y, depth, colour, text);
}

double Megabytes(int64_t bytes) { return static_cast<double>(bytes) * (1.0 / 1048576.0); }

void DrawLoadingScreen() {
  LoadingScreen& ls = g_LoadingScreen;
  // Draws nothing until both textures are present, which also makes HideLoadingScreen harmless
  // when no loading screen was shown.
  if (ls.progressTexture == nullptr || ls.image == nullptr) {
    return;
  }
  // BeginFrame clears with the fog record's clear colour, so the loading colour is put there for
  // this one frame and the caller's colour is copied back after the present.
  float saved[4];
  std::memcpy(saved, g_DeviceFog.clearColour, sizeof(saved));
  g_DeviceFog.clearColour[0] = 36.0f / 255.0f;
  g_DeviceFog.clearColour[1] = 140.0f / 255.0f;
  g_DeviceFog.clearColour[2] = 252.0f / 255.0f;
  g_DeviceFog.clearColour[3] = 1.0f;
  BeginFrame(0);
  FontManager().ResetFontUsage();
  const ScreenFrame& f = g_ScreenFrame;
  BindTexture(0, ls.progressTexture);
  // The track of the bar: 128 pixels wide at a quarter of full alpha. The opaque part goes over it
  // from the same left edge, so progress 0.25 covers 32 pixels.
  DrawTexturedQuad2D(f.right - 128.0f, f.top + 64.0f, 0.1f, 128.0f, 1.0f, 0.005f, 0.005f, 0.995f,
                     0.995f, 0x40FFFFFFu, 0);
  if (ls.progress != 0.0f) {
    DrawTexturedQuad2D(f.right - 128.0f, f.top + 64.0f, 0.1f, ls.progress * 128.0f, 1.0f, 0.005f,
                       0.005f, 0.995f, 0.995f, kWhite, 0);
  }
  const char* text = RenderShell().LoadingText();
  if (text != nullptr) {
    DrawText2D(f.right - 192.0f, f.top + 64.0f, 0.1f, kWhite, "%s", text);
  }
  DrawScreenOverlays();
  PresentFrame();
  std::memcpy(g_DeviceFog.clearColour, saved, sizeof(saved));
}

void LoadLoadingScreen(const char* image) {
  LoadingScreen& ls = g_LoadingScreen;
  // Textures that are already loaded are kept, so a call with another image changes nothing but
  // the progress until HideLoadingScreen or ClearLoadingScreenTextures has emptied the pointers.
  if (ls.progressTexture == nullptr) {
    ls.progressTexture = LoadTexture("data/res/tex/progress.tga", 0);
  }
  if (ls.image == nullptr) {
    ls.image = LoadTexture(image, 0);
  }
  ls.progress = 0.0f;
  DrawLoadingScreen();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timing

void SetFrameCounterSource(FrameCounterFn read, int64_t frequency) {
  // A null reader or a frequency below 1 brings back the steady clock. g_FrameTiming keeps its own
  // copy of the frequency, so ResetFrameStatistics should follow a change; otherwise counts of the
  // new source are divided by the old rate.
  if (read == nullptr || frequency <= 0) {
    g_counter = &SteadyNanoseconds;
    g_counterFrequency = 1000000000;
  } else {
    g_counter = read;
    g_counterFrequency = frequency;
  }
}

int64_t ReadFrameCounter() { return g_counter(); }

// Starts the timing over from now. With frameCount at 0, the next UpdateFrameTiming takes the
// nominal rate instead of measuring, so a long pause before this call does not show up as one slow
// frame.
void ResetFrameStatistics() {
  FrameTiming& t = g_FrameTiming;
  t.frameRate = t.nominalRate;
  t.fFI = 1.0f;
  t.frequency = g_counterFrequency;
  t.lastCounter = ReadFrameCounter();
  t.frameCount = 0;
}

// Measures the time since the last call and averages it over the ring of samples. fFI is the frame
// length relative to the nominal one: with a nominal rate of 60, a steady 30 frames per second
// gives samples of 2.0, an fFI of 2.0 and a frameRate of 30. PresentFrame calls this once per
// frame.
void UpdateFrameTiming() {
  FrameTiming& t = g_FrameTiming;
  const int64_t counter = ReadFrameCounter();
  float rate = t.nominalRate;
  if (t.frameCount != 0) {
    int64_t elapsed = counter - t.lastCounter;
    // A coarse or backward-running counter would otherwise lead to a division by zero or a
    // negative rate.
    if (elapsed < 1) {
      elapsed = 1;
    }
    rate = static_cast<float>(static_cast<double>(t.frequency) / static_cast<double>(elapsed));
  }
  t.samples[t.frameCount % kFrameFactorRing] = t.nominalRate / rate;
  ++t.frameCount;
  // Until the ring is full only the samples written since the last reset count; older slots hold
  // stale values.
  const int n = t.frameCount < kFrameFactorRing ? t.frameCount : kFrameFactorRing;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    // Walks back from the newest sample. The index cannot go negative, since i stays below n and n
    // is at most frameCount.
    sum += t.samples[(t.frameCount - 1 - i) % kFrameFactorRing];
  }
  t.fFI = sum / static_cast<float>(n);
  t.frameRate = t.nominalRate / t.fFI;
  ApplicationClock* clock = g_RenderApp.clock;
  if (clock != nullptr && !clock->paused) {
    // The clock gets the raw difference, not the averaged one, so smoothing does not make it
    // drift. A paused clock skips the time altogether, because lastCounter still moves on below.
    ApplicationClockAdvance(*clock, counter - t.lastCounter, t.frequency);
  }
  t.lastCounter = counter;
}

int64_t ApplicationClockMilliseconds(const ApplicationClock& clock, int64_t frequency) {
  if (frequency <= 0) {
    return 0;
  }
  // The accumulated value counts thousands of counter ticks, hence the factor of 1000 for that and
  // another for milliseconds. At 1000000000 ticks per second, an accumulated 500000 gives 500 ms.
  return static_cast<int64_t>(clock.accumulated) * 1000000 / frequency;
}

void ApplicationClockAdvance(ApplicationClock& clock, int64_t elapsed, int64_t frequency) {
  // A counter that ran backward or an unset frequency leaves the clock as it was, so it never goes
  // back through this path.
  if (elapsed < 0 || frequency <= 0) {
    return;
  }
  clock.accumulated += static_cast<uint32_t>(elapsed / 1000);
  // Recomputed from the whole accumulated time rather than added up, so rounding does not build up
  // in ticks. At 1000000000 ticks per second and a tickRate of 60, an accumulated 1000000 is one
  // second and gives 60.
  clock.ticks =
      static_cast<int>(static_cast<int64_t>(clock.accumulated) * clock.tickRate * 1000 / frequency);
}

// Returns 0 without an application clock. While the clock is paused the value stands still, and so
// does the fade of the screen message.
int64_t FrameClockMilliseconds() {
  const ApplicationClock* clock = g_RenderApp.clock;
  return clock != nullptr ? ApplicationClockMilliseconds(*clock, g_FrameTiming.frequency) : 0;
}

// ---------------------------------------------------------------------------------------------
// Frame cycle

void SetScreenFrame(float cx, float cy, float width, float height, float aspect) {
  // The frame has y down: centre 640, 360 and size 1280 by 720 give left 0, top 0, right 1280,
  // bottom 720 and a negHalfHeight of -360.
  ScreenFrame& f = g_ScreenFrame;
  f.centreX = cx;
  f.centreY = cy;
  f.halfWidth = width * 0.5f;
  f.negHalfHeight = -height * 0.5f;
  f.left = cx - width * 0.5f;
  f.right = f.left + width;
  f.top = cy - height * 0.5f;
  f.bottom = f.top + height;
  f.aspect = aspect;
}

void SetScreenFrameToWindow() {
  SetScreenFrame(WindowWidth() * 0.5f, WindowHeight() * 0.5f, WindowWidth(), WindowHeight(),
                 g_RenderApp.aspect);
}

// Puts the counters, the client arrays and the texture units into a known state for a new frame.
// Bit 0 of flags keeps the colour and depth buffers as they are instead of clearing them. The
// statistics pages read these counters, so they show the work done since this call.
void BeginFrame(int flags) {
  EndQuadRun();
  tagDEVICESTATE& s = g_DeviceState;
  SetScreenFrameToWindow();
  s.worldChanges = s.viewChanges = s.projChanges = s.batches = s.reusedBatches = s.drawSubsetCalls =
      0;
  s.triangles = s.textureChanges = s.materialChanges = s.stateChanges = s.reservedCounter = 0;
  s.featureCounter = s.frameTextureUpdates = s.textureBytes = 0;
  s.shadowPass = 0;
  s.shadowMapRendered = 0;
  SetClientArrays(CLIENT_POSITION | CLIENT_NORMAL | CLIENT_TEXCOORD0, 1);
  BindTexture(3, nullptr);
  // Runs downward so that unit 0 is the active one at the end, as the cached activeUnit states
  // after the loop.
  for (int unit = kDeviceTextureUnits - 1; unit >= 0; --unit) {
    g_GL.glActiveTexture(GL_TEXTURE0 + unit);
    if (unit > 0) {
      s.unitEnabled[unit] = 0;
      g_GL.glDisable(GL_TEXTURE_2D);
    } else {
      s.unitEnabled[unit] = 1;
      g_GL.glEnable(GL_TEXTURE_2D);
    }
  }
  s.activeUnit = 0;
  if ((flags & 1) == 0) {
    const float* c = g_DeviceFog.clearColour;
    g_GL.glClearColor(c[0], c[1], c[2], c[3]);
    g_GL.glClearDepth(1.0);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

// Called after the scene and before PresentFrame. The hook runs first, with the state the scene
// left; viewport, scissor and blending are set for the whole window only after it.
void DrawScreenOverlays() {
  EndQuadRun();
  if (g_OverlayHook) {
    g_OverlayHook();
  }
  const int w = g_RenderApp.windowWidth, h = g_RenderApp.windowHeight;
  SetViewport(0, 0, w, h);
  SetScissor(0, 0, w, h);
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 0);
  g_GL.glDisable(GL_CULL_FACE);
  g_GL.glEnable(GL_BLEND);
  g_GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Held off across everything below: the brackets inside DrawDebugInfo find lighting off already
  // and so do not turn it on again at their ends.
  const bool lit = LightingOff();
  DrawDebugInfo();
  if (RenderShell().DebugMenuActive()) {
    EndQuadRun();
    RenderShell().DrawDebugMenu(0.7f, g_ScreenFrame.left + 48.0f, g_ScreenFrame.bottom - 144.0f,
                                0.1f, 255, 1);
  }
  // Culling and blending were changed directly in GL, so the cached values are applied again for
  // the next user.
  ApplyFaceCulling(g_DeviceState.faceCulling);
  ApplyCachedBlend();
  LightingBack(lit);
}

namespace {
GLsync g_frameFence = nullptr;  // set after the last present
constexpr GLuint64 kFrameFenceTimeoutNs = 1000000000;

// Waits for the fence of the previous present and then sets a new one behind the current present.
// The fence made after frame 5 is waited for after frame 6, so the processor stays about one frame
// ahead of the GPU instead of queueing several.
void WaitForPreviousFrame() {
  if (!g_DeviceDetection.frameFences) {
    return;
  }
  if (g_frameFence != nullptr) {
    // The flush bit makes sure the fence has been submitted, since an unsubmitted one might never
    // signal. The timeout of one second keeps a stalled GPU from blocking the program for good;
    // the result is ignored and the frame goes on.
    g_GL.glClientWaitSync(g_frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameFenceTimeoutNs);
    g_GL.glDeleteSync(g_frameFence);
  }
  g_frameFence = g_GL.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}
}  // namespace

// Needs the GL context that made the fence to be current. The entry point is tested because it may
// not have been loaded, and the null pointer afterwards lets the next present start without a
// wait.
void ReleaseFrameFence() {
  if (g_frameFence != nullptr && g_GL.glDeleteSync != nullptr) {
    g_GL.glDeleteSync(g_frameFence);
  }
  g_frameFence = nullptr;
}

// Ends the frame: swap, fence wait, timing, then the animation phases. The timing has to come
// before the phases, which advance by the new fFI.
int PresentFrame() {
  EndQuadRun();
  FrameTiming& t = g_FrameTiming;
  const int64_t before = ReadFrameCounter();
  OsGLSwapBuffers();
  WaitForPreviousFrame();
  const int64_t after = ReadFrameCounter();
  if (t.frequency > 0) {
    // The interval covers the fence wait as well as the swap, so time spent waiting on the GPU is
    // counted here too.
    t.swapMicros += (after - before) * 1000000 / t.frequency;
  }
  UpdateFrameTiming();
  ++g_RenderApp.frameCounter;
  float* phases = g_ShadingParams.ctrlData;
  // Both phases stay from 0 up to 1, as subtracting the floor drops whole turns. At an fFI of 1
  // the first goes round in 240 frames and the second in 400; a longer frame moves them further,
  // so their speed does not depend on the frame rate.
  phases[0] = phases[0] + t.fFI * (1.0f / 240.0f);
  phases[0] -= std::floor(phases[0]);
  phases[1] = phases[1] + t.fFI * 0.0025f;
  phases[1] -= std::floor(phases[1]);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// 2D drawing

int Begin2DDrawing() {
  // The state to restore is kept in single globals, so every bracket needs its End2DDrawing before
  // the next begins. The client arrays are left off: DrawTexturedQuad2D enables what it needs,
  // while DrawQuad2D relies on its caller.
  EndQuadRun();
  tagDEVICESTATE& s = g_DeviceState;
  ShaderLibrary().UnbindPrograms();
  // These calls go past the cache, so the mask and unit fields must be brought into line below;
  // otherwise SetClientArrays could take an array for enabled that GL has off.
  g_GL.glDisableClientState(GL_VERTEX_ARRAY);
  g_GL.glDisableClientState(GL_NORMAL_ARRAY);
  g_GL.glDisableClientState(GL_COLOR_ARRAY);
  g_GL.glActiveTexture(GL_TEXTURE1);
  g_GL.glDisable(GL_TEXTURE_2D);
  g_GL.glClientActiveTexture(GL_TEXTURE1);
  g_GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  g_GL.glActiveTexture(GL_TEXTURE0);
  g_GL.glEnable(GL_TEXTURE_2D);
  g_GL.glClientActiveTexture(GL_TEXTURE0);
  g_GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // The cache follows what was switched off above.
  s.clientMask &=
      ~(CLIENT_POSITION | CLIENT_NORMAL | CLIENT_COLOUR | CLIENT_TEXCOORD0 | CLIENT_TEXCOORD1);
  s.unitEnabled[1] = 0;
  s.unitEnabled[0] = 1;
  s.activeUnit = 0;
  g_GL.glDisable(GL_CULL_FACE);
  g_GL.glEnable(GL_BLEND);
  g_GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g_2dUnlit = LightingOff();
  // Quads and text must be filled even while the scene is drawn in lines; End2DDrawing sets the
  // line mode again.
  if (s.wireframe) {
    g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  g_savedTexturing = s.texturing;
  s.texturing = 1;
  for (int unit = 0; unit < 3; ++unit) {
    BindTexture(unit, nullptr);
  }
  for (tagITEXINFO*& bound : s.boundTexture) {
    bound = nullptr;
  }
  // Set last, because EndQuadRun clears it and anything above may have gone through there.
  g_2dFresh = true;
  return 0;
}

void End2DDrawing() {
  // Comes first so that a held run undoes its depth mode and lighting before the bracket restores
  // its own state.
  EndQuadRun();
  tagDEVICESTATE& s = g_DeviceState;
  s.texturing = g_savedTexturing;
  if (s.wireframe) {
    g_GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  ApplyFaceCulling(s.faceCulling);
  ApplyCachedBlend();
  LightingBack(g_2dUnlit);
  g_2dUnlit = false;
  ShaderLibrary().RebindPrograms();
}

// Unlike DrawTexturedQuad2D, this sets no matrices, depth mode, texture or array enables; they
// must be in place already. It passes the colour as four floats from 0 to 1 per vertex.
void DrawQuad2D(float x, float y, float z, float w, float h, float u0, float v0, float u1, float v1,
                uint32_t colour) {
  EndQuadRun();
  QuadVertex q[4];
  QuadStrip(q, x, y, z, w, h, u0, v0, u1, v1, colour, WindowHeight());
  float colours[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) {
      colours[i][c] = static_cast<float>(q[i].rgba[c]) / 255.0f;
    }
  }
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  const GLsizei stride = sizeof(QuadVertex);
  g_GL.glVertexPointer(3, GL_FLOAT, stride, &q[0].x);
  // The colours lie in an array of their own, packed without gaps, so their stride is 0 while the
  // others step over whole QuadVertex records.
  g_GL.glColorPointer(4, GL_FLOAT, 0, colours);
  g_GL.glTexCoordPointer(2, GL_FLOAT, stride, &q[0].u);
  g_GL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++g_DeviceState.batches;
  g_DeviceState.triangles += 2;
}

void DrawTexturedQuad2D(float x, float y, float z, float w, float h, float u0, float v0, float u1,
                        float v1, uint32_t colour, int depthMode) {
  // A run is tied to one depth mode, so a different one ends it and starts another. The caller
  // binds the texture on unit 0 before each quad.
  if (!g_quadRun.held || g_quadRun.depthMode != depthMode) {
    if (g_quadRun.held) {
      EndQuadRun();
    }
    BeginQuadRun(depthMode);
  }
  // The same four vertices are overwritten for each quad. That works because GL reads client
  // memory during the draw call, and the pointers set by BeginQuadRun still name this array.
  QuadStrip(g_quadVertices, x, y, z, w, h, u0, v0, u1, v1, colour, WindowHeight());
  g_GL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++g_DeviceState.batches;
  g_DeviceState.triangles += 2;
}

void EndQuadRun() {
  // Cleared even when no run is held: the caller is about to change GL state, so the next run must
  // do the full setup.
  g_2dFresh = false;
  QuadRun& r = g_quadRun;
  if (!r.held) {
    return;
  }
  // Dropped before the restoring calls, so an EndQuadRun reached from one of them returns at once.
  r.held = false;
  const tagDEVICESTATE& s = g_DeviceState;
  // Mirrors the conditions of BeginQuadRun: only what the run switched off is switched on again.
  // The cached depth fields must therefore not change while a run is held.
  if (r.depthMode == 0 && s.depthTest) {
    g_GL.glEnable(GL_DEPTH_TEST);
  } else if (r.depthMode == 1 && s.depthWrite) {
    g_GL.glDepthMask(GL_TRUE);
  }
  ApplyFaceCulling(s.faceCulling);
  LightingBack(r.unlit);
}

void DrawText2D(float x, float y, float depth, uint32_t colour, const char* format, ...) {
  // Text beyond 2047 characters is cut off.
  char text[2048];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof(text), format, args);
  va_end(args);
  DrawTextRaw(x, y, depth, colour, text);
}

// The point needs three floats: x, y down from the top of the window, and depth.
void DrawTextAtPoint(const float* point, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof(text), format, args);
  va_end(args);
  DrawTextRaw(point[0], point[1], point[2], kWhite, text);
}

void GetTextExtent(const char* text, float* width, float* height) {
  // A null text measures 0 by 0, and either output pointer may be null.
  float w = 0.0f, h = 0.0f;
  if (text != nullptr) {
    FontManager().TextExtent(text, &w, &h);
  }
  if (width) {
    *width = w;
  }
  if (height) {
    *height = h;
  }
}

void WrapText2D(char* text, float width) {
  if (text != nullptr) {
    FontManager().WrapText(text, width);
  }
}

void DrawBackground() {
  tagITEXINFO* image = g_DefaultTextures.background;
  if (!g_DeviceState.bkgd || image == nullptr) {
    return;
  }
  Begin2DDrawing();
  g_GL.glEnable(GL_BLEND);
  g_GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  BindTexture(0, image);
  // Mode 0 turns the depth test off, and GL then writes no depth either, so whatever is drawn
  // later is not hidden by the background.
  DrawTexturedQuad2D(0.0f, 0.0f, 0.999995f, WindowWidth(), WindowHeight(), 0.0f, 0.0f, 1.0f, 1.0f,
                     kWhite, 0);
  End2DDrawing();
}

// ---------------------------------------------------------------------------------------------
// Debug display

void FormatProfileText(char* buffer, int size) {
  // Stands in when no profile is attached, so the text keeps its full layout.
  ProfileCounters zero;
  const ProfileCounters& p = g_RenderApp.profile != nullptr ? *g_RenderApp.profile : zero;
  auto pct = [](const ProfileCounter& c) {
    // The share of a 60 Hz frame: 8333 microseconds print as 50.0%, and more than one frame's
    // worth goes above 100%.
    return static_cast<double>(c.micros) * 100.0 / kProfileFrameMicros;
  };
  std::snprintf(
      buffer, static_cast<size_t>(size),
      "main: %lld (%.1f%%)\napprun: %lld (%.1f%%)\napprender: %lld (%.1f%%)\nflip: %lld (%.1f%%)\n"
      "misc: %lld (%.1f%%), %d\nmisc2: %lld (%.1f%%), %d\nmisc3: %lld (%.1f%%), %d\n"
      "misc4: %lld (%.1f%%), %d",
      static_cast<long long>(p.main.micros), pct(p.main), static_cast<long long>(p.apprun.micros),
      pct(p.apprun), static_cast<long long>(p.apprender.micros), pct(p.apprender),
      static_cast<long long>(p.flip.micros), pct(p.flip), static_cast<long long>(p.misc.micros),
      pct(p.misc), p.misc.calls, static_cast<long long>(p.misc2.micros), pct(p.misc2),
      p.misc2.calls, static_cast<long long>(p.misc3.micros), pct(p.misc3), p.misc3.calls,
      static_cast<long long>(p.misc4.micros), pct(p.misc4), p.misc4.calls);
}

// Pages 1 and 2 have their own layouts, and every other value gets the controller page. Output
// longer than size is cut.
void FormatStatisticsText(int showInfo, char* buffer, int size) {
  const tagDEVICESTATE& s = g_DeviceState;
  const FrameTiming& t = g_FrameTiming;
  const int allocs = PHeapManager::GetOperationCount();
  // Triangles so far in this frame times the averaged rate: 10000 at 60 frames per second give
  // 600000.
  const int tps = static_cast<int>(static_cast<float>(s.triangles) * t.frameRate);
  const size_t n = static_cast<size_t>(size);
  if (showInfo == 1) {
    // Keeps the triangles per batch from dividing by zero when nothing has been drawn yet.
    const int batches = s.batches == 0 ? 1 : s.batches;
    const uint32_t keys = RenderShell().InputKeyWord();
    const char* state = RenderShell().GameStateText();
    std::snprintf(buffer, n,
                  "fps: %.2f, fFI: %.4f\nallocs: %d\ntris: %d (%d tps)\nbatches: %d (%d "
                  "tpb)\nreusedBatches: %d "
                  "\ndrawSubsetCalls: %d \nmatrices: %d %d %d\nm/s changes: %d/%d\nm/r: %d %d\nt "
                  "changes: %d\n"
                  "t data: %d\nkeys: 0x%08x\n%s\n\n%s",
                  t.frameRate, t.fFI, allocs, s.triangles, tps, batches, s.triangles / batches,
                  s.reusedBatches, s.drawSubsetCalls, s.worldChanges, s.viewChanges, s.projChanges,
                  s.materialChanges, s.stateChanges, s.featureCounter, s.frameTextureUpdates,
                  s.textureChanges, s.textureBytes, keys, g_profileText,
                  state != nullptr ? state : "");
  } else if (showInfo == 2) {
    // The order follows the five labels in the format text below, so the two have to be changed
    // together.
    static const int kHeaps[5] = {0, 3, 2, 5, 4};
    double first[5] = {}, second[5] = {};
    double total = 0.0;
    for (int i = 0; i < 5; ++i) {
      const PHeapStats stats = PHeapManager::UpdateStats(kHeaps[i], true);
      first[i] = Megabytes(stats.usedBytes);
      second[i] = Megabytes(stats.usedBytes2);
      // Only the first figure of each heap enters the total and its peak.
      total += first[i];
    }
    if (total > g_memoryPeak) {
      g_memoryPeak = total;
    }
    std::snprintf(
        buffer, n,
        "fps: %.2f, fFI: %.4f\nallocs: %d\ntris: %d (%d tps)\nmatrices: %d %d %d\nm/s changes: "
        "%d/%d\n"
        "m/r: %d %d\nt changes: %d\nt data: %d\ngen: %.05f/%.3f\narr: %.05f/%.3f\nphx: %.05f/%.3f\n"
        " rw: %.05f/%.3f\noct: %.05f/%.3f\ntotal/peak: %.04f/%.04f",
        t.frameRate, t.fFI, allocs, s.triangles, tps, s.worldChanges, s.viewChanges, s.projChanges,
        s.materialChanges, s.stateChanges, s.featureCounter, s.frameTextureUpdates,
        s.textureChanges, s.textureBytes, first[0], second[0], first[1], second[1], first[2],
        second[2], first[3], second[3], first[4], second[4], total, g_memoryPeak);
  } else {
    float acc[3] = {0, 0, 0}, gyro = 0;
    int touches = 0;
    float touch[4] = {0, 0, 0, 0};
    RenderShell().ControllerMotion(acc, &gyro);
    RenderShell().TouchState(&touches, touch);
    std::snprintf(
        buffer, n,
        "fps: %.2f, fFI: %.4f\nallocs: %d\n sixaxis acc: %.4f %.4f %.4f\nsixaxis gyro: %.4f\n"
        "touch: %d %.2f %.2f %.2f %.2f",
        t.frameRate, t.fFI, allocs, acc[0], acc[1], acc[2], gyro, touches, touch[0], touch[1],
        touch[2], touch[3]);
  }
}

const DebugInfoPanelRect& DebugInfoPanel() { return g_debugInfoPanel; }

// Draws the statistics panel, the debug text and the texture viewer, each in a 2D bracket.
void DrawDebugInfo() {
  // Emptied first, so DebugInfoPanel reports a rectangle of size 0 when no panel is drawn.
  g_debugInfoPanel = {};
  const int showInfo = g_RenderApp.showInfo;
  const int viewer = g_RenderApp.textureViewer;
  if (showInfo == 0 && viewer == 0) {
    return;
  }

  const ApplicationClock* clock = g_RenderApp.clock;
  // tickRate ticks make one second of application time, so the figures change about once a second
  // and stay readable. Without a clock the text is rebuilt on each call.
  if (!g_profileBuilt || clock == nullptr || clock->ticks - g_profileTicks >= clock->tickRate) {
    FormatProfileText(g_profileText, sizeof(g_profileText));
    g_profileTicks = clock != nullptr ? clock->ticks : 0;
    g_profileBuilt = true;
  }

  char text[2048];
  text[0] = '\0';
  if (showInfo >= 1 && showInfo <= 3) {
    FormatStatisticsText(showInfo, text, sizeof(text));
  }
  Begin2DDrawing();
  if (showInfo != 0) {
    // At least its usual size, and large enough for the whole text (drawn 10 pixels inside).
    float width = 0.0f, height = 0.0f;
    GetTextExtent(text, &width, &height);
    g_debugInfoPanel = {30.0f, 30.0f, std::max(272.0f, width + 20.0f),
                        std::max(260.0f, height + 20.0f)};
    const DebugInfoPanelRect& p = g_debugInfoPanel;
    BindTexture(0, g_DefaultTextures.white);
    DrawTexturedQuad2D(p.x, p.y, 0.1f, p.width, p.height, 0.0f, 0.0f, 1.0f, 1.0f, 0xC0202020u, 0);
  }
  // Closing and reopening the bracket ends the panel's quad run and gives the text freshly set 2D
  // state.
  End2DDrawing();
  Begin2DDrawing();

  if (showInfo >= 1 && showInfo <= 3) {
    RenderShell().DebugText(text);
  }

  if (viewer != 0) {
    // The viewer changes the wrap settings, so they are read here and put back at the end.
    const int wrapS = GetTextureWrapS(), wrapT = GetTextureWrapT();
    SetTextureWrapS(GL_CLAMP_TO_EDGE);
    SetTextureWrapT(GL_CLAMP_TO_EDGE);
    // The setting counts from 1 because 0 means off: a value of 1 shows the texture at index 0.
    // The tests on t below allow for an index without a texture.
    tagITEXINFO* t = GetTextureByIndex(viewer - 1);
    BindTexture(0, t);
    const bool flipped =
        t != nullptr && (IsRenderTarget(t) || (t->key & kTextureKeyRenderTarget) != 0);
    const bool depth = t != nullptr && std::strcmp(t->name, "htexDepth") == 0;
    if (flipped) {
      // With blending on, the alpha stored in a render target would make the picture partly or
      // wholly transparent.
      g_GL.glDisable(GL_BLEND);
    }
    if (depth) {
      // In compare mode a lookup returns the result of a depth comparison; switching it off shows
      // the stored depth. The mode is set back after the quad, while the texture is still bound.
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    float x, y, w, h;
    if (showInfo == 3) {
      x = 0.0f;
      y = 0.0f;
      w = WindowWidth();
      h = WindowHeight();
    } else {
      // A preview 256 high, 8 pixels from the lower right corner: with an aspect of 1.5 in a 1200
      // by 800 window it is 384 wide at x 808, y 536. Page 3 fills the window instead.
      h = 256.0f;
      w = 256.0f * g_ScreenFrame.aspect;
      x = WindowWidth() - 8.0f - w;
      y = WindowHeight() - 8.0f - h;
    }
    if (flipped) {
      // Rendered images start at the bottom row, so v runs from 1 at the top to 0 at the bottom to
      // show them upright.
      DrawTexturedQuad2D(x, y, 0.1f, w, h, 0.0f, 1.0f, 1.0f, 0.0f, kWhite, 0);
    } else {
      DrawTexturedQuad2D(x, y, 0.1f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, 0);
    }
    if (depth) {
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
      // The calls above went straight to GL, so the texture's own record is updated to match.
      t->wrapS = GL_CLAMP_TO_BORDER;
      t->wrapT = GL_CLAMP_TO_BORDER;
      SetTextureBorderColor(0.0f, 0.0f, 0.0f, 1.0f);
      g_GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    }
    g_GL.glEnable(GL_BLEND);
    SetTextureWrapS(wrapS);
    SetTextureWrapT(wrapT);
  }
  End2DDrawing();
}

// ---------------------------------------------------------------------------------------------
// On-screen message

void ShowScreenMessage(const char* format, ...) {
  // A new message replaces the one on screen and starts its fade from the beginning.
  ScreenMessage& m = g_ScreenMessage;
  va_list args;
  va_start(args, format);
  VFormat(m.text, sizeof(m.text), format, args);
  va_end(args);
  m.visible = 1;
  m.blinkCount = 0;
  m.periodStart = FrameClockMilliseconds();
}

void DrawScreenMessage() {
  ScreenMessage& m = g_ScreenMessage;
  if (!m.visible) {
    return;
  }
  // One copy is kept to restore and the other is edited, so fields not named below keep their
  // current values while the text is drawn.
  tagDEVICESTATE saved, drawing;
  GetDeviceState(&saved);
  GetDeviceState(&drawing);
  drawing.blendMode = 2;
  drawing.depthTest = 0;
  drawing.depthWrite = 0;
  drawing.wireframe = 0;
  drawing.texturing = 1;
  SetDeviceState(&drawing);
  const int64_t now = FrameClockMilliseconds();
  int64_t e = now - m.periodStart;
  // Time runs in periods of 256 ms: the text fades in during the first, stays opaque for two,
  // fades out in the fourth and then disappears. A call moves on by one period at most, so long
  // frames stretch the message instead of skipping parts.
  if (e >= 256) {
    ++m.blinkCount;
    m.periodStart = now;
    e = 0;
  }
  if (m.blinkCount > 3) {
    m.visible = 0;
    // This early way out must restore the state too.
    SetDeviceState(&saved);
    return;
  }
  int alpha = 255;
  // Since e is below 256 here, it serves directly as alpha: 100 ms into the first period gives
  // 100, and 100 ms into the last gives 155.
  if (m.blinkCount == 0) {
    alpha = static_cast<int>(e);
  }
  if (m.blinkCount == 3) {
    alpha = 255 - static_cast<int>(e);
  }
  const uint32_t colour = 0x00FFFFFFu | static_cast<uint32_t>(alpha & 0xFF) << 24;
  float w = 0.0f, h = 0.0f;
  GetTextExtent(m.text, &w, &h);
  // Centred for a frame that begins at x 0: a right edge of 1280 and a text 200 wide give x 540.
  DrawTextRaw((g_ScreenFrame.right - w) * 0.5f, g_ScreenFrame.bottom - h, 0.0f, colour, m.text);
  SetDeviceState(&saved);
}

// Until this is called both hooks are null and DrawScreenOverlays draws no message.
void SetScreenMessageHooks() {
  g_ScreenMessageHook = &ShowScreenMessage;
  g_OverlayHook = &DrawScreenMessage;
}

// ---------------------------------------------------------------------------------------------
// Screenshot, clearing and the loading screen

int SaveScreenshot(const char* path, int width, int height) {
  // Reads the whole window, whatever size is asked for; width and height go on to WriteScreenshot.
  // A null path, an empty window or a failed allocation returns 0.
  EndQuadRun();
  const int ww = g_RenderApp.windowWidth, wh = g_RenderApp.windowHeight;
  if (path == nullptr || ww <= 0 || wh <= 0) {
    return 0;
  }
  // The buffer is large, 3686400 bytes for 1280 by 720, so running out of memory is expected here
  // and handled by the null test. The former setting is put back at once, so that other
  // allocations are not affected.
  const bool quiet = PHeapManager::GetQuietFailure();
  PHeapManager::SetQuietFailure(true);
  auto* pixels = static_cast<uint8_t*>(
      PHeapManager::Alloc(static_cast<size_t>(ww) * static_cast<size_t>(wh) * 4, PHEAP_GENERIC));
  PHeapManager::SetQuietFailure(quiet);
  if (pixels == nullptr) {
    return 0;
  }
  // Rows of four-byte pixels are multiples of 4 already, so this alignment adds no padding and the
  // buffer size above is exact.
  g_GL.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  g_GL.glReadPixels(0, 0, ww, wh, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    // The error is not looked at: the directory may exist already, and if it cannot be made the
    // writer meets the failure.
    std::filesystem::create_directories(parent, ec);
  }
  const int result = WriteScreenshot(path, pixels, ww, wh, width, height);
  // Reading and writing take long; starting the timing over keeps that time out of fFI and out of
  // the application clock.
  ResetFrameStatistics();
  PHeapManager::Free(pixels);
  return result;
}

void ClearScreens(int flags) {
  SetFog(0);
  // Two presents, so that both buffers of a double-buffered window are covered. Bit 0 of flags
  // reaches BeginFrame and suppresses the clearing.
  for (int i = 0; i < 2; ++i) {
    BeginFrame(flags);
    FontManager().ResetFontUsage();
    DrawScreenOverlays();
    PresentFrame();
  }
  SetFog(g_DeviceFog.enabled);
}

void ShowLoadingScreen(int flag) {
  LoadLoadingScreen(flag ? "data/res/tex/loadn.tga" : "data/res/tex/loadm.tga");
}

void ShowLoadingScreenImage(const char* image) {
  if (image != nullptr) {
    LoadLoadingScreen(image);
  }
}

// Shows one last frame with a full bar, then gives up the textures. The null pointers let the next
// loading screen load its own.
void HideLoadingScreen() {
  LoadingScreen& ls = g_LoadingScreen;
  ls.progress = 1.0f;
  DrawLoadingScreen();
  if (ls.progressTexture) {
    ReleaseTexture(ls.progressTexture);
  }
  if (ls.image) {
    ReleaseTexture(ls.image);
  }
  ls.progressTexture = nullptr;
  ls.image = nullptr;
}

// Forgets the textures without releasing them, for when they no longer exist; HideLoadingScreen is
// the way to give up live ones.
void ClearLoadingScreenTextures() {
  g_LoadingScreen.progressTexture = nullptr;
  g_LoadingScreen.image = nullptr;
  g_LoadingScreen.progress = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Screen-space sprites

void BeginScreenSprites(float a, float b, float c, float screenHeight) {
  EndQuadRun();
  g_spriteValues[0] = a;
  g_spriteValues[1] = b;
  g_spriteValues[2] = c;
  g_spriteValues[3] = screenHeight;
  // The deep range leaves room for DrawSpriteRotatedY, which swings quads out of the z 0 plane: a
  // sprite 200 wide turned by 90 degrees reaches from -100 to 100.
  Set2DMatrices(-1000.0f, 1000.0f);
  g_GL.glEnable(GL_TEXTURE_2D);
  g_GL.glDisable(GL_CULL_FACE);
  // Depth, culling and lighting stay changed until EndScreenSprites, which puts the cached state
  // back.
  g_GL.glDisable(GL_DEPTH_TEST);
  g_spritesUnlit = LightingOff();
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 1);
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void DrawSprite(tagITEXINFO* texture, float x, float y, float w, float h, float u0, float v0,
                float u1, float v1, uint32_t colour) {
  // Valid only between BeginScreenSprites and EndScreenSprites, which supply the matrices, the
  // arrays and the screen height. Blending is left as the caller set it.
  BindTexture(0, texture);
  QuadVertex q[4];
  QuadStrip(q, x, y, 0.0f, w, h, u0, v0, u1, v1, colour, g_spriteValues[3]);
  DrawStrip(q);
}

void DrawSpriteRotatedY(tagITEXINFO* texture, float x, float y, float w, float h, float u0,
                        float v0, float u1, float v1, uint32_t colour, float angle) {
  EndQuadRun();
  // The centre of the sprite with y up, the point that has to stay fixed while it turns.
  const float cx = x + w * 0.5f;
  const float cy = g_spriteValues[3] - (y + h * 0.5f);
  g_GL.glMatrixMode(GL_MODELVIEW);
  // GL applies these in reverse to a vertex: move the centre to the origin, turn, move back. The
  // angle is in radians and GL wants degrees, so 3.1415927 becomes 180.
  g_GL.glTranslatef(cx, cy, 0.0f);
  g_GL.glRotatef(angle * (360.0f / 6.2831855f), 0.0f, 1.0f, 0.0f);
  g_GL.glTranslatef(-cx, -cy, 0.0f);
  DrawSprite(texture, x, y, w, h, u0, v0, u1, v1, colour);
  // The next sprite expects an identity modelview matrix, so the rotation must not stay behind.
  g_GL.glLoadIdentity();
}

void DrawSpriteRotated(tagITEXINFO* texture, float x, float y, float w, float h, float u0, float v0,
                       float u1, float v1, uint32_t colour, float angle) {
  EndQuadRun();
  const float cx = x + w * 0.5f;
  const float cy = g_spriteValues[3] - (y + h * 0.5f);
  BindTexture(0, texture);
  g_GL.glMatrixMode(GL_MODELVIEW);
  // A vertex is scaled first, then turned, then moved to the centre. Turning before the uneven
  // scale would shear a sprite whose width and height differ.
  g_GL.glTranslatef(cx, cy, 0.0f);
  g_GL.glRotatef(angle * (360.0f / 6.2831855f), 0.0f, 0.0f, 1.0f);
  g_GL.glScalef(w, h, 1.0f);
  // The unit quad from -0.5 to 0.5 (y up).
  QuadVertex q[4];
  QuadStrip(q, -0.5f, -0.5f, 0.0f, 1.0f, 1.0f, u0, v0, u1, v1, colour, 0.0f);
  for (QuadVertex& v : q) {
    v.y = -v.y;
  }
  DrawStrip(q);
  g_GL.glLoadIdentity();
}

void EndScreenSprites() {
  EndQuadRun();
  ApplyFaceCulling(g_DeviceState.faceCulling);
  ApplyCachedDepth();
  LightingBack(g_spritesUnlit);
  g_spritesUnlit = false;
}

// Types 0 and 2 cover the window and type 1 draws bars at the top and bottom, all returning 0.
// Other types draw nothing and return type - 2, so 5 gives 3.
int DrawScreenFade(int type, uint32_t colour) {
  BindTexture(0, g_DefaultTextures.white);
  const float w = WindowWidth(), h = WindowHeight();
  if (type == 0 || type == 2) {
    DrawTexturedQuad2D(0.0f, 0.0f, 0.1f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour, 0);
    return 0;
  }
  if (type == 1) {
    // On a height of 720 each bar is 45 pixels high.
    const float bar = h / 16.0f;
    DrawTexturedQuad2D(0.0f, 0.0f, 0.1f, w, bar, 0.0f, 0.0f, 1.0f, 1.0f, colour, 0);
    DrawTexturedQuad2D(0.0f, h - bar, 0.1f, w, bar, 0.0f, 0.0f, 1.0f, 1.0f, colour, 0);
    return 0;
  }
  return type - 2;
}

void DrawTextureGrid(tagITEXINFO* t0, tagITEXINFO* t1, tagITEXINFO* t2, tagITEXINFO* t3) {
  tagITEXINFO* textures[4] = {t0, t1, t2, t3};
  for (int i = 0; i < 4; ++i) {
    // Two columns and two rows, each row 256 high: the left column is 512 wide and the right one
    // 128, so the fourth texture lands at 512, 256.
    const float x = (i % 2 == 0) ? 0.0f : 512.0f;
    const float y = (i / 2) * 256.0f;
    const float w = (i % 2 == 0) ? 512.0f : 128.0f;
    BindTexture(0, textures[i]);
    DrawTexturedQuad2D(x, y, 0.1f, w, 256.0f, 0.0f, 0.0f, 1.0f, 1.0f, kWhite, 0);
  }
}
