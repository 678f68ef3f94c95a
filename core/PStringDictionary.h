#pragma once
#include <cstdint>
#include <cstring>

#include "core/PDictionary.h"

// Dictionary with text keys. The caller's key pointers are stored, not copies of the texts.
// Keys are ordered by the djb2 hash of their text (as PString::Hash computes it) taken
// unsigned, and keys with equal hashes by their bytes, so two different texts never share
// an entry. A null key reads as the empty text.
template <class V, int N = 1>
class PStringDictionary : public PDictionary<const char*, V, N> {
 public:
  static uint32_t HashText(const char* text) {
    uint32_t h = 5381;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
      h = h * 33 + uint32_t(int(static_cast<signed char>(*p)));
    }
    return h;
  }

  int Compare(const char* const& a, const char* const& b) const override {
    uint32_t ha = HashText(a), hb = HashText(b);
    if (ha != hb) {
      return ha > hb ? 1 : -1;
    }
    int c = std::strcmp(a ? a : "", b ? b : "");
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
  }
};
