#pragma once
#include "services/save/IPlatformTarget.h"

// The user's save folder: documents folder + "Korvanta/" + sub-folder + "/", where the
// sub-folder is the Steam user id text on the PC (empty while Steam does not run) and the
// platform's file-name suffix on other platform targets. Profiles, the options file, custom
// levels and screenshots live in it.

constexpr int kSaveFolderChars = 260;

// The documents folder (created when missing; "." when there is none) + "/Korvanta", without
// a trailing separator.
void BuildProductFolderPath(char* buffer);
// Writes the save folder into buffer (at least kSaveFolderChars), creating missing folders.
// A path that would not fit is built under "." instead (logged).
void BuildSaveFolderPath(char* buffer);

// The application's save folder, built at start-up and again once Steam runs; empty before.
extern char g_SaveFolderPath[kSaveFolderChars];
