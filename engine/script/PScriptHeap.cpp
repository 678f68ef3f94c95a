#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include "core/MemMgr/MemMgr.h"

// The interpreter's raw domain (its large blocks, and what its object allocator asks of the
// raw domain) and the arenas of its small-object allocator come from "PHEAP_PYTHON". The
// interpreter's own small-object allocator keeps its arena, pool and size-class design; the
// heaps serve whole arenas. The heaps take one lock, so the raw domain may be called from any
// thread, as the interpreter expects.
namespace {

void* RawMalloc(void*, size_t size) {
  return PHeapManager::Alloc(size != 0 ? size : 1, PHEAP_PYTHON);
}

void* RawCalloc(void*, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    return nullptr;
  }
  size_t bytes = count * size;
  return PHeapManager::Calloc(bytes != 0 ? bytes : 1, PHEAP_PYTHON);
}

// A resize to 0 keeps a block (the interpreter's contract), unlike the heaps' own.
void* RawRealloc(void*, void* block, size_t size) {
  return PHeapManager::Realloc(block, size != 0 ? size : 1, PHEAP_PYTHON);
}

void RawFree(void*, void* block) {
  if (block != nullptr) {
    PHeapManager::Free(block);
  }
}

void* ArenaAlloc(void*, size_t size) { return PHeapManager::Alloc(size, PHEAP_PYTHON); }
void ArenaFree(void*, void* block, size_t) { PHeapManager::Free(block); }

}  // namespace

void PScriptInstallHeap() {
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  PHeapManager::Init();
  PyMemAllocatorEx raw{nullptr, &RawMalloc, &RawCalloc, &RawRealloc, &RawFree};
  PyMem_SetAllocator(PYMEM_DOMAIN_RAW, &raw);
  PyObjectArenaAllocator arenas{nullptr, &ArenaAlloc, &ArenaFree};
  PyObject_SetArenaAllocator(&arenas);
}
