#include "services/media/MediaNames.h"

#include "core/PFileUtils.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/CResourcePack.h"

namespace {
std::string g_mediaFolder;

bool IsIntegerConversion(char c) { return std::strchr("diuoxX", c) != nullptr && c != '\0'; }
}  // namespace

void SetMediaFolder(const char* folder) { g_mediaFolder = folder != nullptr ? folder : ""; }

const char* GetMediaFolder() { return g_mediaFolder.c_str(); }

bool FormatMediaPattern(const char* pattern, int index, char* out, size_t size) {
  if (pattern == nullptr || out == nullptr || size == 0) {
    return false;
  }
  int conversions = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      continue;
    }
    ++p;
    if (*p == '%') {
      continue;
    }
    while (*p != '\0' && std::strchr("-+ 0#", *p) != nullptr) {
      ++p;
    }
    while (*p >= '0' && *p <= '9') {
      ++p;
    }
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') {
        ++p;
      }
    }
    if (!IsIntegerConversion(*p) || ++conversions > 1) {
      return false;
    }
  }
  // The pattern was checked above: one int argument at most.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(out, size, pattern, index);
#pragma GCC diagnostic pop
  return n >= 0 && size_t(n) < size;
}

bool ResolveMediaName(const char* name, char* out, size_t size) {
  if (name == nullptr || out == nullptr || size == 0) {
    return false;
  }
  const size_t folder = g_mediaFolder.size();
  if (folder > 0 && std::strncmp(name, g_mediaFolder.c_str(), folder) == 0) {
    name += folder;
  }
  if (!IsRelativePathInside(name)) {
    return false;
  }
  const size_t length = std::strlen(name);
  if (length >= size) {
    return false;
  }
  // Stored names use the platform's backslashes; files are opened with '/'.
  for (size_t i = 0; i <= length; ++i) {
    out[i] = name[i] == '\\' ? '/' : name[i];
  }
  return true;
}

bool ReadMediaFile(const char* name, std::vector<uint8_t>* bytes) {
  char relative[1024];
  CResourcePack* pack = CResourcePack::GetGlobal();
  if (pack == nullptr || !ResolveMediaName(name, relative, sizeof relative)) {
    return false;
  }
  const std::string path = g_mediaFolder + relative;
  tagXF* file = pack->OpenFile(path.c_str());
  if (file == nullptr) {
    return false;
  }
  const int size = pack->GetOpenFileSize(file);
  bool ok = size > 0;
  if (ok) {
    bytes->resize(size_t(size));
    ok = pack->ReadFile(file, bytes->data(), size) == size;
  }
  pack->CloseFile(file);
  return ok;
}
