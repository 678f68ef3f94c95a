#pragma once
#include "core/PArrayBlock.h"
#include "core/PRefCount.h"

// Growable array of reference-counted objects: holds one reference on each element and
// gives it back on removal. The first growth makes N slots, later ones double. Indices are
// not checked.
template <class T, int N = 1>
class PPArray : public PRefCount {
  static_assert(N > 0, "first capacity must be positive");

 public:
  PPArray() = default;
  ~PPArray() override {
    ReleaseAll();
    PArrayBlock::Free(m_items);
  }

  void SetCapacity(int n) { PArrayBlock::SetSlotCapacity(m_items, m_capacity, n); }

  void Add(T* p) {
    if (m_count == m_capacity && !Grow()) {
      return;
    }
    if (p != nullptr) {
      p->AddRef();
    }
    m_items[m_count++] = p;
  }

  void Insert(int i, T* p) {
    if (m_count == 0) {
      Add(p);
      return;
    }
    if (m_count == m_capacity && !Grow()) {
      return;
    }
    if (p != nullptr) {
      p->AddRef();
    }
    PArrayBlock::OpenSlot(m_items, m_count, i);
    m_items[i] = p;
    ++m_count;
  }

  // Releases element i (deleting it when that was its last reference), closes the gap.
  void RemoveAt(int i) {
    T* p = m_items[i];
    PArrayBlock::CloseSlot(m_items, m_count, i);
    --m_count;
    if (p != nullptr) {
      p->Release();
    }
  }

  int Remove(const T* p) {
    int i = IndexOf(p);
    if (i < 0) {
      return 0;
    }
    RemoveAt(i);
    return 1;
  }

  // Releases every element; count 0, block kept.
  void ReleaseAll() {
    int n = m_count;
    m_count = 0;
    for (int i = 0; i < n; ++i) {
      if (m_items[i] != nullptr) {
        m_items[i]->Release();
      }
    }
  }

  int IndexOf(const T* p) const { return PArrayBlock::FindSlot(m_items, m_count, p); }

  T* GetAt(int i) const { return m_items[i]; }
  T* operator[](int i) const { return m_items[i]; }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }

  T* const* begin() const { return m_items; }
  T* const* end() const { return m_items + m_count; }

 private:
  bool Grow() { return PArrayBlock::Grow(m_items, m_count, m_capacity, N); }

  int m_count = 0;
  int m_capacity = 0;
  T** m_items = nullptr;
};
