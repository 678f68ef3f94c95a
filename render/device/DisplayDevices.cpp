/*
 * Keeps a list of the desktop's display devices with their modes, and fits the user's display
 * settings to it. The list is filled on first use by EnumerateDisplays and stays until
 * ResetDisplayDevices; the functions that work by index or on settings call it themselves.
 * SelectDisplayMode turns a wanted size into the nearest listed mode, and both
 * ApplyDisplaySettings and RunDisplayDialog start from it and store their result in
 * g_DisplaySettings. System calls go through an SDisplaySource, which SetDisplaySource can
 * replace.
 */
#include "render/device/DisplayDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "render/device/CDisplayDialog.h"
#include "render/device/RenderShell.h"

namespace {
class CDisplayDeviceList : public CLL<tagDD> {
 public:
  // The primary device (key 0) first, then by enumeration number.
  int Compare(tagDD* a, tagDD* b) override { return b->sortKey - a->sortKey; }
};

CDisplayDeviceList g_devices;
bool g_enumerated = false;
SDisplaySource g_source;

// A replacement source counts only if its enumDevice is set. It must then supply enumSettings too,
// which is called without a null test; changeSettings may be null.
const SDisplaySource& Source() {
  static const SDisplaySource platform = [] {
    SDisplaySource s;
    s.enumDevice = &OsEnumDisplayDevice;
    s.enumSettings = &OsEnumDisplaySettings;
    s.changeSettings = &OsChangeDisplaySettings;
    return s;
  }();
  return g_source.enumDevice != nullptr ? g_source : platform;
}

// If the current mode can't be read, the record keeps its earlier position, size and aspect.
void ReadCurrent(tagDD* d) {
  OsDisplayMode current;
  if (!Source().enumSettings(d->number, kOsCurrentMode, &current)) {
    return;
  }
  d->x = current.x;
  d->y = current.y;
  d->width = current.width;
  d->height = current.height;
  d->aspect = current.height > 0 ? float(current.width) / float(current.height) : 1.0f;
}

tagDM* FindResolution(tagDD* d, int width, int height) {
  for (tagDM* m = d->modes.GetHead(); m != nullptr; m = m->next) {
    if (m->mode.width == width && m->mode.height == height) {
      return m;
    }
  }
  return nullptr;
}

// Keeps one entry per resolution. With 1920x1080 at 60 Hz listed, the same size at 144 Hz replaces
// it, and a later 120 Hz is dropped unless its fixed output is 1. A replacement overwrites the
// entry in place, so the order is that in which sizes were first reported.
void AddMode(tagDD* d, const OsDisplayMode& mode) {
  if (mode.bitsPerPixel < 32) {
    return;
  }
  tagDM* entry = FindResolution(d, mode.width, mode.height);
  if (entry == nullptr) {
    entry = d->modes.New();
    if (entry != nullptr) {
      entry->mode = mode;
    }
    return;
  }
  const bool stretch = mode.hasFixedOutput && mode.fixedOutput == 1;
  if (mode.bitsPerPixel >= entry->mode.bitsPerPixel &&
      (entry->mode.refreshRate < mode.refreshRate || stretch)) {
    entry->mode = mode;
  }
}

// -1 is the first device; an index beyond the last is the last.
int ClampDevice(int index) {
  // Callers rule out an empty list first: with a count of 0, index 0 would come out as -1.
  const int count = g_devices.GetCount();
  if (index < 0) {
    return 0;
  }
  return index >= count ? count - 1 : index;
}
}  // namespace

void SetDisplaySource(const SDisplaySource* source) {
  g_source = source != nullptr ? *source : SDisplaySource{};
  // The list belongs to the old source, so it is dropped and the next query enumerates again.
  // Device and mode pointers must be fetched anew.
  ResetDisplayDevices();
}

void ResetDisplayDevices() {
  g_devices.RemoveAll();
  g_enumerated = false;
}

