#pragma once
#include <cstddef>

// Floats read from a file that are not finite numbers (NaN, infinities) are never handed on.
// Both checks log an error naming the file and the attribute; the reader keeps its value.

// Whether the n values read for attribute are all finite; when not, logged ("<file>:
// '<attribute>' is not a finite number (refused, the value stays)") and the caller keeps the
// value it held.
bool FiniteOrRefused(const char* file, const char* attribute, const float* values, std::size_t n);

// The values of an array read for attribute that are not finite set to 0, logged once
// ("... (<n> values set to 0)"); false when there was any.
bool ZeroNonFinite(const char* file, const char* attribute, float* values, std::size_t n);
