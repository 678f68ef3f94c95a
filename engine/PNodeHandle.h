#pragma once
#include <cstdint>

#include "engine/PNode.h"

// The registry of living nodes. Every node enters it when constructed and leaves it when
// destroyed; its serial names one slot and the slot's generation, so a check is one table
// read and never touches the node. Main thread only, as the nodes themselves.
class PLiveNodes {
 public:
  // A new serial for node (called by PNode's constructor).
  static std::uint64_t Add(PNode* node) {
    if (s_freeCount == 0) {
      return AddInNewSlot(node);
    }
    const std::uint32_t slot = s_free[--s_freeCount];
    // The entries of slots freed by a teardown are cold: the one the next node takes is
    // fetched now.
    if (s_freeCount != 0) {
      __builtin_prefetch(&s_entries[s_free[s_freeCount - 1]], 1);
    }
    return Take(slot, node);
  }
  // The slot becomes free; handles with that serial read null from now on.
  static void Remove(std::uint64_t serial);
  // The node that carries serial while it lives, else null.
  static PNode* Find(std::uint64_t serial) {
    std::uint32_t slot = std::uint32_t(serial);
    if (slot >= s_count) {
      return nullptr;
    }
    const Entry& e = s_entries[slot];
    return e.serial == serial ? e.node : nullptr;
  }
  // Nodes alive now.
  static int GetCount() { return s_live; }
  // Nodes removed since start; unchanged means every handle that read a node still does.
  static std::uint64_t GetRemovals() { return s_removals; }

 private:
  // A free slot keeps the serial it had last (its generation) with a null node.
  struct Entry {
    PNode* node;
    std::uint64_t serial;  // generation << 32 | slot; 0 before the slot's first use
  };
  // Add with no free slot: the next slot never used, the table grown when full.
  static std::uint64_t AddInNewSlot(PNode* node);
  // The slot's next generation, given to node.
  static std::uint64_t Take(std::uint32_t slot, PNode* node) {
    Entry& e = s_entries[slot];
    // Generation 0 is never used, so no live serial is 0.
    std::uint32_t generation = std::uint32_t(e.serial >> 32) + 1;
    if (generation == 0) {
      generation = 1;
    }
    e.node = node;
    e.serial = std::uint64_t(generation) << 32 | slot;
    ++s_live;
    return e.serial;
  }

  static inline Entry* s_entries = nullptr;
  static inline std::uint32_t s_count = 0;  // slots ever used
  static inline std::uint32_t s_capacity = 0;
  // The free slots, the one freed last on top: taking one reads this stack, not the (cold)
  // entry of the slot freed before it.
  static inline std::uint32_t* s_free = nullptr;
  static inline std::uint32_t s_freeCount = 0;
  static inline int s_live = 0;
  static inline std::uint64_t s_removals = 0;
};

// What keeps a node without owning it (listener lists, scripts, alarms, undo records, HUD
// and cursor pointers): a node pointer and its serial. Once the node is deleted the handle
// reads null, never freed memory. T is PNode or a node class.
template <class T = PNode>
class PNodeHandle {
 public:
  PNodeHandle() = default;
  PNodeHandle(T* node) { Set(node); }  // NOLINT: implicit, like the pointer it replaces

  PNodeHandle& operator=(T* node) {
    Set(node);
    return *this;
  }

  // The node while it lives, else null.
  T* Get() const {
    return m_node != nullptr && PLiveNodes::Find(m_serial) == Base(m_node) ? m_node : nullptr;
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    m_node = nullptr;
    m_serial = 0;
  }

  // Same node (both read null counts as the same).
  bool operator==(const PNodeHandle& other) const { return Get() == other.Get(); }
  bool operator==(const T* node) const { return Get() == node; }

  std::uint64_t GetSerial() const { return m_serial; }

 private:
  static const PNode* Base(const T* node) { return node; }
  void Set(T* node) {
    m_node = node;
    m_serial = node != nullptr ? Base(node)->GetSerial() : 0;
  }

  T* m_node = nullptr;
  std::uint64_t m_serial = 0;
};
