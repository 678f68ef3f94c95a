#pragma once
// The carving space: blocks cut out of the space's segments, with boundary tags,
// immediate coalescing and segregated free lists (exact lists below 1 KiB, sixteen
// lists per power of two above), found through a two-level bitmap.
#include "platform/mspace/MSpace.h"

#include <cstddef>

namespace carve {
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
// Walks every segment and free list; false (with a line on stderr) on the first broken record.
bool Check(const Space* space);
}  // namespace carve
