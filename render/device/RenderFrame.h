#pragma once
#include <cstdint>

struct tagITEXINFO;

// The frame cycle (BeginFrame, the engine's rendering, DrawScreenOverlays, PresentFrame), the
// frame timing with its smoothed 30 Hz frame factor, the debug display, the on-screen
// message, screenshots, the loading screen and the screen-space 2D drawing operations.

struct ScreenFrame {
  float centreX, centreY;
  float halfWidth, negHalfHeight;
  float left, right, top, bottom;
  float aspect;
};
extern ScreenFrame g_ScreenFrame;

constexpr int kFrameFactorRing = 15;

struct FrameTiming {
  float nominalRate = 30.0f;
  float frameRate = 30.0f;
  float fFI = 1.0f;  // elapsed time in units of a 30 Hz frame, smoothed
  float samples[kFrameFactorRing] = {};
  int frameCount = 0;
  int64_t lastCounter = 0;
  int64_t frequency = 1;
  int64_t swapMicros = 0;  // swap time accumulated; the shell takes and clears it
};
extern FrameTiming g_FrameTiming;

// The performance counter the frame timing reads (a monotonic clock by default); null restores
// the default.
using FrameCounterFn = int64_t (*)();
void SetFrameCounterSource(FrameCounterFn read, int64_t frequency);
int64_t ReadFrameCounter();

void BeginFrame(int flags);
void DrawScreenOverlays();
// Swaps the window's buffers, then waits (at most a second) until the frame before this one
// is drawn, so that the renderer never queues more than one frame ahead: a swap that does not
// wait by itself (an offscreen surface) would let frames pile up without end, and every later
// wait (a read-back, the shutdown after a quit request) wait for all of them.
int PresentFrame();
// Drops the fence of the last presented frame (before the context goes).
void ReleaseFrameFence();
void ResetFrameStatistics();
void UpdateFrameTiming();
void SetScreenFrame(float centreX, float centreY, float width, float height, float aspect);
// The whole window with the shell's aspect ratio.
void SetScreenFrameToWindow();

int Begin2DDrawing();
// Consecutive textured quads keep their state in GL between them; this puts back what the
// last quad would have restored (depth, culling, lighting). Every device operation that draws
// or changes those states calls it first; code that reaches GL past the device calls it too.
void EndQuadRun();
void End2DDrawing();
void DrawQuad2D(float x, float y, float z, float width, float height, float u0, float v0, float u1,
                float v1, uint32_t colour);
void DrawTexturedQuad2D(float x, float y, float z, float width, float height, float u0, float v0,
                        float u1, float v1, uint32_t colour, int depthMode);
void DrawText2D(float x, float y, float depth, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DrawTextAtPoint(const float* point, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void GetTextExtent(const char* text, float* width, float* height);
void WrapText2D(char* text, float width);
void DrawBackground();

void DrawDebugInfo();
// The statistics panel of "Show Info" as the last DrawDebugInfo drew it, in view pixels from the
// top left; zero width and height when it drew none.
struct DebugInfoPanelRect {
  float x, y, width, height;
};
const DebugInfoPanelRect& DebugInfoPanel();
// The statistics text of "Show Info" 1, 2 or 3.
void FormatStatisticsText(int showInfo, char* buffer, int size);
// The profile text from the shell's profile counters.
void FormatProfileText(char* buffer, int size);

// The on-screen message: four 256-millisecond periods (fade in, two full, fade out).
struct ScreenMessage {
  char text[1024];
  int visible;
  int blinkCount;
  int64_t periodStart;  // clock milliseconds
};
extern ScreenMessage g_ScreenMessage;

void ShowScreenMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The hooks other subsystems call: the message, and the overlay drawn first in
// DrawScreenOverlays.
using ScreenMessageFn = void (*)(const char* format, ...);
extern ScreenMessageFn g_ScreenMessageHook;
extern void (*g_OverlayHook)();
void SetScreenMessageHooks();
// The overlay hook's drawing of the message.
void DrawScreenMessage();
// Milliseconds of the shell's clock (0 without one).
int64_t FrameClockMilliseconds();

int SaveScreenshot(const char* path, int width, int height);
void ClearScreens(int flags);

struct LoadingScreen {
  tagITEXINFO* progressTexture;
  tagITEXINFO* image;
  float progress;
};
extern LoadingScreen g_LoadingScreen;
void ShowLoadingScreen(int flag);
void ShowLoadingScreenImage(const char* image);
void HideLoadingScreen();
void ClearLoadingScreenTextures();

void BeginScreenSprites(float a, float b, float c, float screenHeight);
void DrawSprite(tagITEXINFO* texture, float x, float y, float width, float height, float u0,
                float v0, float u1, float v1, uint32_t colour);
void DrawSpriteRotatedY(tagITEXINFO* texture, float x, float y, float width, float height, float u0,
                        float v0, float u1, float v1, uint32_t colour, float angle);
void DrawSpriteRotated(tagITEXINFO* texture, float x, float y, float width, float height, float u0,
                       float v0, float u1, float v1, uint32_t colour, float angle);
void EndScreenSprites();
int DrawScreenFade(int type, uint32_t colour);
void DrawTextureGrid(tagITEXINFO* t0, tagITEXINFO* t1, tagITEXINFO* t2, tagITEXINFO* t3);
