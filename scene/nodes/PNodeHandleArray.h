#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PNodeAddressIndex.h"

// An ordered list of nodes held by handle, not owned: a node deleted while listed reads null
// and is dropped from the list at the next change or count. Growth doubles the capacity (1
// when empty). Main thread only.
//
// A list of kIndexedFrom entries or more keys them by address from its first lookup on, so the
// membership test and removal no longer search: a removal leaves a hole that the next read of a position closes,
// and every position reads as in a list that closed it at once. A list that ever holds a node
// twice searches as a short one does.
template <class T>
class PNodeHandleArray {
 public:
  static constexpr int kIndexedFrom = 32;

  PNodeHandleArray() = default;
  PNodeHandleArray(const PNodeHandleArray&) = delete;
  PNodeHandleArray& operator=(const PNodeHandleArray&) = delete;
  ~PNodeHandleArray() { delete m_index; }

  // Living entries.
  int GetCount() const {
    Prune();
    return m_items.GetCount() - m_holes;
  }
  bool IsEmpty() const { return GetCount() == 0; }
  // Entry i of the living entries (i below GetCount), or null when it died since.
  T* Get(int i) const {
    CloseHoles();
    return m_items[i].Get();
  }
  T* operator[](int i) const { return Get(i); }

  // The position of the node, -1 when not listed.
  int IndexOf(const T* node) const {
    if (node == nullptr) {
      return -1;
    }
    Prune();
    CloseHoles();
    if (Keyed()) {
      return Slot(node);
    }
    for (int i = 0; i < m_items.GetCount(); ++i) {
      if (m_items[i].Get() == node) {
        return i;
      }
    }
    return -1;
  }
  bool Contains(const T* node) const {
    if (Keyed()) {
      return node != nullptr && Slot(node) >= 0;
    }
    return IndexOf(node) >= 0;
  }

  // Appends without a duplicate check; the new position.
  int Add(T* node) {
    Prune();
    if (m_holes > 0 && m_holes * 2 >= m_items.GetCount()) {
      CloseHoles();
    }
    if (m_items.GetCount() == m_items.GetCapacity()) {
      m_items.SetCapacity(m_items.GetCapacity() == 0 ? 1 : m_items.GetCapacity() * 2);
    }
    const int raw = m_items.GetCount();
    const int at = raw - m_holes;
    m_items.Add(PNodeHandle<T>(node));
    if (node == nullptr) {
      ++m_holes;  // a null entry goes at the next pass
    } else if (m_index != nullptr) {
      if (Slot(node) >= 0) {
        DropIndex();  // listed twice: the list searches from now on
      } else {
        m_index->Set(node, raw);
      }
    }
    return at;
  }
  // Removes the first occurrence, keeping the order; false when not listed.
  bool Remove(const T* node) {
    if (!Keyed()) {
      const int i = IndexOf(node);
      if (i < 0) {
        return false;
      }
      m_items.RemoveAt(i);
      return true;
    }
    const int at = node != nullptr ? Slot(node) : -1;
    if (at < 0) {
      return false;
    }
    Unlist(at);
    return true;
  }
  void RemoveAt(int i) {
    CloseHoles();
    if (!Keyed()) {
      m_items.RemoveAt(i);
      return;
    }
    Unlist(i);
  }
  void Clear() {
    m_items.Clear();
    delete m_index;
    m_index = nullptr;
    m_holes = 0;
    m_stale = 0;
    m_searchOnly = false;
  }
  void SetCapacity(int n) {
    CloseHoles();
    m_items.SetCapacity(n);
  }
  int GetCapacity() const { return m_items.GetCapacity(); }

  // The living entries, in order, appended to out.
  template <class U, int N>
  void CopyTo(PBaseArray<U, N>& out) const {
    Prune();
    CloseHoles();
    for (int i = 0; i < m_items.GetCount(); ++i) {
      out.Add(m_items[i].Get());
    }
  }

 private:
  // The raw slot of a listed living node, else -1: an address entry counts only while its
  // slot's handle still reads that node.
  int Slot(const T* node) const {
    const int* at = m_index->Find(node);
    return at != nullptr && m_items[*at].Get() == node ? *at : -1;
  }
  void Unlist(int raw) {
    if (const T* node = m_items[raw].Get()) {
      m_index->Erase(node);
    } else {
      ++m_stale;
    }
    m_items[raw].Reset();
    ++m_holes;
  }
  // Whether lookups go through the address keys, which a long list makes at its first lookup
  // (filling a list makes none).
  bool Keyed() const {
    if (m_index == nullptr && !m_searchOnly && m_items.GetCount() - m_holes >= kIndexedFrom) {
      BuildIndex();
    }
    return m_index != nullptr;
  }
  void DropIndex() const {
    delete m_index;
    m_index = nullptr;
    m_searchOnly = true;
  }
  // Keys every entry; a node listed twice leaves the list searching.
  void BuildIndex() const {
    delete m_index;
    m_index = new PNodeAddressIndex;
    m_stale = 0;
    m_index->Reserve(std::size_t(m_items.GetCapacity()));
    for (int i = 0; i < m_items.GetCount(); ++i) {
      if (T* node = m_items[i].Get()) {
        if (m_index->Find(node) != nullptr) {
          DropIndex();
          return;
        }
        m_index->Set(node, i);
      }
    }
  }
  // Drops the removed entries, keeping the dead ones where they are (they go at Prune).
  void CloseHoles() const {
    if (m_holes == 0) {
      return;
    }
    int kept = 0;
    for (int i = 0; i < m_items.GetCount(); ++i) {
      const PNodeHandle<T> item = m_items[i];
      if (item.GetSerial() == 0) {
        continue;
      }
      if (m_index != nullptr && kept != i) {
        if (T* node = item.Get()) {
          m_index->Set(node, kept);
        }
      }
      m_items[kept++] = item;
    }
    while (m_items.GetCount() > kept) {
      m_items.RemoveAt(m_items.GetCount() - 1);
    }
    m_holes = 0;
  }
  // Only when a node died since the last pass: filling a list stays linear. The dead go with
  // the holes. A dead node's address key stays (it reads no slot that holds another node)
  // until the stale keys outnumber the living, when the keys are made again.
  void Prune() const {
    const std::uint64_t removals = PLiveNodes::GetRemovals();
    if (removals == m_prunedAt) {
      return;
    }
    int kept = 0;
    for (int i = 0; i < m_items.GetCount(); ++i) {
      const PNodeHandle<T> item = m_items[i];
      if (T* node = item.Get()) {
        if (m_index != nullptr && kept != i) {
          m_index->Set(node, kept);
        }
        m_items[kept++] = item;
      } else if (item.GetSerial() != 0) {
        ++m_stale;
      }
    }
    while (m_items.GetCount() > kept) {
      m_items.RemoveAt(m_items.GetCount() - 1);
    }
    m_holes = 0;
    m_prunedAt = removals;
    if (m_index != nullptr && m_stale > kept) {
      BuildIndex();
    }
  }

  mutable PStdArray<PNodeHandle<T>> m_items;
  mutable std::uint64_t m_prunedAt = ~std::uint64_t(0);
  // Entries of m_items that are holes (removed, or added null).
  mutable int m_holes = 0;
  // Address keys of listed nodes that died since the keys were made.
  mutable int m_stale = 0;
  mutable bool m_searchOnly = false;
  mutable PNodeAddressIndex* m_index = nullptr;  // owned; null while the list searches
};
