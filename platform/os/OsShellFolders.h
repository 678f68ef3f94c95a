#pragma once
#include <string>

// Per-user folders, each without a trailing separator; empty when it cannot be found.

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string OsGetConfigFolder();

// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache.
std::string OsGetCacheFolder();

// The user's documents folder: what "xdg-user-dir DOCUMENTS" prints when it names a folder other
// than the home folder itself, else $HOME/Documents.
std::string OsGetDocumentsFolder();

// $TMPDIR when it is an absolute path, else "/tmp".
std::string OsGetTempFolder();

// Creates path and its missing parents with owner-only access; true when it is a folder afterwards.
bool OsCreateFolders(const std::string& path);
