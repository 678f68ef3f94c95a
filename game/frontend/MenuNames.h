#pragma once
#include <cstdlib>
#include <cstring>

// The number that ends a menu item's or an entry's name ("btnIncrease3" -> 3, "item12" -> 12),
// -1 without one.
inline int TrailingNumber(const char* name) {
  const std::size_t length = name != nullptr ? std::strlen(name) : 0;
  std::size_t start = length;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
    --start;
  }
  return start < length && length - start < 9 ? std::atoi(name + start) : -1;
}
