#include "engine/PNodeHandle.h"

#include "core/MemMgr/MemMgr.h"

std::uint64_t PLiveNodes::AddInNewSlot(PNode* node) {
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
  const std::uint32_t slot = s_count++;
  s_entries[slot].serial = 0;
  return Take(slot, node);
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
