#include "app/CommandLine.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppFiles.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Digits of a number after optional blanks and a sign, as scanf's conversions take them.
const char* SkipBlanks(const char* p) {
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
  Clear();
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  m_text = new char[length + 1];
  if (length > 0) {
    std::memcpy(m_text, text, length);
  }
  m_text[length] = 0;
  m_list = SplitCommandLine(m_text);
}

bool CArgumentText::SplitFile(const char* path) {
  Clear();
  std::string text;
  if (!ReadSmallFile(path, kMaxFileBytes, text)) {
    return false;
  }
  // The text ends at its first zero byte, if any.
  Split(text.c_str());
  return true;
}

bool MatchOption(const char* argument, const char* option) {
  if (argument == nullptr || option == nullptr) {
    return false;
  }
  return strncasecmp(argument, option, std::strlen(option)) == 0;
}

bool ReadOptionInt(const char* argument, const char* option, int* value) {
  if (!MatchOption(argument, option) || value == nullptr) {
    return false;
  }
  const char* start = SkipBlanks(argument + std::strlen(option));
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(start, &end, 10);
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
    if (number > 0xFFFFFFFFull) {
      return false;
    }
  }
  *value = negative ? uint32_t(0u - uint32_t(number)) : uint32_t(number);
  return true;
}
