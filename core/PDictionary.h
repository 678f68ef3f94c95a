#pragma once
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "core/PArray.h"
#include "core/PStdArray.h"

// Sorted dictionary over two parallel arrays: keys ascending by Compare, values[i] belonging
// to keys[i]. Owns neither what keys point at nor the values.
template <class K, class V, int N = 1>
class PDictionary : public PRefCount {
 public:
  PDictionary() = default;
  ~PDictionary() override = default;

  // 1 when a > b, -1 when a < b, 0 when equal, in the key type's own order (signed for
  // integer and enumeration keys, unsigned for pointer keys).
  virtual int Compare(const K& a, const K& b) const {
    if constexpr (std::is_pointer_v<K>) {
      auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
      return x > y ? 1 : (x < y ? -1 : 0);
    } else if constexpr (std::is_enum_v<K>) {
      auto x = std::underlying_type_t<K>(a), y = std::underlying_type_t<K>(b);
      return x > y ? 1 : (x < y ? -1 : 0);
    } else {
      return a > b ? 1 : (a < b ? -1 : 0);
    }
  }

  // The index of the key, or the index at which it would be inserted.
  int FindIndex(const K& key) const {
    if (KeepsOwnOrder()) {
      return LowerBound(key);
    }
    return SearchBy([&](int i) { return Compare(key, m_keys[i]); });
  }

  // Stores value under key (replacing the old value, which is not released, when the key
  // is present); returns the key's index.
  int Set(const K& key, V* value) {
    int i = FindIndex(key);
    if (i < m_keys.GetCount() && SameKey(m_keys[i], key)) {
      m_values[i] = value;
    } else {
      InsertAt(i, key, value);
    }
    return i;
  }

  int IndexOf(const K& key) const {
    if (KeepsOwnOrder()) {
      // The first key not below key is key itself when key is not below it either.
      const int i = LowerBound(key);
      return i < m_keys.GetCount() && !Less(key, m_keys.GetData()[i]) ? i : -1;
    }
    int i = FindIndex(key);
    return i < m_keys.GetCount() && SameKey(m_keys[i], key) ? i : -1;
  }

  V* Get(const K& key) const {
    int i = IndexOf(key);
    return i < 0 ? nullptr : m_values[i];
  }

  int Contains(const K& key) const { return IndexOf(key) >= 0 ? 1 : 0; }

  void RemoveAt(int i) {
    m_keys.RemoveAt(i);
    m_values.RemoveAt(i);
  }

  int Remove(const K& key) {
    int i = IndexOf(key);
    if (i < 0) {
      return 0;
    }
    RemoveAt(i);
    return 1;
  }

  int GetCount() const { return m_keys.GetCount(); }
  const K& GetKeyAt(int i) const { return m_keys[i]; }
  V* GetValueAt(int i) const { return m_values[i]; }
  const PStdArray<K, N>& GetKeys() const { return m_keys; }
  const PArray<V, N>& GetValues() const { return m_values; }
  // For owners that keep their values in the dictionary: the value array, to delete them.
  PArray<V, N>& GetValues() { return m_values; }

 protected:
  // True when Compare is this class's own, over keys whose order is total: then the keys,
  // unique and ascending, are searched without calling it, with the same answers. A
  // derived class keeps its own Compare and the halving steps below.
  bool KeepsOwnOrder() const {
    if constexpr (std::is_integral_v<K> || std::is_enum_v<K> || std::is_pointer_v<K>) {
      // The same type-information object; a copy from elsewhere only takes the slow path.
      return &typeid(*this) == &typeid(PDictionary);
    } else {
      return false;
    }
  }

  static bool Less(const K& a, const K& b) {
    if constexpr (std::is_pointer_v<K>) {
      return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    } else if constexpr (std::is_enum_v<K>) {
      return std::underlying_type_t<K>(a) < std::underlying_type_t<K>(b);
    } else {
      return a < b;
    }
  }

  bool SameKey(const K& a, const K& b) const {
    return KeepsOwnOrder() ? !Less(a, b) && !Less(b, a) : Compare(a, b) == 0;
  }

  // Keys left to the counting step of LowerBound.
  static constexpr int kCountedTail = 32;

  // The first index whose key is not below key: halving with one comparison a step, the
  // branch kept (the first steps of searches that follow a pattern are predicted), down to
  // kCountedTail keys; then the keys below key are counted without branches, since the last
  // steps are a coin toss for the predictor. The keys past that window are not below key, so
  // a full window of kCountedTail counts the same.
  int LowerBound(const K& key) const {
    const K* keys = m_keys.GetData();
    const int count = m_keys.GetCount();
    int lo = 0;
    int n = count;
    while (n > kCountedTail) {
      const int half = n / 2;
      if (__builtin_expect(Less(keys[lo + half], key), 1)) {
        lo += half + 1;
        n -= half + 1;
      } else {
        n = half;
      }
    }
    int below = 0;
    if (count - lo >= kCountedTail) {
      for (int i = 0; i < kCountedTail; ++i) {
        below += Less(keys[lo + i], key) ? 1 : 0;
      }
    } else {
      for (int i = lo; i < count; ++i) {
        below += Less(keys[i], key) ? 1 : 0;
      }
    }
    return lo + below;
  }

  // The halving search of FindIndex; compareAt(i) is Compare(key, keys[i]).
  template <class CompareAt>
  int SearchBy(CompareAt compareAt) const {
    int count = m_keys.GetCount();
    int lo = 0, hi = 0;
    if (count >= 2) {
      hi = count - 1;
      while (hi - lo > 1) {
        int mid = (hi + lo + 1) / 2;  // the upper middle
        int c = compareAt(mid);
        if (c < 0) {
          hi = mid;
        } else if (c == 0) {
          return mid;
        } else {
          lo = mid;
        }
      }
    }
    if (hi >= count) {
      return count;
    }
    int c = compareAt(hi);
    if (c == 0) {
      return hi;
    }
    if (c > 0) {
      return hi + 1;
    }
    return compareAt(lo) <= 0 ? lo : hi;
  }

  // A new entry at index i; false (nothing stored) without memory.
  bool InsertAt(int i, const K& key, V* value) {
    int before = m_keys.GetCount();
    m_keys.Insert(i, key);
    if (m_keys.GetCount() == before) {
      return false;
    }
    m_values.Insert(i, value);
    if (m_values.GetCount() != m_keys.GetCount()) {
      m_keys.RemoveAt(i);  // keep them parallel
      return false;
    }
    return true;
  }

  PStdArray<K, N> m_keys;
  PArray<V, N> m_values;
};
