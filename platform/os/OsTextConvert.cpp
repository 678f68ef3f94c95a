#include "platform/os/OsTextConvert.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

namespace {

bool HasIgnoreSuffix(const char* encoding) {
  for (const char* p = std::strstr(encoding, "//"); p; p = std::strstr(p + 2, "//")) {
    if (strncasecmp(p + 2, "ignore", 6) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

long OsConvertText(const char* from, const char* to, const void* in, size_t inBytes, void* out,
                   size_t outBytes) {
  if (!from || !to) {
    return -1;
  }
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return -1;
  }
  if (!out || outBytes == 0) {
    iconv_close(cd);
    return 0;
  }
  const bool ignore = HasIgnoreSuffix(to);
  char* inPtr = const_cast<char*>(static_cast<const char*>(in));
  size_t inLeft = in ? inBytes : 0;
  char* outPtr = static_cast<char*>(out);
  size_t outLeft = outBytes;
  while (inLeft > 0) {
    const char* before = inPtr;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r != static_cast<size_t>(-1)) {
      break;
    }
    // With //IGNORE glibc drops what it cannot convert but still reports EILSEQ, sometimes
    // part-way through: go on while it makes progress.
    if (errno == EILSEQ && ignore && inPtr != before) {
      continue;
    }
    break;
  }
  // Flush any shift state (no-op for the stateless encodings used here).
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  iconv_close(cd);
  return static_cast<long>(outBytes - outLeft);
}
