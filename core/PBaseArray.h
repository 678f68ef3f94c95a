#pragma once
#include <cstring>

#include "core/PArrayBlock.h"
#include "core/PRefCount.h"

namespace PArrayDetail {
inline const char* NameText(const char* name) { return name; }
template <class S>
const char* NameText(const S& name) {
  return name.c_str();
}
}  // namespace PArrayDetail

// Growable array of object pointers. Owns its block, never the elements. The first growth
// makes N slots, later ones double. Indices are not checked: callers keep 0 <= i < count
// (0 <= i <= count for Insert).
template <class T, int N = 1>
class PBaseArray : public PRefCount {
  static_assert(N > 0, "first capacity must be positive");

 public:
  PBaseArray() = default;
  ~PBaseArray() override { PArrayBlock::Free(m_items); }

  // Nothing when n is the capacity; else a block of n slots holding the first
  // min(capacity, n) old slots.
  void SetCapacity(int n) { PArrayBlock::SetSlotCapacity(m_items, m_capacity, n); }

  void Add(T* p) {
    if (m_count == m_capacity && !Grow()) {
      return;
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
    PArrayBlock::OpenSlot(m_items, m_count, i);
    m_items[i] = p;
    ++m_count;
  }

  void RemoveAt(int i) {
    PArrayBlock::CloseSlot(m_items, m_count, i);
    --m_count;
  }

  // Removes the first slot holding p; 1 when found, else 0.
  int Remove(const T* p) {
    int i = IndexOf(p);
    if (i < 0) {
      return 0;
    }
    RemoveAt(i);
    return 1;
  }

  int IndexOf(const T* p) const { return PArrayBlock::FindSlot(m_items, m_count, p); }

  T* GetAt(int i) const { return m_items[i]; }
  T*& operator[](int i) { return m_items[i]; }
  T* operator[](int i) const { return m_items[i]; }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }
  void Clear() { m_count = 0; }

  T** begin() { return m_items; }
  T** end() { return m_items + m_count; }
  T* const* begin() const { return m_items; }
  T* const* end() const { return m_items + m_count; }

  // For arrays of nodes: the first element whose name is exactly text, else null.
  T* FindByName(const char* text) const {
    if (text == nullptr) {
      return nullptr;
    }
    for (int i = 0; i < m_count; ++i) {
      T* item = m_items[i];
      if (item != nullptr && std::strcmp(PArrayDetail::NameText(item->GetName()), text) == 0) {
        return item;
      }
    }
    return nullptr;
  }

 protected:
  bool Grow() { return PArrayBlock::Grow(m_items, m_count, m_capacity, N); }

  T** m_items = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};
