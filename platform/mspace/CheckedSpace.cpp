#include "platform/mspace/CheckedSpace.h"

#include "platform/mspace/SpaceCommon.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace checked {
namespace {
using mspace_detail::AlignUp;
constexpr std::size_t kSpaceMagic = 0x6b72766d63686b64ull;
constexpr std::uint32_t kBlockMagic = 0x6b626c6bu;
constexpr std::uint32_t kMappedFlag = 1;

// Sits right before the caller's bytes; poisoned while the block is out.
struct Header {
  Space* space;
  std::size_t bytes;     // what the caller asked for
  std::size_t charge;    // what the block counts for in its space
  std::uint32_t offset;  // from the malloc block to the caller's bytes
  std::uint32_t magic;
};
static_assert(sizeof(Header) == 32);
constexpr std::size_t kLead = sizeof(Header);
}  // namespace

struct Space {
  std::size_t magic;
  std::size_t segmentBytes;
  std::size_t inUse;     // block sizes in the segments
  std::size_t overhead;  // the space record and one fence per segment
  std::size_t mappedBytes;
  std::size_t footprintLimit;
  std::uint32_t flags;
};

namespace {
constexpr std::size_t kFence = 64;

inline std::size_t TakenBytes(const Space* s) { return s->segmentBytes + s->mappedBytes; }
inline std::size_t FreeBytes(const Space* s) { return s->segmentBytes - s->inUse - s->overhead; }

// Books nb bytes (bytes asked) in s as the carving space would; false when it cannot grow.
bool Charge(Space* s, std::size_t nb, std::size_t bytes, std::uint32_t* flags) {
  *flags = 0;
  if (nb <= FreeBytes(s)) {
    s->inUse += nb;
    return true;
  }
  std::size_t fp = TakenBytes(s);
  if (bytes >= kMSpaceMapThreshold) {
    std::size_t length = AlignUp(nb + 48, mspace_detail::kPageSize);
    if (fp > s->footprintLimit || length > s->footprintLimit - fp) {
      return false;
    }
    s->mappedBytes += length;
    *flags = kMappedFlag;
    return true;
  }
  std::size_t grow = mspace_detail::GrowSize(fp, s->footprintLimit, nb + kFence);
  if (!grow) {
    return false;
  }
  // The old free tail stays usable (it becomes a free chunk there), but a block needs room
  // in one piece: book it in the new segment.
  s->segmentBytes += grow;
  s->overhead += kFence;
  s->inUse += nb;
  return true;
}

void Uncharge(Space* s, std::size_t nb, std::uint32_t flags) {
  if (flags & kMappedFlag) {
    s->mappedBytes -= AlignUp(nb + 48, mspace_detail::kPageSize);
  } else {
    s->inUse -= nb;
  }
}

inline Header* HeaderOf(const void* mem) {
  return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(mem)) - kLead);
}

// Reads a block's header (poisoned) into h; stops on a block that is not ours.
void ReadHeader(const void* mem, Header* h) {
  Header* at = HeaderOf(mem);
  ASAN_UNPOISON_MEMORY_REGION(at, kLead);
  std::memcpy(h, at, kLead);
  ASAN_POISON_MEMORY_REGION(at, kLead);
  if (h->magic != kBlockMagic || !h->space || h->space->magic != kSpaceMagic) {
    mspace_detail::Corrupt("block not in use", mem);
  }
}

