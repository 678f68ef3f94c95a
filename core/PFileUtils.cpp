/*
 * Helpers for path texts, folders, whole-file writes, unique names and file times. Names from
 * content go through ResolveContentPath, which works on the text alone and never asks the disk.
 * WriteWholeFile and CreateDirectoryPath first turn their path into a real one with
 * ResolveLoosePath, then reach the file system.
 */
#include "core/PFileUtils.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/PLoosePath.h"
#include "core/PScratchText.h"
#include "core/PRandom.h"
#include "core/PString.h"
#include "platform/os/OsFiles.h"

namespace {
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601
}  // namespace

void SetWholeFileBeforeRenameHook(void (*hook)(const char* temporaryPath)) {
  OsSetWholeFileBeforeRenameHook(hook);
}

bool IsPlainFileName(const char* name) { return OsIsPlainFileName(name); }

// The ".." test matches anywhere in the name, so "a..b" is refused as well as a parent step.
bool IsPlainBaseName(const char* name) {
  return IsPlainFileName(name) && std::strchr(name, ':') == nullptr &&
         std::strstr(name, "..") == nullptr;
}

// Copies the bound into out, then appends the folder's remaining parts and the name's parts one at
// a time, so ".." can be resolved by shortening what is already written.
int ResolveContentPath(const char* root, const char* folder, const char* name, bool trusted,
                       char* out, size_t size) {
  if (size > 0) {
    out[0] = '\0';
  }
  if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\' ||
      std::strchr(name, ':') != nullptr || (!trusted && !IsPlainBaseName(name))) {
    return -1;
  }
  const char* base = folder != nullptr ? folder : "";
  const size_t rootLength = root != nullptr ? std::strlen(root) : 0;
  const size_t baseLength = std::strlen(base);
  const size_t nameLength = std::strlen(name);
  // The path takes at most the folder, the name, a separator after each and the terminator.
  if (size < baseLength + nameLength + 3 || baseLength + nameLength + 3 > size_t(INT_MAX)) {
    // Checking the size here lets the loops below write without testing it again; the INT_MAX
    // limit is there because lengths are kept as int.
    return -2;
  }
  // The bound is the root when the folder lies under it, else the whole folder; built in
  // place, with the parts below it after it.
  const char* tail = "";
  int boundLength = int(baseLength);
  // With root "/d/Data/" and folder "/d/Data/Levels/", the bound is "/d/Data/" and the tail is
  // "Levels/", so a name may step out of Levels but not out of Data.
  if (rootLength > 0 && std::strncmp(base, root, rootLength) == 0) {
    boundLength = int(rootLength);
    tail = base + rootLength;
  }
  std::memcpy(out, base, size_t(boundLength));
  int length = boundLength;
  // The bound counts its separator, so length == boundLength means that no part stands after it.
  // An empty bound gets no separator, which keeps the path relative.
  if (boundLength > 0 && base[boundLength - 1] != '/' && base[boundLength - 1] != '\\') {
    out[length++] = '/';
    ++boundLength;
  }
  // The parts below the bound, of the folder's rest and then of the name; ".." takes back
  // the part before it and may not climb above the bound.
  for (const char* text : {tail, name}) {
    const char* p = text;
    while (*p != '\0') {
      const char* end = p;
      while (*end != '\0' && *end != '/' && *end != '\\') {
        ++end;
      }
      const int partLength = int(end - p);
      if (partLength == 2 && p[0] == '.' && p[1] == '.') {
        // With the tail "Levels/", the name "../../x" takes back Levels at its first ".." and is
        // refused here at its second.
        if (length == boundLength) {
          out[0] = '\0';
          return -1;
        }
        int last = length - 1;
        // Stops on the separator before the last part, which is cut off too, or at the bound when
        // only one part is left.
        while (last > boundLength && out[last] != '/') {
          --last;
        }
        length = last;
      } else if (partLength > 0 && !(partLength == 1 && p[0] == '.')) {
        // The separator is written before a part, not after it, so out does not end in one between
        // parts.
        if (length > boundLength) {
          out[length++] = '/';
        }
        std::memcpy(out + length, p, size_t(partLength));
        length += partLength;
      }
      p = *end != '\0' ? end + 1 : end;
    }
  }
  // Every part was taken back, as with "a/.." directly under the bound: the result would be the
  // bound itself, not something in it.
  if (length == boundLength) {
    out[0] = '\0';
    return -1;
  }
  // Splitting drops a closing separator, so a name such as "sub/" gets it back here.
  const char last = name[nameLength - 1];
  if (last == '/' || last == '\\') {
    out[length++] = '/';
  }
  out[length] = '\0';
  return length;
}

bool ResolveContentPath(const char* root, const char* folder, const char* name, bool trusted,
                        PString& path) {
  // Built in a buffer on the stack, or for a longer folder and name in one from the heap.
  PScratchText<PATH_MAX> out((folder != nullptr ? std::strlen(folder) : 0) +
                             (name != nullptr ? std::strlen(name) : 0) + 3);
  // A buffer that could not be had counts as a refusal, and so does either negative result of the
  // other overload.
  const int length = out.Get() != nullptr
                         ? ResolveContentPath(root, folder, name, trusted, out.Get(), out.GetSize())
                         : -1;
  if (length >= 0) {
    path.SetN(out.Get(), length);
  } else {
    path = "";
  }
  return length >= 0;
}

