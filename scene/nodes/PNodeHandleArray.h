#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "engine/PNodeHandle.h"

// An ordered list of nodes held by handle, not owned: a node deleted while listed reads null
// and is dropped from the list at the next change or count. Growth doubles the capacity (1
// when empty). Main thread only.
template <class T>
class PNodeHandleArray {
 public:
  // Living entries.
  int GetCount() const {
    Prune();
    return m_items.GetCount();
  }
  bool IsEmpty() const { return GetCount() == 0; }
  // Entry i of the living entries (i below GetCount), or null when it died since.
  T* Get(int i) const { return m_items[i].Get(); }
  T* operator[](int i) const { return Get(i); }

  // The position of the node, -1 when not listed.
  int IndexOf(const T* node) const {
    if (node == nullptr) {
      return -1;
    }
    Prune();
    for (int i = 0; i < m_items.GetCount(); ++i) {
      if (m_items[i].Get() == node) {
        return i;
      }
    }
    return -1;
  }
  bool Contains(const T* node) const { return IndexOf(node) >= 0; }

  // Appends without a duplicate check; the new position.
  int Add(T* node) {
    Prune();
    if (m_items.GetCount() == m_items.GetCapacity()) {
      m_items.SetCapacity(m_items.GetCapacity() == 0 ? 1 : m_items.GetCapacity() * 2);
    }
    m_items.Add(PNodeHandle<T>(node));
    if (node == nullptr) {
      m_prunedAt = ~std::uint64_t(0);  // a null entry goes at the next pass
    }
    return m_items.GetCount() - 1;
  }
  // Removes the first occurrence, keeping the order; false when not listed.
  bool Remove(const T* node) {
    int i = IndexOf(node);
    if (i < 0) {
      return false;
    }
    m_items.RemoveAt(i);
    return true;
  }
  void RemoveAt(int i) { m_items.RemoveAt(i); }
  void Clear() { m_items.Clear(); }
  void SetCapacity(int n) { m_items.SetCapacity(n); }
  int GetCapacity() const { return m_items.GetCapacity(); }

  // The living entries, in order, appended to out.
  template <class U, int N>
  void CopyTo(PBaseArray<U, N>& out) const {
    Prune();
    for (int i = 0; i < m_items.GetCount(); ++i) {
      out.Add(m_items[i].Get());
    }
  }

 private:
  // Only when a node died since the last pass: filling a list stays linear.
  void Prune() const {
    const std::uint64_t removals = PLiveNodes::GetRemovals();
    if (removals == m_prunedAt) {
      return;
    }
    for (int i = m_items.GetCount() - 1; i >= 0; --i) {
      if (m_items[i].Get() == nullptr) {
        m_items.RemoveAt(i);
      }
    }
    m_prunedAt = removals;
  }

  mutable PStdArray<PNodeHandle<T>> m_items;
  mutable std::uint64_t m_prunedAt = ~std::uint64_t(0);
};
