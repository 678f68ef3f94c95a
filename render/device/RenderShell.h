#pragma once
#include <cstdint>

// What the render device reads and writes of the application shell: the display record, the
// application's view and rendering values, its clock and profile counters. The shell fills
// these before InitRenderDevice.

// The display record, in its stored order.
struct DisplaySettings {
  int configure;  // show the display configuration dialog first
  int fullScreen;
  int device;  // monitor index, -1 the first
  int mode;    // index into the monitor's mode list
  int width;
  int height;
  int bitsPerPixel;
  int refreshRate;
  float aspect;
  int aaSamples;  // 0, 2, 4 or 8
  int verticalSync;
  uint32_t switches;  // the rendering switch word ("-dipsw"; 0x40000000 limited rendering)
  int friendsLeaderboard;
  char optionsPath[260];
};

extern DisplaySettings g_DisplaySettings;

// The application clock: ticks at tickRate per second of running time, advanced by the
// device's frame timing while not paused.
struct ApplicationClock {
  int ticks = 0;
  uint32_t accumulated = 0;  // elapsed counter units / 1000
  int tickRate = 120;
  uint8_t paused = 0;
  int running = 1;
};

// One profile counter of the shell: microseconds this frame and, for the misc ones, calls.
struct ProfileCounter {
  int64_t micros = 0;
  int calls = 0;
};

struct ProfileCounters {
  ProfileCounter main, apprun, apprender, flip, misc, misc2, misc3, misc4;
};

// The application's values beside the display record.
struct RenderAppSettings {
  int windowWidth = 0;
  int windowHeight = 0;
  int colourDepth = 32;
  int fullScreen = 0;
  float aspect = 1.0f;
  int hdr = 0;      // high dynamic range asked for ("-hdr")
  int samples = 0;  // multisample count of the window
  int anisotropyAvailable = 0;
  int anisotropy = 1;       // "Anisotropy": 34047 or 1
  int anisotropyUnit4 = 1;  // "Anisotropy2"
  int rtFormatMain = 0;
  int rtFormatCamera = 0;
  int rtWidth = 0;       // "-rx"
  int rtHeight = 0;      // "-ry"
  int shadowWidth = 0;   // "-sx"
  int shadowHeight = 0;  // "-sy"
  int frameCounter = 0;
  int showInfo = 0;       // "Show Info" 0-3
  int textureViewer = 0;  // "Texture: %d %s", 0 off
  char dataFolder[260] = "";
  char tempFolder[260] = "";
  char appTitle[128] = "";
  ApplicationClock* clock = nullptr;
  ProfileCounters* profile = nullptr;
};

extern RenderAppSettings g_RenderApp;

// Milliseconds of running time on the clock for a counter of the given frequency.
int64_t ApplicationClockMilliseconds(const ApplicationClock& clock, int64_t frequency);
// Advances a clock that is not paused by elapsed counter units.
void ApplicationClockAdvance(ApplicationClock& clock, int64_t elapsed, int64_t frequency);
