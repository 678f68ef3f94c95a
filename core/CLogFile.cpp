#include "core/CLogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/PLogOutput.h"

CLogFile* g_pLogFile = nullptr;

namespace {

// ctime's text of the current local time, its line feed replaced by lineEnd.
void DateLine(const char* what, const char* lineEnd, char* out, size_t size) {
  char date[64] = {};
  std::time_t now = std::time(nullptr);
  if (ctime_r(&now, date) == nullptr) {
    date[0] = '\0';
  }
  size_t n = std::strlen(date);
  if (n > 0 && date[n - 1] == '\n') {
    date[n - 1] = '\0';
  }
  std::snprintf(out, size, "%s%s%s", what, date, lineEnd);
}

}  // namespace

CLogFile::CLogFile(const char* path, int level, bool deleteOld) : m_open(0), m_level(level) {
  std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
  m_line[0] = '\0';
  m_message[0] = '\0';
  // unlink removes a link planted at the name, never what it points to.
  if (deleteOld && m_path[0] != '\0') {
    unlink(m_path);
  }
  char line[128];
  DateLine("Log started on ", "\n", line, sizeof line);
  Append(line);
  m_open = 1;
}

void CLogFile::Close() {
  if (!m_open) {
    return;
  }
  char line[128];
  DateLine("Log stopped on ", "\r\n", line, sizeof line);
  Append(line);
}

void CLogFile::Format(int level, const char* format, va_list args) {
  int n = std::vsnprintf(m_message, kMessageChars + 1, format, args);
  if (n < 0) {
    m_message[0] = '\0';
  }

  // Indentation shrinks only when a very high level would not leave room for the message.
  int length = static_cast<int>(std::strlen(m_message));
  int indent = level > 0 ? 2 * level : 0;
  if (indent > kLineChars - 2 - length) {
    indent = kLineChars - 2 - length;
  }
  std::memset(m_line, ' ', static_cast<size_t>(indent));
  std::memcpy(m_line + indent, m_message, static_cast<size_t>(length));
  m_line[indent + length] = '\n';
  m_line[indent + length + 1] = '\0';
}

void CLogFile::Printf(CLogFile* log, int level, const char* format, ...) {
  if (log == nullptr || format == nullptr || level > log->m_level) {
    return;
  }
  va_list args;
  va_start(args, format);
  log->Format(level, format, args);
  va_end(args);
  log->Append(log->m_line);
  OutputDebugText(log->m_line);
}

void CLogFile::Note(CLogFile* log, int level, const char* format, ...) {
  if (log == nullptr || format == nullptr || level > log->m_level) {
    return;
  }
  va_list args;
  va_start(args, format);
  log->Format(level, format, args);
  va_end(args);
  log->Append(log->m_line);
}

bool CLogFile::Append(const char* text) const {
  // Text mode: every line feed is stored as CR LF. One write, so that appends of other
  // writers of the file never land inside the line.
  char stored[2 * kLineChars];
  size_t n = 0;
  for (const char* p = text; *p != '\0' && n + 2 < sizeof stored; ++p) {
    if (*p == '\n') {
      stored[n++] = '\r';
    }
    stored[n++] = *p;
  }
  int fd = OpenLogFile(m_path, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) {
    return false;
  }
  bool ok = WriteLogBytes(fd, stored, n);
  ok = close(fd) == 0 && ok;
  return ok;
}
