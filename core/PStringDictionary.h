#pragma once
#include <cstdint>
#include <cstring>

#include "core/PDictionary.h"

// Dictionary with text keys. The caller's key pointers are stored, not copies of the texts.
// Keys are ordered by the djb2 hash of their text (as PString::Hash computes it) taken
// unsigned, and keys with equal hashes by their bytes, so two different texts never share
// an entry. A null key reads as the empty text.
//
// Each entry keeps its key's hash in a third parallel array, so a lookup hashes its text
// once and compares texts only where the hashes are equal. The operations below replace the
// base's; use the dictionary through this type.
template <class V, int N = 1>
class PStringDictionary : public PDictionary<const char*, V, N> {
  using Base = PDictionary<const char*, V, N>;

 public:
  static uint32_t HashText(const char* text) {
    uint32_t h = 5381;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
      h = h * 33 + uint32_t(int(static_cast<signed char>(*p)));
    }
    return h;
  }

  int Compare(const char* const& a, const char* const& b) const override {
    return Order(HashText(a), a, HashText(b), b);
  }

  int FindIndex(const char* key) const { return Find(key, HashText(key)); }

  int Set(const char* key, V* value) {
    uint32_t hash = HashText(key);
    int i = Find(key, hash);
    if (Matches(i, key, hash)) {
      this->m_values[i] = value;
    } else if (this->InsertAt(i, key, value)) {
      m_hashes.Insert(i, hash);
      if (m_hashes.GetCount() != this->m_keys.GetCount()) {
        Base::RemoveAt(i);  // keep them parallel
      }
    }
    return i;
  }

  int IndexOf(const char* key) const {
    uint32_t hash = HashText(key);
    int i = Find(key, hash);
    return Matches(i, key, hash) ? i : -1;
  }

  V* Get(const char* key) const {
    int i = IndexOf(key);
    return i < 0 ? nullptr : this->m_values[i];
  }

  int Contains(const char* key) const { return IndexOf(key) >= 0 ? 1 : 0; }

  void RemoveAt(int i) {
    Base::RemoveAt(i);
    m_hashes.RemoveAt(i);
  }

  int Remove(const char* key) {
    int i = IndexOf(key);
    if (i < 0) {
      return 0;
    }
    RemoveAt(i);
    return 1;
  }

 private:
  static int Order(uint32_t ha, const char* a, uint32_t hb, const char* b) {
    if (ha != hb) {
      return ha > hb ? 1 : -1;
    }
    int c = std::strcmp(a ? a : "", b ? b : "");
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
  }

  int Find(const char* key, uint32_t hash) const {
    return this->SearchBy([&](int i) { return Order(hash, key, m_hashes[i], this->m_keys[i]); });
  }

  bool Matches(int i, const char* key, uint32_t hash) const {
    return i < this->m_keys.GetCount() && Order(hash, key, m_hashes[i], this->m_keys[i]) == 0;
  }

  PStdArray<uint32_t, N> m_hashes;
};