void EnumerateDisplays() {
  if (g_enumerated) {
    return;
  }
  // Set before the loop, so an enumeration that finds nothing is not repeated until a reset.
  g_enumerated = true;
  const SDisplaySource& source = Source();
  for (int number = 0;; ++number) {
    tagDD* d = g_devices.New();
    if (d == nullptr) {
      break;
    }
    // The first number the source refuses ends the enumeration, and the record made for it is
    // taken out again.
    if (!source.enumDevice(number, &d->device)) {
      g_devices.Remove(d);
      break;
    }
    // A detached device is skipped but still uses up its number, so d->number can differ from the
    // position in the list. Calls to the source need d->number.
    if (!d->device.attachedToDesktop) {
      g_devices.Remove(d);
      continue;
    }
    d->number = number;
    // The 1 added keeps a secondary device with number 0 from sharing key 0 with the primary.
    d->sortKey = d->device.primary ? 0 : number + 1;
    ReadCurrent(d);
    OsDisplayMode mode;
    for (int m = 0; source.enumSettings(number, m, &mode); ++m) {
      AddMode(d, mode);
    }
    // Labels are written after all modes are in, because AddMode may still replace an entry's
    // refresh rate.
    for (tagDM* m = d->modes.GetHead(); m != nullptr; m = m->next) {
      std::snprintf(m->label, sizeof m->label, "%dx%d %d-bit %d Hz", m->mode.width, m->mode.height,
                    m->mode.bitsPerPixel, m->mode.refreshRate);
    }
  }
  g_devices.Sort();
  const int count = g_devices.GetCount();
  int i = 1;
  for (tagDD* d = g_devices.GetHead(); d != nullptr; d = d->next, ++i) {
    if (count < 2) {
      std::snprintf(d->label, sizeof d->label, "%.63s", d->device.string);
    } else {
      // The number is cut to four digits so that the label always fits.
      std::snprintf(d->label, sizeof d->label, "%.50s (#%d)", d->device.string, i % 10000);
    }
  }
}

int CountDisplayDevices() {
  EnumerateDisplays();
  const int count = g_devices.GetCount();
  // Reports 1 even for an empty list, so GetDisplayDevice(0) can still return null.
  return count > 0 ? count : 1;
}

tagDD* GetDisplayDevice(int index) {
  EnumerateDisplays();
  // Unlike the functions that take settings, this one does not clamp: an index outside the list
  // gives null.
  if (index < 0) {
    return nullptr;
  }
  tagDD* d = g_devices.GetHead();
  for (; d != nullptr && index > 0; --index) {
    d = d->next;
  }
  return d;
}

tagDM* GetDisplayMode(const tagDD* device, int index) {
  if (device == nullptr || index < 0) {
    return nullptr;
  }
  tagDM* m = device->modes.GetHead();
  for (; m != nullptr && index > 0; --index) {
    m = m->next;
  }
  return m;
}

int CountDisplayModes(const tagDD* device) {
  return device != nullptr ? device->modes.GetCount() : 0;
}

void ListDisplayDevices(const DisplaySettings* settings, DisplayListCallback callback,
                        void* context) {
  EnumerateDisplays();
  const int count = g_devices.GetCount();
  for (int i = 0; i < count; ++i) {
    char text[16];
    // The text counts from 1 while settings->device counts from 0.
    std::snprintf(text, sizeof text, "%d", i + 1);
    callback(text, i == settings->device, context);
  }
}

void ListDisplayModes(DisplaySettings* settings, DisplayListCallback callback, void* context) {
  EnumerateDisplays();
  const int count = g_devices.GetCount();
  if (count == 0) {
    return;
  }
  // An index that is too large is corrected in the caller's settings; a negative one is left
  // there, though the first device's modes are listed.
  if (settings->device >= count) {
    settings->device = count - 1;
  }
  int i = 0;
  for (tagDM* m = GetDisplayDevice(ClampDevice(settings->device))->modes.GetHead(); m != nullptr;
       m = m->next, ++i) {
    callback(m->label, i == settings->mode, context);
  }
}

