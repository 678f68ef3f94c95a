#pragma once
#include <cstring>
#include <type_traits>

#include "core/PArrayBlock.h"
#include "core/PRefCount.h"

// Growable array of plain values. Owns its block; every slot of the block holds a
// default-constructed T. The first growth makes N slots, later ones double. Indices are not
// checked: callers keep 0 <= i < count (0 <= i <= count for Insert).
template <class T, int N = 1>
class PStdArray : public PRefCount {
  static_assert(N > 0, "first capacity must be positive");

 public:
  PStdArray() = default;
  ~PStdArray() override { PArrayBlock::FreeConstructed(m_items, m_capacity); }

  // Always a new block of n elements holding the first count values, even when n is the
  // capacity. Callers never pass n below the count.
  void SetCapacity(int n) { Reallocate(n); }

  void Add(const T& value) {
    if (m_count == m_capacity) {
      T copy = value;  // value may live in the block about to be freed
      if (!Grow()) {
        return;
      }
      m_items[m_count++] = copy;
      return;
    }
    m_items[m_count++] = value;
  }

  void Insert(int i, const T& value) {
    if (m_count == 0) {
      Add(value);
      return;
    }
    T copy = value;
    if (m_count == m_capacity && !Grow()) {
      return;
    }
    for (int k = m_count; k > i; --k) {
      m_items[k] = m_items[k - 1];
    }
    m_items[i] = copy;
    ++m_count;
  }

  void RemoveAt(int i) {
    for (int k = i + 1; k < m_count; ++k) {
      m_items[k - 1] = m_items[k];
    }
    --m_count;
  }

  // Element i = value; past the count the block is remade with exactly i + 1 slots, the
  // new slots from the old count on set to -1 before element i takes the value.
  void SetAtGrow(int i, const T& value) {
    if (i < m_count) {
      m_items[i] = value;
      return;
    }
    T copy = value;
    if (!Reallocate(int64_t(i) + 1)) {
      return;
    }
    for (int k = m_count; k < m_capacity; ++k) {
      m_items[k] = static_cast<T>(-1);
    }
    m_count = i + 1;
    m_items[i] = copy;
  }

  // Appends every element to other, growing other by doubling from 1.
  template <int M>
  void AppendTo(PStdArray<T, M>& other) const {
    int n = m_count;
    for (int i = 0; i < n; ++i) {
      T value = m_items[i];
      if (other.m_count == other.m_capacity &&
          !other.Reallocate(PArrayBlock::GrowCapacity(other.m_capacity, 1))) {
        return;
      }
      other.m_items[other.m_count++] = value;
    }
  }

  const T& GetAt(int i) const { return m_items[i]; }
  T& operator[](int i) { return m_items[i]; }
  const T& operator[](int i) const { return m_items[i]; }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }
  void Clear() { m_count = 0; }
  T* GetData() { return m_items; }
  const T* GetData() const { return m_items; }

  T* begin() { return m_items; }
  T* end() { return m_items + m_count; }
  const T* begin() const { return m_items; }
  const T* end() const { return m_items + m_count; }

 protected:
  template <class, int>
  friend class PStdArray;

  bool Grow() { return Reallocate(PArrayBlock::GrowCapacity(m_capacity, N)); }

  // A new block of n elements with the first count values; on failure the old block stays.
  bool Reallocate(int64_t n) {
    T* block = PArrayBlock::AllocConstructed<T>(n);
    if (block == nullptr) {
      return false;
    }
    int size = int(n);
    int keep = m_count < size ? m_count : size;
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (keep > 0) {
        std::memcpy(static_cast<void*>(block), m_items, size_t(keep) * sizeof(T));
      }
    } else {
      for (int k = 0; k < keep; ++k) {
        block[k] = m_items[k];
      }
    }
    PArrayBlock::FreeConstructed(m_items, m_capacity);
    m_items = block;
    m_capacity = size;
    m_count = keep;
    return true;
  }

  int m_count = 0;
  int m_capacity = 0;
  T* m_items = nullptr;
};

// Twin of PStdArray with the same layout and operations.
template <class T, int N = 1>
class StdArray : public PStdArray<T, N> {};
