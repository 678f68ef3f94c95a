#include "platform/steam/SteamRowFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os/OsFiles.h"
#include "platform/os/OsShellFolders.h"

namespace steamsvc {

namespace {

// Splits one line into fields; false for a damaged line.
bool SplitLine(const char* begin, const char* end, Row& row, const char** reason) {
  row.clear();
  row.emplace_back();
  for (const char* p = begin; p < end; ++p) {
    char c = *p;
    if (c == '\t') {
      if (row.size() == kMaxRowFields) {
        *reason = "too many fields";
        return false;
      }
      row.emplace_back();
      continue;
    }
    if (c == '\\') {
      if (++p == end) {
        *reason = "escape at the end of the line";
        return false;
      }
      switch (*p) {
        case '\\':
          c = '\\';
          break;
        case 't':
          c = '\t';
          break;
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        default:
          *reason = "unknown escape";
          return false;
      }
    }
    if (row.back().size() == kMaxFieldBytes) {
      *reason = "field too long";
      return false;
    }
    row.back().push_back(c);
  }
  return true;
}

void AppendEscaped(std::string& out, const std::string& field) {
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace

namespace {
void DropMessage(const char*) {}
void (*g_log)(const char*) = DropMessage;
}  // namespace

void LogError(const char* format, ...) {
  char text[1008];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_log(text);
}

void LogBadRow(const std::string& path, size_t line, const char* reason) {
  LogError("%s, line %zu: %s; the line is ignored", path.c_str(), line, reason);
}

bool ReadRows(const std::string& path, std::vector<Row>& rows, std::vector<size_t>& lines) {
  rows.clear();
  lines.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      LogError("%s cannot be opened: %s", path.c_str(), std::strerror(errno));
    }
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxRowFileBytes) {
    LogError("%s is not a readable file of at most %zu bytes", path.c_str(), kMaxRowFileBytes);
    ::close(fd);
    return false;
  }
  std::string text(size_t(st.st_size), '\0');
  bool failed = false;
  const size_t got = OsReadFully(fd, text.data(), text.size(), &failed);
  ::close(fd);
  if (failed) {
    LogError("%s cannot be read", path.c_str());
    return false;
  }
  text.resize(got);
  const char* p = text.data();
  const char* end = p + text.size();
  size_t line = 0;
  Row row;
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = eol ? eol : end;
    ++line;
    const char* reason = nullptr;
    if (stop > p) {
      if (SplitLine(p, stop, row, &reason)) {
        rows.push_back(row);
        lines.push_back(line);
      } else {
        LogBadRow(path, line, reason);
      }
    }
    p = eol ? eol + 1 : end;
  }
  return true;
}

bool WriteRows(const std::string& path, const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) {
        text.push_back('\t');
      }
      AppendEscaped(text, row[i]);
    }
    text.push_back('\n');
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && !OsCreateFolders(path.substr(0, slash))) {
    LogError("the folder of %s cannot be created", path.c_str());
    return false;
  }
  if (text.size() > kMaxRowFileBytes ||
      !OsWriteWholeFile(path.c_str(), text.data(), int(text.size()))) {
    LogError("%s cannot be written", path.c_str());
    return false;
  }
  return true;
}

template <class T>
static bool ParseWhole(const std::string& text, T* value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

bool ParseU64(const std::string& text, uint64_t* value) { return ParseWhole(text, value); }
bool ParseU32(const std::string& text, uint32_t* value) { return ParseWhole(text, value); }
bool ParseI32(const std::string& text, int32_t* value) { return ParseWhole(text, value); }
bool ParseFloat(const std::string& text, float* value) {
  return ParseWhole(text, value) && std::isfinite(*value);
}

std::string FloatText(float value) {
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

}  // namespace steamsvc

void SteamService_SetLog(void (*log)(const char* message)) {
  steamsvc::g_log = log != nullptr ? log : steamsvc::DropMessage;
}
