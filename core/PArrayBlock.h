#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/MemMgr/MemMgr.h"

// Slot blocks of the container templates. A block is exactly count x element size bytes
// from the array heap; a byte count past 32 bits is asked for as the largest size, so the
// request fails and the heaps stop the program. The templates still keep their old block
// when a block comes back null.
namespace PArrayBlock {

// The capacity a full array grows to: twice the capacity, or first when it is 0.
constexpr int64_t GrowCapacity(int capacity, int first) {
  return capacity == 0 ? int64_t(first) : int64_t(capacity) * 2;
}

inline void* Alloc(int64_t count, size_t elementSize) {
  uint64_t bytes = uint64_t(count) * elementSize;
  if (count < 0 || count > INT32_MAX || bytes > UINT32_MAX) {
    bytes = SIZE_MAX;
  }
  return ::operator new[](size_t(bytes), PHEAP_ARRAYS);
}

inline void Free(void* block) { ::operator delete[](block); }

// A block of n default-constructed T; null when the allocation failed.
template <class T>
T* AllocConstructed(int64_t n) {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned element type");
  T* block = static_cast<T*>(Alloc(n, sizeof(T)));
  if constexpr (!std::is_trivially_default_constructible_v<T>) {
    if (block != nullptr) {
      for (int64_t k = 0; k < n; ++k) {
        ::new (static_cast<void*>(block + k)) T;
      }
    }
  }
  return block;
}

// Destroys the n elements of a block made by AllocConstructed and frees it.
template <class T>
void FreeConstructed(T* block, int n) {
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (int k = 0; k < n; ++k) {
      block[k].~T();
    }
  }
  Free(block);
}

// For blocks of trivially copyable slots (pointers, PODs): replaces items by a new block of
// n slots holding the first keep old slots and frees the old block. On failure the array
// keeps its old block and false is returned.
template <class U>
bool Reallocate(U*& items, int keep, int64_t n) {
  U* block = static_cast<U*>(Alloc(n, sizeof(U)));
  if (block == nullptr) {
    return false;
  }
  if (keep > 0) {
    std::memcpy(static_cast<void*>(block), items, size_t(keep) * sizeof(U));
  }
  Free(items);
  items = block;
  return true;
}

// Pointer-slot growth shared by the pointer arrays: a full block grows to twice its
// capacity, or to first when it has none.
template <class U>
bool Grow(U*& items, int count, int& capacity, int first) {
  int64_t n = GrowCapacity(capacity, first);
  if (!Reallocate(items, count, n)) {
    return false;
  }
  capacity = int(n);
  return true;
}

// Nothing when n is the capacity; else a block of n slots holding the first
// min(capacity, n) old slots.
template <class U>
void SetSlotCapacity(U*& items, int& capacity, int n) {
  if (n == capacity) {
    return;
  }
  if (Reallocate(items, capacity < n ? capacity : n, n)) {
    capacity = n;
  }
}

// Moves slots i..count-1 of a pointer block up by one (the block has room for one more).
template <class U>
void OpenSlot(U** items, int count, int i) {
  std::memmove(static_cast<void*>(items + i + 1), items + i, size_t(count - i) * sizeof(U*));
}

// Moves slots i+1..count-1 of a pointer block down by one over slot i.
template <class U>
void CloseSlot(U** items, int count, int i) {
  std::memmove(static_cast<void*>(items + i), items + i + 1, size_t(count - i - 1) * sizeof(U*));
}

// Index of the first slot holding p, or -1.
template <class U>
int FindSlot(U* const* items, int count, const U* p) {
  for (int i = 0; i < count; ++i) {
    if (items[i] == p) {
      return i;
    }
  }
  return -1;
}

}  // namespace PArrayBlock
