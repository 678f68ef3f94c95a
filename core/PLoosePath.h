#pragma once
#include <cstddef>
#include <cstdint>

// Loose files on disk. Paths take '\\' or '/' as separators; a component that does not
// exist under its exact name matches a folder entry that differs only in ASCII letter
// case (the smallest in byte order when several do).

// Writes path with '/' separators to out, each existing component spelt as on disk; the
// part from the first component found under no spelling on is copied unchanged. 1 when
// the whole path exists, 0 when it does not, -1 when out (size bytes) cannot hold it.
int ResolveLoosePath(const char* path, char* out, size_t size);

// Opens an existing regular file for reading; the descriptor, or -1. Misses are cheap:
// the folder where a lookup failed is remembered with its listing and checked by its
// modification time, so later lookups below it need one status call. With size, the file's
// size in bytes from the status taken when it was opened.
int OpenLooseFile(const char* path, std::int64_t* size = nullptr);
