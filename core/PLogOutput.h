#pragma once
#include <cstddef>

#include "core/PString.h"

// Where the logs go: a per-user folder that nobody else can write to, files opened there
// without following a link at their name, and the debugger output (stderr).

inline constexpr char kLogFileName[] = "Torva.log";
inline constexpr char kMemoryLogFileName[] = "memory.txt";

// "korvanta-<uid>/" in the temporary folder, created with owner-only access (an existing one
// with wider access is narrowed). Empty when it cannot be made safe: not a real folder (a
// link, say), or owned by someone else.
PString GetUserLogFolder();
// The application's log file: the log folder + "Torva.log"; empty without a folder.
PString GetLogFilePath();
// The memory channel's file: the log folder + "memory.txt"; empty without a folder.
PString GetMemoryLogPath();

// Opens path with the open flags given (access, O_CREAT, O_APPEND, O_TRUNC), never following
// a link at its name, and only when it is a regular file. New files are owner-only.
// The descriptor, or -1.
int OpenLogFile(const char* path, int flags);
// Writes all size bytes; false when the system refuses.
bool WriteLogBytes(int fd, const void* data, size_t size);
// True when path names a regular file (a link at the name does not count).
bool IsRegularLogFile(const char* path);

// The debugger output: text goes to stderr as it is.
void OutputDebugText(const char* text);
