#pragma once
#include <cstddef>

// Small pieces shared by the pack, its writer and the file helpers.

// ASCII letters to lower case; other bytes unchanged.
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Reads from a descriptor until count bytes arrived, the end of the file or an error; the
// bytes read. *failed is set on an error.
size_t ReadFully(int fd, void* buffer, size_t count, bool* failed);
// Writes until count bytes are out or an error; the bytes written.
size_t WriteFully(int fd, const void* buffer, size_t count);
