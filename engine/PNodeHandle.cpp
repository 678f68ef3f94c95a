#include "engine/PNodeHandle.h"

#include "core/MemMgr/MemMgr.h"

std::uint64_t PLiveNodes::Add(PNode* node) {
  std::uint32_t slot;
  if (s_freeCount != 0) {
    slot = s_free[--s_freeCount];
    // The entries of slots freed by a teardown are cold: the one the next node takes is
    // fetched now.
    if (s_freeCount != 0) {
      __builtin_prefetch(&s_entries[s_free[s_freeCount - 1]], 1);
    }
  } else {
    if (s_count == s_capacity) {
      std::uint32_t capacity = s_capacity == 0 ? 1024 : s_capacity * 2;
      // The free stack never holds more than the slots, so it grows with them.
      void* stack = PHeapManager::Realloc(s_free, sizeof(std::uint32_t) * capacity, PHEAP_GENERIC);
      if (stack == nullptr) {
        return 0;
      }
      s_free = static_cast<std::uint32_t*>(stack);
      void* grown = PHeapManager::Realloc(s_entries, sizeof(Entry) * capacity, PHEAP_GENERIC);
      // Only with quiet heap failure: the node lives unregistered, its handles read null.
      if (grown == nullptr) {
        return 0;
      }
      s_entries = static_cast<Entry*>(grown);
      s_capacity = capacity;
    }
    slot = s_count++;
    s_entries[slot].serial = 0;
  }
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

void PLiveNodes::Remove(std::uint64_t serial) {
  std::uint32_t slot = std::uint32_t(serial);
  if (slot >= s_count || s_entries[slot].serial != serial || s_entries[slot].node == nullptr) {
    return;
  }
  Entry& e = s_entries[slot];
  e.node = nullptr;
  s_free[s_freeCount++] = slot;
  --s_live;
  ++s_removals;
}
