#pragma once
// The checked space of the sanitizer build: every block comes from the C run time's malloc
// behind a poisoned header that records its space and size. The space keeps the carving
// space's accounting (block sizes, segments, own mappings, footprint limit), so usage,
// growth and failures read the same, while AddressSanitizer sees every overrun, stale use
// and double free.
#include "platform/mspace/MSpace.h"

#include <cstddef>

namespace checked {
struct Space;

Space* Create(void* base, std::size_t size);
void Destroy(Space* space);
void* Malloc(Space* space, std::size_t bytes);
void* Memalign(Space* space, std::size_t alignment, std::size_t bytes);
void* Realloc(Space* space, void* block, std::size_t bytes);
void Free(void* block);
Space* Owner(const void* block);
std::size_t UsableSize(const void* block);
MSpaceUsage Usage(const Space* space);
std::size_t Footprint(const Space* space);
void SetFootprintLimit(Space* space, std::size_t limit);
std::size_t FootprintLimit(const Space* space);
}  // namespace checked
