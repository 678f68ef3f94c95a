#pragma once
#include "render/device/RenderShell.h"

// The display settings: on which monitor, in which mode and with which options the window is
// made. One process-wide record (the render device's g_DisplaySettings), read before the
// window exists from the registry stand-in (per user: "Software\Tesmaro\Korvanta" under
// HKEY_CURRENT_USER) and the display entries of the game's options file, written back when
// the window object goes.

// The registry key and its values.
constexpr const char* kDisplaySettingsKey = "Software\\Tesmaro\\Korvanta";

// Every stored field from the registry (a missing or unreadable value gives the field's
// default; with no key at all the record stays as it is), then the options file named by the
// options path, then the monitor and mode indexes are brought into range.
void LoadDisplaySettings();
// Writes every stored field to the registry.
void SaveDisplaySettings();
// The record.
DisplaySettings& GetDisplaySettings();

// Applies the options file's display entries ("Monitor", counted from 1, "Fullscreen", "on"
// or not, and "Resolution", "%dx%d %d-bit %d Hz"; element names in any case) to settings.
// False, with nothing changed, when the file cannot be read or does not parse.
constexpr long kMaxOptionsFileBytes = 1024 * 1024;
bool ReadDisplayOptionsFile(DisplaySettings& settings, const char* path);

// Monitor index into 0 .. monitors - 1 and mode index into 0 .. that monitor's modes - 1
// (when the monitors can be counted; else only negative indexes become 0).
void ClampDisplaySelection(DisplaySettings& settings);