const char* ContentPathRefusal(bool trusted) {
  return trusted ? "leaves the data folder" : "is not a plain file name";
}

bool WriteWholeFile(const char* name, const void* buffer, int size) {
  // A null buffer is accepted only with size 0.
  if (name == nullptr || size < 0 || (size > 0 && buffer == nullptr)) {
    return false;
  }
  char path[PATH_MAX];
  if (ResolveLoosePath(name, path, sizeof path) < 0 || path[0] == '\0') {
    return false;
  }
  return OsWriteWholeFile(path, buffer, size);
}

void MakeTimeStampName(char* buffer, const std::tm& t) {
  // NextRandom gives 0..0x7FFF, so each group has four digits.
  const int r0 = NextRandom(), r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom();
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d__%04x%04x%04x%04x", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, r0, r1, r2, r3);
  // The date and time take 14 characters, the underscores 2 and the four groups 16, which makes
  // 32. For 2024-03-05 07:08:09 the name starts "20240305070809__".
  std::memcpy(buffer, text, 32);
  buffer[32] = '\0';
}

void MakeTimeStampName(char* buffer) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  MakeTimeStampName(buffer, local);
}

// Ends the text at each separator in turn, so "a/b/f" tests "a" and then "a/b", putting the
// separator back after each.
bool CreateDirectoryPath(const char* path) {
  if (path == nullptr) {
    return false;
  }
  char buffer[PATH_MAX];
  if (ResolveLoosePath(path, buffer, sizeof buffer) < 0) {
    return false;
  }
  char* last = std::strrchr(buffer, '/');
  if (last == nullptr) {
    return true;  // a bare file name: no folder to make
  }
  last[1] = '\0';
  bool result = true;
  struct stat st;
  // Starting at the second character keeps a leading '/' from being taken as a folder with an
  // empty name.
  for (char* p = buffer + 1; *p != '\0'; ++p) {
    if (*p != '/' || p[-1] == '/') {
      continue;
    }
    *p = '\0';
    if (::stat(buffer, &st) != 0) {
      // EEXIST counts as success because something else may create the folder between the stat and
      // the mkdir.
      result = ::mkdir(buffer, 0777) == 0 || errno == EEXIST;
      if (!result) {
        return false;
      }
    }
    *p = '/';
  }
  return result;
}

uint64_t FileTimeToUnixTime(uint64_t fileTime) {
  // Part seconds are cut off: 25000000 units past the epoch give 2. The subtraction is unsigned,
  // so fileTime must not be before 1970.
  return (fileTime - kFileTimeOfUnixEpoch) / 10000000ull;
}

uint64_t UnixTimeToFileTime(int64_t seconds, long nanoseconds) {
  // Anything under 100 ns is dropped: 1 second and 250 ns give the epoch plus 10000002. Negative
  // seconds wrap in the cast and again in the sum, which lands on the right time before 1970.
  return kFileTimeOfUnixEpoch + uint64_t(seconds) * 10000000ull + uint64_t(nanoseconds / 100);
}

void NormalisePath(PString& path, bool resolveParents) {
  char* text = path.GetData();
  const int length = path.GetLength();
  if (text == nullptr || length == 0) {
    return;
  }
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\\') {
      text[i] = '/';
    }
  }
  if (!resolveParents) {
    return;
  }

  // Components are copied one by one; ".." takes back the one written before it.
  char* out = new (std::nothrow) char[size_t(length) + 1];
  // Without memory the path keeps its converted separators and its ".." components.
  if (out == nullptr) {
    return;
  }
  int w = 0;
  int r = 0;
  if (text[0] == '/') {
    out[w++] = text[r++];
  }
  // An absolute path has root 1, so ".." cannot take back the leading '/': "/../x" becomes "/x".
  const int root = w;
  while (r < length) {
    int e = r;
    while (e < length && text[e] != '/') {
      ++e;
    }
    const bool slash = e < length;
    if (e - r == 2 && text[r] == '.' && text[r + 1] == '.') {
      // For "a/b/../c", w falls from 4 to 2, leaving "a/", and the result is "a/c". At the root
      // nothing is taken back and the ".." is simply dropped.
      if (w > root) {  // drop the previous component and its separator
        --w;
        while (w > root && out[w - 1] != '/') {
          --w;
        }
      }
    } else if (e > r || slash) {
      // Empty and "." components are copied like any other, so "a//b" stays as it is. The output
      // never outgrows the input.
      std::memcpy(out + w, text + r, size_t(e - r));
      w += e - r;
      if (slash) {
        out[w++] = '/';
      }
    }
    r = slash ? e + 1 : e;
  }
  out[w] = '\0';
  path.Set(out);
  delete[] out;
}

void GetFileTitle(const char* path, PString& title) {
  const char* name = path != nullptr ? path : "";
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') {
      name = c + 1;
    }
  }
  // The search starts at the file name, so a dot in a folder name does not count: "a.b/c" gives
  // "c", "x/level.tar.gz" gives "level.tar" and ".cfg" gives an empty title.
  const char* dot = std::strrchr(name, '.');
  title.SetN(name, dot != nullptr ? int(dot - name) : int(std::strlen(name)));
}
