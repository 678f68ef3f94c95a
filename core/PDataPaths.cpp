#include "core/PDataPaths.h"

#include <cstring>

namespace {
char g_dataRoot[4096];
}  // namespace

const char* GetDataRootPath() { return g_dataRoot; }

bool SetDataRootPath(const char* path) {
  if (path == nullptr) path = "";
  const size_t n = std::strlen(path);
  if (n >= sizeof g_dataRoot) return false;
  std::memcpy(g_dataRoot, path, n + 1);
  return true;
}
