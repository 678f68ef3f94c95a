#pragma once
#include <cstdint>
#include <vector>

#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PNodeAddressIndex.h"

// An ordered list of distinct nodes held by handle, not owned, keyed by node address: adding,
// the membership test and removal cost O(1) whatever the length, so filling and emptying a
// list of a whole level's nodes stays linear. A removal leaves a hole that the next positional
// read (count, index, entry) closes, so positions read as in a list that closed it at once; a
// node deleted while listed reads null and goes at the same time. Main thread only.
template <class T>
class PNodeKeyedList {
 public:
  // Living entries.
  int GetCount() const {
    Compact();
    return int(m_slots.size());
  }
  bool IsEmpty() const { return GetCount() == 0; }
  // Entry i of the living entries (i below GetCount), or null when it died since.
  T* Get(int i) const {
    Compact();
    return m_slots[std::size_t(i)].handle.Get();
  }
  T* operator[](int i) const { return Get(i); }

  bool Contains(const T* node) const { return Find(node) != nullptr; }
  // The position of the node, -1 when not listed.
  int IndexOf(const T* node) const {
    if (!Contains(node)) {
      return -1;
    }
    Compact();
    return *Find(node);
  }

  // Appends unless listed (or null); true when appended.
  bool AddOnce(T* node) {
    if (node == nullptr || Contains(node)) {
      return false;
    }
    if (m_holes > 0 && m_holes * 2 >= m_slots.size()) {
      Compact();
    }
    m_index.Set(node, int(m_slots.size()));
    m_slots.push_back(Slot{node, PNodeHandle<T>(node)});
    return true;
  }
  // Removes the node, keeping the order of the others; false when not listed.
  bool Remove(const T* node) {
    int* at = Find(node);
    if (at == nullptr) {
      return false;
    }
    m_slots[std::size_t(*at)] = Slot{};
    m_index.Erase(node);
    ++m_holes;
    return true;
  }
  void Clear() {
    m_slots.clear();
    m_index.Clear();
    m_holes = 0;
  }
  void Reserve(int n) {
    m_slots.reserve(std::size_t(n));
    m_index.Reserve(std::size_t(n));
  }

  // The living entries, in order, appended to out.
  template <class U, int N>
  void CopyTo(PBaseArray<U, N>& out) const {
    for (const Slot& slot : m_slots) {
      if (T* node = slot.handle.Get()) {
        out.Add(node);
      }
    }
  }

  // An entry: the node as added (null for a hole) and its handle.
  struct Slot {
    T* node = nullptr;
    PNodeHandle<T> handle;
  };

  // Walks the living entries in order; the list must not change during the walk.
  class Iterator {
   public:
    Iterator(const Slot* at, const Slot* end) : m_at(at), m_end(end) { Skip(); }
    T* operator*() const { return m_at->handle.Get(); }
    Iterator& operator++() {
      ++m_at;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

   private:
    void Skip() {
      while (m_at != m_end && m_at->handle.Get() == nullptr) {
        ++m_at;
      }
    }
    const Slot* m_at;
    const Slot* m_end;
  };
  Iterator begin() const { return Iterator(m_slots.data(), m_slots.data() + m_slots.size()); }
  Iterator end() const {
    const Slot* last = m_slots.data() + m_slots.size();
    return Iterator(last, last);
  }

 private:
  // The position entry of a listed living node, else null. The node is never read: an entry
  // counts only while its handle still reads that node, so a dead node's entry (or one of an
  // earlier node at the same address) is no match.
  int* Find(const T* node) const {
    if (node == nullptr) {
      return nullptr;
    }
    int* at = m_index.Find(node);
    if (at == nullptr || m_slots[std::size_t(*at)].handle.Get() != node) {
      return nullptr;
    }
    return at;
  }
  // Closes the holes and drops the dead, renumbering the rest: only after a removal or a
  // node's death since the last pass.
  void Compact() const {
    const std::uint64_t removals = PLiveNodes::GetRemovals();
    if (m_holes == 0 && removals == m_prunedAt) {
      return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
      const Slot slot = m_slots[i];
      if (slot.handle.Get() == nullptr) {
        // A dead node's entry goes, unless a later node at its address took it over.
        int* found = slot.node != nullptr ? m_index.Find(slot.node) : nullptr;
        if (found != nullptr && *found == int(i)) {
          m_index.Erase(slot.node);
        }
        continue;
      }
      m_index.Set(slot.node, int(kept));
      m_slots[kept++] = slot;
    }
    m_slots.resize(kept);
    m_holes = 0;
    m_prunedAt = removals;
  }

  mutable std::vector<Slot> m_slots;
  mutable PNodeAddressIndex m_index;
  mutable std::size_t m_holes = 0;
  mutable std::uint64_t m_prunedAt = ~std::uint64_t(0);
};
