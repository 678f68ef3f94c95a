#pragma once
#include <cstddef>

// Text conversion between iconv encodings ("UTF-8", "UTF-16LE", "windows-1252", ...).
// Converts inBytes of in from encoding `from` into out, at most outBytes bytes. Conversion stops
// at an invalid or incomplete input sequence, at a character `to` cannot represent, or when out
// is full; what was converted before stays in out. When `to` carries the suffix "//IGNORE" (any
// letter case), such characters are dropped and the rest is converted.
// Returns the number of bytes written, or -1 when the converter cannot be opened.
long OsConvertText(const char* from, const char* to, const void* in, size_t inBytes, void* out,
                   size_t outBytes);
