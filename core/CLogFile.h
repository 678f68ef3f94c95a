#pragma once
#include <cstdarg>

// The application's plain-text log. Each line is appended by opening the file, writing and
// closing it again, so the file is complete up to the last line even when the process dies.
// Every written line also goes to the debugger output. The file is written as in text mode:
// each line feed is stored as a carriage return and a line feed. Main thread only.
class CLogFile {
 public:
  static constexpr int kPathChars = 1284;
  static constexpr int kLineChars = 1024;
  static constexpr int kMessageChars = 1008;  // a longer message is cut here

  // Copies path; with deleteOld removes a file of that name first; appends "Log started on"
  // and the local date and time.
  CLogFile(const char* path, int level, bool deleteOld);
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // The global log call. Nothing happens when log is null or level is above the log's level;
  // else one line: two blanks per level, the formatted message (cut at 1008 characters) and a
  // line feed.
  static void Printf(CLogFile* log, int level, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // As Printf, into the file alone: a line for whoever reads the log, not the debugger output
  // (the terminal).
  static void Note(CLogFile* log, int level, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // When open, appends "Log stopped on" and the local date and time.
  void Close();

  bool IsOpen() const { return m_open != 0; }
  int GetLevel() const { return m_level; }
  const char* GetPath() const { return m_path; }

 private:
  // The line of a message at the level, formatted into m_line.
  void Format(int level, const char* format, va_list args);
  // Appends text in text mode; false when the file could not be opened or written.
  bool Append(const char* text) const;

  unsigned char m_open;
  int m_level;
  char m_path[kPathChars];
  char m_line[kLineChars];
  char m_message[kLineChars];
};

// The application's log; null before it is created and after it is deleted.
extern CLogFile* g_pLogFile;
