#pragma once
#include "core/CLL.h"
#include "platform/os/OsDisplay.h"

struct DisplaySettings;

// The display devices attached to the desktop with their usable modes, the choice of the mode
// nearest to a requested size, full-screen mode changes and the "Display Configuration"
// dialog. They work on the shell's display settings record; g_DisplaySettings is the device's
// global copy. Main thread only.

// One resolution of a device: the chosen mode and its label "%dx%d %d-bit %d Hz".
struct tagDM {
  OsDisplayMode mode;
  char label[64];
  tagDM* prev;
  tagDM* next;
};

// One display device: its record, sort key (0 for the primary device, else its number + 1),
// current desktop position and size, aspect ratio, label and mode list.
struct tagDD {
  OsDisplayDevice device;
  int number;
  int sortKey;
  int x, y, width, height;
  float aspect;
  char label[64];
  CLL<tagDM> modes;
  tagDD* prev;
  tagDD* next;
};

// Where the devices and modes come from: the platform's display functions unless a test
// installs its own.
struct SDisplaySource {
  bool (*enumDevice)(int number, OsDisplayDevice* out) = nullptr;
  bool (*enumSettings)(int device, int modeNumber, OsDisplayMode* out) = nullptr;
  bool (*changeSettings)(int device, const OsDisplayMode& mode) = nullptr;
};
// Null restores the platform's. Either way the device list is built again on next use.
void SetDisplaySource(const SDisplaySource* source);
// Forgets the device list.
void ResetDisplayDevices();

// Builds the device list once; later calls do nothing.
void EnumerateDisplays();
// The number of devices, at least 1.
int CountDisplayDevices();
// Devices in sorted order (null past the last) and their modes (null past the last).
tagDD* GetDisplayDevice(int index);
tagDM* GetDisplayMode(const tagDD* device, int index);
int CountDisplayModes(const tagDD* device);

using DisplayListCallback = void (*)(const char* text, int selected, void* context);
// "%d" of i + 1 for each device i, selected when i is the settings' device index.
void ListDisplayDevices(const DisplaySettings* settings, DisplayListCallback callback,
                        void* context);
// The labels of the settings' device's modes (its index clamped to the last device), selected
// when it is the settings' mode index.
void ListDisplayModes(DisplaySettings* settings, DisplayListCallback callback, void* context);
// Clamps the device index and takes the device's mode nearest to the settings' width and
// height (the smallest |dw| + |dh|, the first of equal ones), with its index, size, depth and
// refresh rate; the aspect ratio becomes the device's.
void SelectDisplayMode(DisplaySettings* settings);
// The device's current desktop position and size (-1: device 0; clamped to the last).
void GetDisplayRect(int device, int* x, int* y, int* width, int* height);
// SelectDisplayMode, then in full screen the mode change; the global copy takes the settings.
// Returns 1.
int ApplyDisplaySettings(DisplaySettings* settings);
// Runs the display dialog over the settings; 1 for OK (settings changed), 0 for Cancel
// (settings untouched).
int RunDisplayDialog(DisplaySettings* settings, unsigned switches);
void GetDisplaySettings(DisplaySettings* out);

// Changes the device to a mode in full screen and reads its desktop position and size back;
// the shell's aspect ratio becomes the device's.
void ChangeDisplayMode(tagDD* device, const tagDM* mode);
