#pragma once

// Display devices (monitors) and their modes, over SDL's video displays. Device numbers are
// SDL's display indices; display 0 counts as the primary one.

struct OsDisplayDevice {
  char name[32];     // "\\.\DISPLAY%d" style identifier: "DISPLAY%d" of the number + 1
  char string[128];  // the monitor's name as the system reports it
  bool attachedToDesktop;
  bool primary;
};

struct OsDisplayMode {
  int x = 0;  // desktop position (the current settings only)
  int y = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int refreshRate = 0;
  bool hasFixedOutput = false;  // the mode says how it scales to a fixed-size panel
  int fixedOutput = 0;          // 1 stretch
};

// The device with that number; false past the last one.
bool OsEnumDisplayDevice(int number, OsDisplayDevice* out);
// Mode number of a device (kOsCurrentMode: the current desktop settings with their position);
// false past the last mode.
constexpr int kOsCurrentMode = -1;
bool OsEnumDisplaySettings(int device, int modeNumber, OsDisplayMode* out);
// Switches the application window to the mode on that device in full screen; false when there
// is no window or the system refuses.
bool OsChangeDisplaySettings(int device, const OsDisplayMode& mode);
