/*
 * Keeps two process-wide paths in fixed buffers, empty until set.
 */
#include "core/PDataPaths.h"

#include <cstring>

namespace {

constexpr size_t kPathBytes = 4096;
char g_executablePath[kPathBytes];
char g_dataRoot[kPathBytes];

bool Store(char (&folder)[kPathBytes], const char* path) {
  if (path == nullptr) {
    path = "";
  }
  const size_t n = std::strlen(path);
  // 4095 characters fit with the terminator; a longer path leaves the old one in place.
  if (n >= kPathBytes) {
    return false;
  }
  // memmove allows path to point into the same buffer.
  std::memmove(folder, path, n + 1);
  return true;
}

}  // namespace

const char* GetExecutablePath() { return g_executablePath; }
const char* GetDataRootPath() { return g_dataRoot; }

bool SetExecutablePath(const char* path) { return Store(g_executablePath, path); }
bool SetDataRootPath(const char* path) { return Store(g_dataRoot, path); }
