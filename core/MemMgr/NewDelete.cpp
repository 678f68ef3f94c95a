// The program's global operator new and delete: every object and array lands in the
// engine heaps, 16-byte aligned. Plain forms never return null: when no heap can serve,
// the program stops with the out-of-memory box, quiet failure or not. The nothrow forms
// return null only with quiet failure set.
#include "core/MemMgr/MemMgr.h"

#include <cstddef>
#include <new>

void* PHeapAllocateForOperator(std::size_t alignment, std::size_t size, int heap, bool mayFail);

// Named by the link options of core, so every program that links core gets these operators
// even where the sanitizer run time offers its own.
extern "C" void KorvantaHeapOperators() {}

#if KORVANTA_TSAN
// Under ThreadSanitizer its run time's operators serve every block, so that it follows each
// one across threads; a heap's operator takes a block from them too.
void* operator new(std::size_t size, int) { return ::operator new(size); }
void* operator new[](std::size_t size, int) { return ::operator new[](size); }
void operator delete(void* p, int) noexcept { ::operator delete(p); }
void operator delete[](void* p, int) noexcept { ::operator delete[](p); }
#else
namespace {
constexpr std::size_t kAlign = 16;
inline std::size_t Align(std::align_val_t a) {
  std::size_t n = static_cast<std::size_t>(a);
  return n < kAlign ? kAlign : n;
}
}  // namespace

void* operator new(std::size_t size) {
  return PHeapAllocateForOperator(kAlign, size, PHEAP_GENERIC, false);
}
void* operator new[](std::size_t size) {
  return PHeapAllocateForOperator(kAlign, size, PHEAP_ARRAYS, false);
}
void* operator new(std::size_t size, int heap) {
  return PHeapAllocateForOperator(kAlign, size, heap, false);
}
void* operator new[](std::size_t size, int heap) {
  return PHeapAllocateForOperator(kAlign, size, heap, false);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return PHeapAllocateForOperator(Align(a), size, PHEAP_GENERIC, false);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return PHeapAllocateForOperator(Align(a), size, PHEAP_ARRAYS, false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return PHeapAllocateForOperator(kAlign, size, PHEAP_GENERIC, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return PHeapAllocateForOperator(kAlign, size, PHEAP_ARRAYS, true);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return PHeapAllocateForOperator(Align(a), size, PHEAP_GENERIC, true);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return PHeapAllocateForOperator(Align(a), size, PHEAP_ARRAYS, true);
}

void operator delete(void* p) noexcept { PHeapManager::Free(p); }
void operator delete[](void* p) noexcept { PHeapManager::Free(p); }
void operator delete(void* p, std::size_t) noexcept { PHeapManager::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { PHeapManager::Free(p); }
void operator delete(void* p, int) noexcept { PHeapManager::Free(p); }
void operator delete[](void* p, int) noexcept { PHeapManager::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { PHeapManager::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { PHeapManager::Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { PHeapManager::Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { PHeapManager::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { PHeapManager::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { PHeapManager::Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  PHeapManager::Free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  PHeapManager::Free(p);
}
#endif
