/*
 * Turns option text into argument lists and reads values out of single arguments. The splitter
 * writes zero bytes into the text it is given and returns pointers into it, so that text must
 * outlive the list. CArgumentText meets this by splitting a private copy and releasing list and
 * copy together; its file path checks the contents first and then goes through the same split. The
 * option readers keep no state: they match the name as a prefix, then parse what follows it.
 */
#include "app/CommandLine.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppFiles.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Digits of a number after optional blanks and a sign, as scanf's conversions take them.
const char* SkipBlanks(const char* p) {
  // The cast matters: isspace is undefined for a negative char other than EOF.
  while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) {
    ++p;
  }
  return p;
}

}  // namespace

SArgumentList SplitCommandLine(char* text) {
  SArgumentList list;
  if (text == nullptr) {
    return list;
  }
  // Every argument after the first starts behind a delimiter that was overwritten (a
  // separator or a double quote), so one slot per delimiter plus one is enough.
  size_t slots = 1;
  for (const char* p = text; *p; ++p) {
    if (IsSeparator(*p) || *p == '"') {
      ++slots;
    }
  }
  // The extra slot and the zeroing parentheses leave a null entry after the last argument.
  list.argv = new char*[slots + 1]();

  bool quoted = false;
  char* p = text;
  while (size_t(list.argc) < slots) {
    while (IsSeparator(*p)) {
      ++p;
    }
    if (*p == 0) {
      break;
    }
    if (*p == '"' || quoted) {
      // With quoted already set, the opening quote was overwritten when the previous word ended,
      // so a quote here is the closing one: a"" gives "a" and an empty argument.
      if (*p == '"' && !quoted) {
        ++p;
      }
      list.argv[list.argc++] = p;
      while (*p != 0 && *p != '"') {
        ++p;
      }
      if (*p == 0) {
        break;
      }
      *p++ = 0;
      quoted = false;
    } else {
      list.argv[list.argc++] = p;
      while (*p != 0 && !IsSeparator(*p) && *p != '"') {
        ++p;
      }
      if (*p == 0) {
        break;
      }
      // Must be read before the delimiter is overwritten, or the quote that opens the next
      // argument is lost.
      quoted = *p == '"';
      *p++ = 0;
    }
  }
  return list;
}

void FreeArgumentList(SArgumentList& list) {
  delete[] list.argv;
  list = SArgumentList{};
}

void CArgumentText::Clear() {
  FreeArgumentList(m_list);
  delete[] m_text;
  m_text = nullptr;
}

void CArgumentText::Split(const char* text) {
  // Frees the old copy first, so text must not point into this object's own arguments.
  Clear();
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // Even null or empty text allocates one byte, so IsLoaded is then true with a Count of 0, unlike
  // after a failed SplitFile.
  m_text = new char[length + 1];
  if (length > 0) {
    std::memcpy(m_text, text, length);
  }
  m_text[length] = 0;
  m_list = SplitCommandLine(m_text);
}

bool CArgumentText::SplitFile(const char* path) {
  Clear();
  // Reported on standard error: the log is not open this early in the start.
  struct stat info {};
  if (path == nullptr || stat(path, &info) != 0) {
    return false;
  }
  if (S_ISREG(info.st_mode) && info.st_size > kMaxFileBytes) {
    std::fprintf(stderr, "%s: %lld bytes, more than %ld: not read; the command line is used\n",
                 path, static_cast<long long>(info.st_size), kMaxFileBytes);
    return false;
  }
  std::string text;
  if (!ReadSmallFile(path, kMaxFileBytes, text)) {
    std::fprintf(stderr, "%s: cannot be read; the command line is used\n", path);
    return false;
  }
  // Options are text: a file with other bytes (a zero byte or control codes) is not options.
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass, so UTF-8 text is accepted. A zero byte would end the text early in
    // Split, which measures it with strlen.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      std::fprintf(stderr,
                   "%s: byte %zu (0x%02x) is not text: not read; the command line is used\n", path,
                   i, c);
      return false;
    }
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    std::fprintf(stderr, "%s is empty: it replaces the command line with no options\n", path);
  }
  Split(text.c_str());
  return true;
}

bool MatchOption(const char* argument, const char* option) {
  if (argument == nullptr || option == nullptr) {
    return false;
  }
  // Only the option's length is compared, so "-turn" also matches "-turns"; callers with such
  // names must test the longer one first.
  return strncasecmp(argument, option, std::strlen(option)) == 0;
}

bool ReadOptionInt(const char* argument, const char* option, int* value) {
  if (!MatchOption(argument, option) || value == nullptr) {
    return false;
  }
  const char* start = SkipBlanks(argument + std::strlen(option));
  char* end = nullptr;
  // strtol sets errno only on failure, so an old ERANGE would reject a good number.
  errno = 0;
  const long number = std::strtol(start, &end, 10);
  // The INT bounds matter where long is wider than int. Text after the digits is ignored:
  // "640x480" reads as 640.
  if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
    return false;
  }
  *value = int(number);
  return true;
}

bool ReadOptionHex(const char* argument, const char* option, uint32_t* value) {
  if (!MatchOption(argument, option) || value == nullptr) {
    return false;
  }
  const char* p = SkipBlanks(argument + std::strlen(option));
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p++ == '-';
  }
  // The prefix is skipped only when a hex digit follows; otherwise "0xg" reads as its leading 0.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(p[2]))) {
    p += 2;
  }
  if (!std::isxdigit(static_cast<unsigned char>(*p))) {
    return false;
  }
  uint64_t number = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
    const int c = std::tolower(static_cast<unsigned char>(*p));
    number = number * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
    // Checking after each digit keeps the 64-bit sum from overflowing, however long the input.
    // "1F" goes 1, then 1 * 16 + 15 = 31; a minus sign wraps modulo 2^32, so "-1" gives
    // 0xFFFFFFFF.
    if (number > 0xFFFFFFFFull) {
      return false;
    }
  }
  *value = negative ? uint32_t(0u - uint32_t(number)) : uint32_t(number);
  return true;
}
