#pragma once

// The user's save folder: documents folder + "Korvanta/" + sub-folder + "/", where the
// sub-folder is the Steam user id text on the PC (empty while Steam does not run) and the
// platform's file-name suffix on other platform targets. Profiles, the options file, custom
// levels and screenshots live in it.

constexpr int kSaveFolderChars = 260;

// What the save folder and the Steam layer read of the settings' platform target; the
// settings install their own source when they exist. Without one the target is the PC.
struct PlatformTargetInfo {
  int target;              // 0 or 1: the PC
  bool nonPcEverSet;       // a platform target other than the PC was ever given
  const char* fileSuffix;  // "_ps3", "_360", "_android", "_ios" or ""
};
void SetPlatformTargetSource(PlatformTargetInfo (*source)());
PlatformTargetInfo GetPlatformTarget();

// The documents folder (created when missing; "." when there is none) + "/Korvanta", without
// a trailing separator.
void BuildProductFolderPath(char* buffer);
// Writes the save folder into buffer (at least kSaveFolderChars), creating missing folders.
// A path that would not fit is built under "." instead (logged).
void BuildSaveFolderPath(char* buffer);

// The application's save folder, built at start-up and again once Steam runs; empty before.
extern char g_SaveFolderPath[kSaveFolderChars];
