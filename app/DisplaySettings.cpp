/*
 * Fills the display record in three steps and writes it back through the same row table, so
 * reading and writing cannot disagree on names or sizes. The registry comes first because it holds
 * the options path. The options file then overrides monitor, full screen and resolution. The range
 * check on the indexes comes last, since both sources can hold numbers that fit no connected
 * display.
 */
#include "app/DisplaySettings.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "app/AppFiles.h"
#include "core/PRegistryKey.h"
#include "engine/PEngineLog.h"
#include "engine/PXMLDocument.h"
#include "render/device/DisplayDevices.h"

namespace {

// Sizes the game accepts from the options file.
constexpr int kMaxViewSize = 16384;

// The registry rows, in their stored order. A fresh table for every read and write: the
// options path is always written with its full 260 bytes.
struct SDisplayTable {
  // Twelve values and a closing row with a null name.
  PRegistryValue rows[13];
};

// Each row gives the name, type, address, byte size and default. The addresses point into s, so s
// must outlive the table.
SDisplayTable MakeTable(DisplaySettings& s) {
  return SDisplayTable{{
      {"AppCfg.bConfigure", OS_REG_DWORD, &s.configure, 4, 0},
      {"AppCfg.bFullScreen", OS_REG_DWORD, &s.fullScreen, 4, 1},
      {"AppCfg.dwMonitor", OS_REG_DWORD, &s.device, 4, 0},
      {"AppCfg.dwMode", OS_REG_DWORD, &s.mode, 4, 0},
      {"AppCfg.dwViewXSize", OS_REG_DWORD, &s.width, 4, 1280},
      {"AppCfg.dwViewYSize", OS_REG_DWORD, &s.height, 4, 720},
      {"AppCfg.dwBPP", OS_REG_DWORD, &s.bitsPerPixel, 4, 32},
      {"AppCfg.dwFrequency", OS_REG_DWORD, &s.refreshRate, 4, 60},
      {"AppCfg.dwAASamples", OS_REG_DWORD, &s.aaSamples, 4, 2},
      {"AppCfg.bWaitVSync", OS_REG_DWORD, &s.verticalSync, 4, 0},
      {"AppCfg.bFriendsLB", OS_REG_DWORD, &s.friendsLeaderboard, 4, 0},
      {"AppCfg.szOptionsPath", OS_REG_SZ, s.optionsPath, int32_t(sizeof s.optionsPath), 0},
      {nullptr, 0, nullptr, 0, 0},
  }};
}

// Null unless the element's first child is text: an empty element gives null, and so does one that
// starts with a comment.
const char* TextOf(const TiXmlElement* element) {
  const TiXmlNode* first = element->FirstChild();
  const TiXmlText* text = first != nullptr ? first->ToText() : nullptr;
  return text != nullptr ? text->Value() : nullptr;
}

bool SizeInRange(int value) { return value > 0 && value <= kMaxViewSize; }

// "%dx%d %d-bit %d Hz": the fields read in order stand; a size outside 1 .. 16384 is refused
// with the fields after it.
void ReadResolution(DisplaySettings& settings, const char* value, const char* path) {
  // Parsing goes to a local copy, so a refused size never reaches the record.
  int fields[4] = {settings.width, settings.height, settings.bitsPerPixel, settings.refreshRate};
  const int read =
      std::sscanf(value, "%dx%d %d-bit %d Hz", &fields[0], &fields[1], &fields[2], &fields[3]);
  int* targets[4] = {&settings.width, &settings.height, &settings.bitsPerPixel,
                     &settings.refreshRate};
  // Only the fields that were read are copied: "1920x1080" gives 2, and bit depth and rate keep
  // their values. Text that does not start with a number gives 0 and changes nothing.
  for (int i = 0; i < read; ++i) {
    if (i < 2 && !SizeInRange(fields[i])) {
      PENGINE_ERROR("%s: Resolution \"%s\": view size out of range", path, value);
      return;
    }
    *targets[i] = fields[i];
  }
}

}  // namespace

DisplaySettings& GetDisplaySettings() { return g_DisplaySettings; }

bool ReadDisplayOptionsFile(DisplaySettings& settings, const char* path) {
  std::string text;
  // An empty file counts as unreadable.
  if (!ReadSmallFile(path, kMaxOptionsFileBytes, text) || text.empty()) {
    return false;
  }
  PXMLDocument document;
  if (!document.Parse(text.data(), int(text.size()), path)) {
    return false;
  }
  const TiXmlElement* root = document.GetRootElement();
  if (root == nullptr) {
    return false;
  }
  for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const char* value = TextOf(child);
    // An element without text leaves its setting alone.
    if (value == nullptr) {
      continue;
    }
    const char* name = child->Value();
    if (strcasecmp(name, "Monitor") == 0) {
      int monitor = 0;
      if (std::sscanf(value, "%d", &monitor) == 1) {
        // The file counts from 1, the record from 0: "2" gives device 1. "0" gives -1, which
        // ClampDisplaySelection later turns into 0.
        settings.device = monitor - 1;
      }
    } else if (strcasecmp(name, "Fullscreen") == 0) {
      // Any text but "on" switches full screen off, "1" and "true" included.
      settings.fullScreen = strcasecmp(value, "on") == 0 ? 1 : 0;
    } else if (strcasecmp(name, "Resolution") == 0) {
      ReadResolution(settings, value, path);
    }
  }
  return true;
}

void ClampDisplaySelection(DisplaySettings& settings) {
  // Negative indexes are corrected before the displays are counted, so this holds even when none
  // is found.
  if (settings.device < 0) {
    settings.device = 0;
  }
  if (settings.mode < 0) {
    settings.mode = 0;
  }
  EnumerateDisplays();
  if (GetDisplayDevice(0) == nullptr) {
    return;
  }
  const int devices = CountDisplayDevices();
  // With two displays, a stored device 5 becomes 1. This must come before the mode check, because
  // the mode count belongs to the chosen device.
  if (settings.device >= devices) {
    settings.device = devices - 1;
  }
  const int modes = CountDisplayModes(GetDisplayDevice(settings.device));
  // A device that lists no modes keeps the stored mode index.
  if (modes > 0 && settings.mode >= modes) {
    settings.mode = modes - 1;
  }
}

void LoadDisplaySettings() {
  DisplaySettings& settings = GetDisplaySettings();
  {
    PRegistryKey key(OsRegRoot::CurrentUser, kDisplaySettingsKey);
    if (key.IsOpen()) {
      SDisplayTable table = MakeTable(settings);
      key.Read(table.rows);
    }
  }
  // A stored path that fills the whole buffer may come without a terminator, and the code below
  // reads it as a C string.
  settings.optionsPath[sizeof settings.optionsPath - 1] = 0;
  if (settings.optionsPath[0] != 0) {
    // The result is not needed: without a usable file the registry's values stand.
    ReadDisplayOptionsFile(settings, settings.optionsPath);
  }
  ClampDisplaySelection(settings);
}

void SaveDisplaySettings() {
  DisplaySettings& settings = GetDisplaySettings();
  PRegistryKey key(OsRegRoot::CurrentUser, kDisplaySettingsKey);
  // Without a key the settings last only for this run.
  if (!key.IsOpen()) {
    return;
  }
  SDisplayTable table = MakeTable(settings);
  key.Write(table.rows);
}