void SelectDisplayMode(DisplaySettings* settings) {
  EnumerateDisplays();
  if (g_devices.GetCount() == 0) {
    return;
  }
  settings->device = ClampDevice(settings->device);
  const tagDD* d = GetDisplayDevice(settings->device);
  settings->mode = 0;
  int best = -1;
  int index = 0;
  for (const tagDM* m = d->modes.GetHead(); m != nullptr; m = m->next, ++index) {
    const int distance =
        std::abs(m->mode.width - settings->width) + std::abs(m->mode.height - settings->height);
    // For a wanted 1900x1000, 1920x1080 is 20 + 80 = 100 away and 1680x1050 is 220 + 50 = 270, so
    // the first wins. On a tie the earlier mode stays.
    if (best < 0 || distance < best) {
      best = distance;
      settings->mode = index;
    }
  }
  // Overwrites the wanted size with the mode's. A device without modes leaves the size as it was
  // and the mode index at 0.
  if (const tagDM* chosen = GetDisplayMode(d, settings->mode)) {
    settings->width = chosen->mode.width;
    settings->height = chosen->mode.height;
    settings->bitsPerPixel = chosen->mode.bitsPerPixel;
    settings->refreshRate = chosen->mode.refreshRate;
  }
  // This is the aspect of the mode the device is in now, not of the one just chosen.
  settings->aspect = d->aspect;
}

void GetDisplayRect(int device, int* x, int* y, int* width, int* height) {
  EnumerateDisplays();
  const tagDD* d = g_devices.GetCount() > 0 ? GetDisplayDevice(ClampDevice(device)) : nullptr;
  *x = d ? d->x : 0;
  *y = d ? d->y : 0;
  *width = d ? d->width : 0;
  *height = d ? d->height : 0;
}

void ChangeDisplayMode(tagDD* device, const tagDM* mode) {
  if (device == nullptr || mode == nullptr) {
    return;
  }
  // A refused change is not reported: the settings keep the chosen values.
  const SDisplaySource& source = Source();
  if (source.changeSettings != nullptr) {
    source.changeSettings(device->number, mode->mode);
  }
  // Reads back what the device really shows, so after a refused change the aspect still fits the
  // picture.
  ReadCurrent(device);
  g_RenderApp.aspect = device->aspect;
}

int ApplyDisplaySettings(DisplaySettings* settings) {
  // Saved here because SelectDisplayMode replaces both with the size of a listed mode.
  const int wantedWidth = settings->width, wantedHeight = settings->height;
  SelectDisplayMode(settings);
  tagDD* d = g_devices.GetCount() > 0 ? GetDisplayDevice(settings->device) : nullptr;
  if (settings->fullScreen && d != nullptr) {
    ChangeDisplayMode(d, GetDisplayMode(d, settings->mode));
    // The mode switch may have altered the device's aspect since SelectDisplayMode copied it.
    settings->aspect = d->aspect;
  } else if (d != nullptr && wantedWidth > 0 && wantedHeight > 0) {
    // A window keeps the size the user set, within the screen; only full screen takes a mode.
    settings->width = d->width > 0 ? std::min(wantedWidth, d->width) : wantedWidth;
    // A wanted 2500x900 on a 1920x1080 screen becomes 1920x900: each side is limited on its own. A
    // screen size of 0 means it is not known and sets no limit.
    settings->height = d->height > 0 ? std::min(wantedHeight, d->height) : wantedHeight;
  }
  g_DisplaySettings = *settings;
  return 1;
}

int RunDisplayDialog(DisplaySettings* settings, unsigned switches) {
  SelectDisplayMode(settings);
  g_DisplaySettings = *settings;
  g_DisplaySettings.switches = switches;
  // The dialog is given the global settings, not the caller's, which receive the result only when
  // the presenter returns 1.
  CDisplayDialog dialog(&g_DisplaySettings);
  dialog.OnInit();
  if (GetDisplayDialogPresenter()(dialog) != 1) {
    return 0;
  }
  *settings = g_DisplaySettings;
  return 1;
}

void GetDisplaySettings(DisplaySettings* out) {
  if (out != nullptr) {
    *out = g_DisplaySettings;
  }
}
