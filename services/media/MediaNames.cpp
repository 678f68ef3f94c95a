/*
 * Turns media names and numbered patterns into paths under one folder, and reads the files whole
 * through the global resource pack. The folder is process-wide state consulted at each call, so
 * changing it affects later lookups only. Resolving and reading share MediaPath, and therefore
 * refuse the same names.
 */
#include "services/media/MediaNames.h"

#include "core/PFileUtils.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/CResourcePack.h"
#include "core/PString.h"

namespace {
std::string g_mediaFolder;

// strchr also matches the terminator of its search string, so a zero character has to be excluded
// explicitly.
bool IsIntegerConversion(char c) { return std::strchr("diuoxX", c) != nullptr && c != '\0'; }
}  // namespace

void SetMediaFolder(const char* folder) { g_mediaFolder = folder != nullptr ? folder : ""; }

const char* GetMediaFolder() { return g_mediaFolder.c_str(); }

// The pattern becomes a printf format, so it is checked in full first. With index 7,
// "track%02d.wma" gives "track07.wma", while "%s" and "%d%d" are refused.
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
    // A pattern that ends inside a conversion arrives here with the terminator and is refused,
    // which keeps the loop's increment from stepping past the end.
    if (!IsIntegerConversion(*p) || ++conversions > 1) {
      return false;
    }
  }
  // The pattern was checked above: one int argument at most.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(out, size, pattern, index);
#pragma GCC diagnostic pop
  // snprintf returns the length it needed, so a result equal to size means the text was cut.
  return n >= 0 && size_t(n) < size;
}

namespace {

// The media file's path under the media folder (ResolveContentPath), a leading media folder
// dropped from the name; false, path empty, when refused.
bool MediaPath(const char* name, PString& path) {
  const size_t folder = g_mediaFolder.size();
  if (folder > 0 && std::strncmp(name, g_mediaFolder.c_str(), folder) == 0) {
    name += folder;
  }
  return ResolveContentPath(g_mediaFolder.c_str(), g_mediaFolder.c_str(), name, true, path);
}

}  // namespace

bool ResolveMediaName(const char* name, char* out, size_t size) {
  if (name == nullptr || out == nullptr || size == 0) {
    return false;
  }
  PString path;
  if (!MediaPath(name, path)) {
    return false;
  }
  // Drops the folder and a separator following it, leaving the relative part of the path.
  size_t skip = g_mediaFolder.size();
  if (skip > 0 && path.c_str()[skip] == '/') {
    ++skip;
  }
  const size_t length = size_t(path.GetLength()) - skip;
  if (length >= size) {
    return false;
  }
  // The extra byte is the terminator, for which the length check left room.
  std::memcpy(out, path.c_str() + skip, length + 1);
  return true;
}

bool ReadMediaFile(const char* name, std::vector<uint8_t>* bytes) {
  CResourcePack* pack = CResourcePack::GetGlobal();
  PString path;
  if (pack == nullptr || name == nullptr || !MediaPath(name, path)) {
    return false;
  }
  tagXF* file = pack->OpenFile(path.c_str());
  if (file == nullptr) {
    return false;
  }
  const int size = pack->GetOpenFileSize(file);
  // An empty file counts as a failure. After a short read the vector keeps its new size although
  // the answer is false.
  bool ok = size > 0;
  if (ok) {
    bytes->resize(size_t(size));
    ok = pack->ReadFile(file, bytes->data(), size) == size;
  }
  pack->CloseFile(file);
  return ok;
}
