#pragma once
#include <cstddef>

// Plain file helpers over POSIX descriptors and paths (no path translation).

// Reads until count bytes are in, end of file or an error (sets *failed); the bytes read.
size_t OsReadFully(int fd, void* buffer, size_t count, bool* failed);
// Writes until count bytes are out or an error; the bytes written.
size_t OsWriteFully(int fd, const void* buffer, size_t count);

// Writes size bytes to a temporary name beside path ("<path>.tmp<pid>_<n>") and renames it
// into place; on failure the temporary file is removed and path is left as it was.
bool OsWriteWholeFile(const char* path, const void* buffer, int size);
// Tests: runs with the temporary name once OsWriteWholeFile has written and closed it, just
// before the rename (null removes it).
void OsSetWholeFileBeforeRenameHook(void (*hook)(const char* temporaryPath));

// A plain file name: 1-259 bytes, no '\\' or '/', not "." or "..", no control character.
// A name from outside data becomes part of a path only when this holds.
bool OsIsPlainFileName(const char* name);