void* Place(Space* s, std::size_t alignment, std::size_t bytes) {
  if (bytes > mspace_detail::kMaxRequest) {
    return nullptr;
  }
  std::size_t nb = mspace_detail::BlockSize(bytes);
  std::uint32_t flags;
  if (!Charge(s, nb, bytes, &flags)) {
    return nullptr;
  }
  std::size_t slack = alignment > kMSpaceAlignment ? alignment : 0;
  char* raw = static_cast<char*>(std::malloc(bytes + kLead + slack));
  if (!raw) {
    Uncharge(s, nb, flags);
    return nullptr;
  }
  std::uintptr_t mem = AlignUp(reinterpret_cast<std::uintptr_t>(raw) + kLead, alignment);
  Header* h = HeaderOf(reinterpret_cast<void*>(mem));
  h->space = s;
  h->bytes = bytes;
  h->charge = nb;
  h->offset = static_cast<std::uint32_t>(mem - reinterpret_cast<std::uintptr_t>(raw));
  h->magic = kBlockMagic;
  h->charge |= flags;  // block sizes are multiples of 16: the low bits carry the flag
  ASAN_POISON_MEMORY_REGION(raw, h->offset);
  return reinterpret_cast<void*>(mem);
}
}  // namespace

Space* Create(void* base, std::size_t size) {
  if (!base || size < kMSpaceMinBlock) {
    return nullptr;
  }
  Space* s = reinterpret_cast<Space*>(AlignUp(reinterpret_cast<std::uintptr_t>(base), 16));
  std::memset(static_cast<void*>(s), 0, sizeof(Space));
  s->magic = kSpaceMagic;
  s->segmentBytes = size;
  s->overhead = AlignUp(sizeof(Space), 16) + 16 + kFence;
  s->footprintLimit = ~std::size_t(0);
  return s;
}

// Blocks still out are left alone: the leak checker reports the ones nobody holds.
void Destroy(Space* s) {
  if (s) {
    s->magic = 0;
  }
}

void* Malloc(Space* s, std::size_t bytes) { return Place(s, kMSpaceAlignment, bytes); }

void* Memalign(Space* s, std::size_t alignment, std::size_t bytes) {
  if (alignment < kMSpaceAlignment) {
    alignment = kMSpaceAlignment;
  }
  if (!mspace_detail::IsPowerOfTwo(alignment)) {
    alignment = mspace_detail::RoundPowerOfTwo(alignment);
  }
  if (!alignment || alignment > (std::size_t(1) << 30)) {
    return nullptr;
  }
  return Place(s, alignment, bytes);
}

void Free(void* mem) {
  if (!mem) {
    return;
  }
  Header h;
  ReadHeader(mem, &h);
  Uncharge(h.space, h.charge & ~std::size_t(15), static_cast<std::uint32_t>(h.charge & 15));
  char* raw = static_cast<char*>(mem) - h.offset;
  ASAN_UNPOISON_MEMORY_REGION(raw, h.offset);
  std::memset(HeaderOf(mem), 0, kLead);
  std::free(raw);
}

void FreeRun(void* const* blocks, int count) {
  for (int i = 0; i < count; ++i) {
    Free(blocks[i]);
  }
}

void* Realloc(Space* space, void* mem, std::size_t bytes) {
  if (!mem) {
    return Malloc(space, bytes);
  }
  if (bytes == 0) {
    Free(mem);
    return nullptr;
  }
  Header h;
  ReadHeader(mem, &h);
  // Always moves, so stale pointers to the old block are caught.
  void* moved = Malloc(h.space, bytes);
  if (!moved) {
    return nullptr;
  }
  std::memcpy(moved, mem, h.bytes < bytes ? h.bytes : bytes);
  Free(mem);
  return moved;
}

Space* Owner(const void* mem) {
  Header h;
  ReadHeader(mem, &h);
  return h.space;
}

std::size_t UsableSize(const void* mem) {
  Header h;
  ReadHeader(mem, &h);
  return h.bytes;
}

MSpaceUsage Usage(const Space* s) {
  return {s->segmentBytes, s->inUse + s->overhead + s->mappedBytes, s->mappedBytes};
}

std::size_t Footprint(const Space* s) { return TakenBytes(s); }
void SetFootprintLimit(Space* s, std::size_t limit) { s->footprintLimit = limit; }
std::size_t FootprintLimit(const Space* s) { return s->footprintLimit; }
}  // namespace checked
