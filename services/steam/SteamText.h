#pragma once
#include <cstddef>
#include <cstring>

// Copies text (null: empty) into a fixed field of size bytes, cut to fit and terminated.
inline void CopyCutText(char* field, size_t size, const char* text) {
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) {
    std::memcpy(field, text, n);
  }
  field[n] = 0;
}
