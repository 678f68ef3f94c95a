#pragma once
#include <cstdint>
#include <vector>

#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"

// Node address to a number, in one table of open addressing (linear probing, entries moved
// back on erase): a lookup reads one run of neighbouring entries and no entry is a block of
// its own.
class PNodeAddressIndex {
 public:
  bool Empty() const { return m_used == 0; }
  // The number of key, or null.
  int* Find(const void* key) {
    if (m_used == 0) {
      return nullptr;
    }
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      Entry& e = m_table[i];
      if (e.key == key) {
        return &e.value;
      }
      if (e.key == nullptr) {
        return nullptr;
      }
    }
  }
  // Adds key or sets its number; key is never null.
  void Set(const void* key, int value) {
    if (int* at = Find(key)) {
      *at = value;
      return;
    }
    if ((m_used + 1) * 2 > m_table.size()) {
      Rehash(m_table.empty() ? 16 : m_table.size() * 2);
    }
    std::size_t i = Home(key);
    while (m_table[i].key != nullptr) {
      i = (i + 1) & Mask();
    }
    m_table[i] = Entry{key, value};
    ++m_used;
  }
  void Erase(const void* key) {
    if (m_used == 0) {
      return;
    }
    std::size_t i = Home(key);
    while (m_table[i].key != key) {
      if (m_table[i].key == nullptr) {
        return;
      }
      i = (i + 1) & Mask();
    }
    // Entries after the gap that may not pass it move back into it.
    for (std::size_t j = (i + 1) & Mask(); m_table[j].key != nullptr; j = (j + 1) & Mask()) {
      std::size_t home = Home(m_table[j].key);
      bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        m_table[i] = m_table[j];
        i = j;
      }
    }
    m_table[i] = Entry{};
    --m_used;
  }
  void Clear() {
    m_table.clear();
    m_used = 0;
  }
  void Reserve(std::size_t n) {
    std::size_t size = 16;
    while (size < n * 2) {
      size *= 2;
    }
    if (size > m_table.size()) {
      Rehash(size);
    }
  }

 private:
  struct Entry {
    const void* key = nullptr;
    int value = 0;
  };
  std::size_t Mask() const { return m_table.size() - 1; }
  std::size_t Home(const void* key) const {
    std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(h >> 20) & Mask();
  }
  void Rehash(std::size_t size) {
    std::vector<Entry> old(size);
    old.swap(m_table);
    m_used = 0;
    for (const Entry& e : old) {
      if (e.key != nullptr) {
        std::size_t i = Home(e.key);
        while (m_table[i].key != nullptr) {
          i = (i + 1) & Mask();
        }
        m_table[i] = e;
        ++m_used;
      }
    }
  }

  std::vector<Entry> m_table;
  std::size_t m_used = 0;
};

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
