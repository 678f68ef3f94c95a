#pragma once
// Independent allocator spaces under the engine heaps.
//
// A space starts on a block the caller supplies and grows by segments mapped from the
// operating system when that block is used up; a request of kMSpaceMapThreshold bytes or
// more that free memory cannot serve gets a mapping of its own, unmapped again on free.
// Spaces are never trimmed. Spaces take no locks: the caller serialises all operations on
// a space (and frees of its blocks). Every block is 16-byte aligned and records its owning
// space, so freeing and resizing never name the space.
//
// The normal build carves blocks out of the segments (CarveSpace.h). The sanitizer build
// (KORVANTA_ASAN) takes every block from the C run time's malloc with a poisoned header,
// keeping the same accounting, growth and footprint limit, so AddressSanitizer sees every
// fault in the blocks (CheckedSpace.h).
#include <cstddef>

struct MSpace;

inline constexpr std::size_t kMSpaceAlignment = 16;
inline constexpr std::size_t kMSpaceMapThreshold = 262144;
// Size step of the memory the spaces map from the operating system.
inline constexpr std::size_t kMSpaceGranularity = 65536;
// Smallest block a space can be created on.
inline constexpr std::size_t kMSpaceMinBlock = 16384;

struct MSpaceUsage {
  std::size_t segmentBytes;  // the first block and every segment mapped later (not own mappings)
  std::size_t usedBytes;     // blocks in use with their overhead, own mappings included
  std::size_t mappedBytes;   // the own mappings of large blocks alone
};

// Creates a space on [base, base + size); the space's records live at the start of the
// block. Null when the block is too small. The caller keeps ownership of the block.
MSpace* MSpaceCreate(void* base, std::size_t size);
// Releases every segment and mapping the space made; the first block is the caller's.
void MSpaceDestroy(MSpace* space);

void* MSpaceMalloc(MSpace* space, std::size_t bytes);
// alignment: a power of two (rounded up to one otherwise).
void* MSpaceMemalign(MSpace* space, std::size_t alignment, std::size_t bytes);
// Null block: allocates from space. Otherwise resizes in the block's own space (space is not
// used); bytes 0 frees the block and returns null. On failure returns null and the block is
// untouched.
void* MSpaceRealloc(MSpace* space, void* block, std::size_t bytes);
// Frees into the owning space; null is ignored.
void MSpaceFree(void* block);
// Frees count blocks (none null) of a teardown, in order. Each is merged with its free
// neighbours at once rather than kept for the next request of its size, so the memory of
// a tree freed whole is handed out again in address order, as when it was first made.
void MSpaceFreeRun(void* const* blocks, int count);

MSpace* MSpaceOwner(const void* block);
std::size_t MSpaceUsableSize(const void* block);
// What MSpaceUsableSize answers at least for every block asked for with bytes (at least bytes),
// worked out without the block.
std::size_t MSpaceBlockRoom(std::size_t bytes);

MSpaceUsage MSpaceGetUsage(const MSpace* space);
// Bytes taken from the system: the first block, segments and own mappings.
std::size_t MSpaceFootprint(const MSpace* space);
// Growth that would take the footprint above limit fails. Default: no limit.
void MSpaceSetFootprintLimit(MSpace* space, std::size_t limit);
std::size_t MSpaceFootprintLimit(const MSpace* space);
