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

// Opens the file at path for writing from its start (emptied), when it exists under its exact
// spelling as a file the descriptor can write, its last component never followed as a link;
// the descriptor, or -1 when it does not (the caller then resolves the spelling). out
// (size bytes) receives path with '/' separators, or is empty when it cannot hold it.
int OpenExactLooseFileForRewrite(const char* path, char* out, size_t size);
