/*
 * Forwards the public memory space calls to one of two implementations, picked at compile time
 * through the namespace alias impl. An MSpace pointer is the implementation's Space pointer under
 * another type, so Of and the casts on results change the type alone. Free, owner and size calls
 * take just the block, from which the implementation finds the space. The failure exit that the
 * implementations share is defined here too.
 */
#include "platform/mspace/MSpace.h"

#include "platform/mspace/SpaceCommon.h"

#include <cstdio>
#include <cstdlib>

#if KORVANTA_ASAN
#include "platform/mspace/CheckedSpace.h"
namespace impl = checked;
#else
#include "platform/mspace/CarveSpace.h"
namespace impl = carve;
#endif

namespace {
inline impl::Space* Of(MSpace* s) { return reinterpret_cast<impl::Space*>(s); }
inline const impl::Space* Of(const MSpace* s) { return reinterpret_cast<const impl::Space*>(s); }
}  // namespace

// Does not return, so a caller such as ReadHeader can go on after its check without an error path.
void mspace_detail::Corrupt(const char* what, const void* where) {
  std::fprintf(stderr, "memory space: %s at %p\n", what, where);
  std::fflush(stderr);
  std::abort();
}

MSpace* MSpaceCreate(void* base, std::size_t size) {
  return reinterpret_cast<MSpace*>(impl::Create(base, size));
}
void MSpaceDestroy(MSpace* s) { impl::Destroy(Of(s)); }
void* MSpaceMalloc(MSpace* s, std::size_t bytes) { return impl::Malloc(Of(s), bytes); }
void* MSpaceMemalign(MSpace* s, std::size_t alignment, std::size_t bytes) {
  return impl::Memalign(Of(s), alignment, bytes);
}
void* MSpaceRealloc(MSpace* s, void* block, std::size_t bytes) {
  return impl::Realloc(Of(s), block, bytes);
}
void MSpaceFree(void* block) { impl::Free(block); }
void MSpaceFreeRun(void* const* blocks, int count) { impl::FreeRun(blocks, count); }
MSpace* MSpaceOwner(const void* block) { return reinterpret_cast<MSpace*>(impl::Owner(block)); }
std::size_t MSpaceUsableSize(const void* block) { return impl::UsableSize(block); }
std::size_t MSpaceBlockRoom(std::size_t bytes) {
#if KORVANTA_ASAN
  return bytes;  // every block holds exactly what was asked, so overruns are caught
#else
  // A request of 20 bytes takes AlignUp(36, 16) = 48, which leaves 32 for the caller.
  return mspace_detail::BlockSize(bytes) - mspace_detail::kBlockOverhead;
#endif
}
MSpaceUsage MSpaceGetUsage(const MSpace* s) { return impl::Usage(Of(s)); }
std::size_t MSpaceFootprint(const MSpace* s) { return impl::Footprint(Of(s)); }
void MSpaceSetFootprintLimit(MSpace* s, std::size_t limit) {
  impl::SetFootprintLimit(Of(s), limit);
}
std::size_t MSpaceFootprintLimit(const MSpace* s) { return impl::FootprintLimit(Of(s)); }
