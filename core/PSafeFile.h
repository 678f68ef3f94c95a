#pragma once
#include <cstddef>

// Whole files that are never left half written: the bytes go to a temporary file beside the
// target, are flushed to the disk and only then renamed over it. A write that fails or is cut
// off at any point leaves the old file as it was.

// Writes size bytes to path (a disk path; its folder must exist). True only when every byte
// was written, flushed and renamed into place; on failure the temporary file is removed.
bool WriteFileSafely(const char* path, const void* data, std::size_t size);

// Tests: the next writes fail after failAtByte bytes (-1: none fails); beforeRename, when not
// null, runs with the temporary name just before the rename and stops the write there (the
// temporary file stays, as after a crash) when it returns false.
void SetSafeFileFaults(long failAtByte, bool (*beforeRename)(const char* temporaryPath));
