#include "platform/mspace/CarveSpace.h"

#include "platform/mspace/SpaceCommon.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// Block layout. A chunk is [prevFoot][head][payload...]; the payload starts 16 bytes in.
// head holds the chunk size (a multiple of 16) and three flags. The word after a chunk (the
// next chunk's prevFoot) is its footer: the owning space (keyed) while the chunk is in use,
// its size while it is free, so a free chunk can be found from its successor.
// Every segment ends in a fence record that reads as a chunk in use, so coalescing stops
// there. The top is the free tail of the newest segment; it is not in a free list.
// A directly mapped chunk starts behind a map record; its prevFoot holds the distance from
// the start of the mapping. Quick-list chunks keep their in-use tags and count as free.

namespace carve {
namespace {
using mspace_detail::AlignUp;
using mspace_detail::kMinBlock;

constexpr std::size_t kPinuse = 1;  // the previous chunk is in use
constexpr std::size_t kCinuse = 2;  // this chunk is in use
constexpr std::size_t kMapped = 4;  // this chunk has a mapping of its own
constexpr std::size_t kQuick = 8;   // freed onto a quick list: in use for its neighbours
constexpr std::size_t kFlagBits = 15;
constexpr std::size_t kSpaceMagic = 0x6b72766d73706163ull;
constexpr std::size_t kFooterKey = 0x5f3c9e27a1d4b68bull;

constexpr std::size_t kSmallLimit = 1024;  // exact lists below
constexpr int kSmallBins = 64;
constexpr int kSubBins = 16;
constexpr int kLevels = 38;  // powers of two 2^10 .. 2^47
constexpr int kBins = kSmallBins + kSubBins * kLevels;
constexpr int kMapWords = (kBins + 63) / 64;
// Freed small chunks wait on per-size quick lists (no merging) for the next request of
// their size; the lists are merged back before the space grows. The cap is high, so a
// tree of nodes freed whole serves the next one made (a level read after the last).
constexpr std::uint32_t kQuickCap = 1u << 20;

struct Chunk {
  std::size_t prevFoot;
  std::size_t head;
  Chunk* fd;
  Chunk* bk;
};

struct Segment {  // at the end of its segment, read as a chunk in use of size 0
  std::size_t prevFoot;
  std::size_t head;
  Segment* next;
  char* base;
  std::size_t size;
  Chunk* first;
  std::size_t external;  // the caller's block: not unmapped
  std::size_t pad;
};
static_assert(sizeof(Segment) % 16 == 0);

struct MapRecord {  // at the start of a direct mapping
  MapRecord* next;
  MapRecord* prev;
  std::size_t length;
  std::size_t pad;
};
constexpr std::size_t kMapLead = sizeof(MapRecord);
static_assert(kMapLead % 16 == 0);
}  // namespace

struct Space {
  std::size_t magic;
  Chunk* top;  // the fence of the newest segment when topSize is 0
  std::size_t topSize;
  std::size_t inUse;     // chunk bytes in use in the segments
  std::size_t overhead;  // records, fences and alignment slack in the segments
  std::size_t segmentBytes;
  std::size_t mappedBytes;
  std::size_t footprintLimit;
  std::size_t quickBytes;
  Segment* segments;
  MapRecord* maps;
  std::uint64_t summary;
  std::uint64_t map[kMapWords];
  Chunk* bins[kBins];
  Chunk* quick[kSmallBins];
  std::uint32_t quickCount[kSmallBins];
};

namespace {
inline Chunk* At(void* p, std::ptrdiff_t off) {
  return reinterpret_cast<Chunk*>(static_cast<char*>(p) + off);
}
inline Chunk* ChunkOf(const void* mem) { return At(const_cast<void*>(mem), -16); }
inline void* MemOf(Chunk* c) { return reinterpret_cast<char*>(c) + 16; }
inline std::size_t SizeOf(std::size_t head) { return head & ~kFlagBits; }
inline std::size_t FooterOf(const Space* s) {
  return reinterpret_cast<std::size_t>(s) ^ kFooterKey;
}

inline Space* OwnerFromFooter(std::size_t foot, const void* mem) {
  Space* s = reinterpret_cast<Space*>(foot ^ kFooterKey);
  if ((reinterpret_cast<std::uintptr_t>(s) & 15) || !s || s->magic != kSpaceMagic) {
    mspace_detail::Corrupt("block with a broken owner record", mem);
  }
  return s;
}

inline Chunk* UsedChunk(const void* mem, Space** owner) {
  Chunk* c = ChunkOf(mem);
  std::size_t head = c->head;
  if ((head & (kCinuse | kQuick)) != kCinuse || (reinterpret_cast<std::uintptr_t>(mem) & 15)) {
    mspace_detail::Corrupt("block not in use", mem);
  }
  *owner = OwnerFromFooter(At(c, SizeOf(head))->prevFoot, mem);
  return c;
}

inline int BinIndex(std::size_t size) {
  if (size < kSmallLimit) {
    return static_cast<int>(size >> 4);
  }
  int level = 63 - __builtin_clzll(size);
  int sub = static_cast<int>((size >> (level - 4)) & (kSubBins - 1));
  return kSmallBins + (level - 10) * kSubBins + sub;
}

inline std::size_t BinFloor(int idx) {
  if (idx < kSmallBins) {
    return std::size_t(idx) << 4;
  }
  int level = 10 + (idx - kSmallBins) / kSubBins;
  std::size_t sub = std::size_t((idx - kSmallBins) % kSubBins);
  return (kSubBins + sub) << (level - 4);
}

inline void Mark(Space* s, int idx) {
  s->map[idx >> 6] |= std::uint64_t(1) << (idx & 63);
  s->summary |= std::uint64_t(1) << (idx >> 6);
}

inline void Unmark(Space* s, int idx) {
  std::uint64_t& w = s->map[idx >> 6];
  w &= ~(std::uint64_t(1) << (idx & 63));
  if (!w) {
    s->summary &= ~(std::uint64_t(1) << (idx >> 6));
  }
}

inline void Insert(Space* s, Chunk* c, std::size_t size) {
  int idx = BinIndex(size);
  Chunk* h = s->bins[idx];
  c->fd = h;
  c->bk = nullptr;
  if (h) {
    h->bk = c;
  } else {
    Mark(s, idx);
  }
  s->bins[idx] = c;
}

inline void Unlink(Space* s, Chunk* c, std::size_t size) {
  Chunk* f = c->fd;
  Chunk* b = c->bk;
  if (b) {
    b->fd = f;
  } else {
    int idx = BinIndex(size);
    s->bins[idx] = f;
    if (!f) {
      Unmark(s, idx);
    }
  }
  if (f) {
    f->bk = b;
  }
}

// First non-empty list at or above start, or -1.
inline int FindBin(const Space* s, int start) {
  int w = start >> 6;
  if (w >= kMapWords) {
    return -1;
  }
  std::uint64_t bits = s->map[w] & (~std::uint64_t(0) << (start & 63));
  if (!bits) {
    std::uint64_t rest = s->summary & (~std::uint64_t(0) << (w + 1));
    if (!rest) {
      return -1;
    }
    w = __builtin_ctzll(rest);
    bits = s->map[w];
  }
  return w * 64 + __builtin_ctzll(bits);
}

// A free chunk of at least nb bytes, taken out of its list; null when none.
inline Chunk* TakeFree(Space* s, std::size_t nb) {
  int idx = BinIndex(nb);
  int start = (nb < kSmallLimit || BinFloor(idx) == nb) ? idx : idx + 1;
  int found = FindBin(s, start);
  if (found >= 0) {
    Chunk* c = s->bins[found];
    Chunk* f = c->fd;
    s->bins[found] = f;
    if (f) {
      f->bk = nullptr;
    } else {
      Unmark(s, found);
    }
    return c;
  }
  if (start != idx) {  // the request's own list holds sizes on both sides of it
    for (Chunk* c = s->bins[idx]; c; c = c->fd) {
      if (SizeOf(c->head) >= nb) {
        Unlink(s, c, SizeOf(c->head));
        return c;
      }
    }
  }
  return nullptr;
}

// Marks c (size bytes, previous chunk in use) in use by s.
inline void SetInUse(Space* s, Chunk* c, std::size_t size, std::size_t pinuse) {
  c->head = size | kCinuse | pinuse;
  At(c, size)->prevFoot = FooterOf(s);
  s->inUse += size;
}

// Cuts nb bytes from free chunk c of csize bytes and returns the rest to the lists.
inline void SplitFree(Space* s, Chunk* c, std::size_t csize, std::size_t nb) {
  std::size_t rem = csize - nb;
  if (rem >= kMinBlock) {
    Chunk* r = At(c, nb);
    r->head = rem | kPinuse;
    At(r, rem)->prevFoot = rem;
    Insert(s, r, rem);
    csize = nb;
  } else {
    At(c, csize)->head |= kPinuse;
  }
  SetInUse(s, c, csize, kPinuse);
}

inline Chunk* CarveTop(Space* s, std::size_t nb) {
  Chunk* c = s->top;
  std::size_t rem = s->topSize - nb;
  std::size_t size = nb;
  if (rem >= kMinBlock) {
    s->top = At(c, nb);
    s->topSize = rem;
  } else {
    size = s->topSize;
    s->top = At(c, size);
    s->topSize = 0;
    s->top->head |= kPinuse;  // the fence
  }
  SetInUse(s, c, size, kPinuse);
  return c;
}

// Returns free bytes at c (size bytes, not in a list, head flags as given) to the space,
// merging with free neighbours.
void Release(Space* s, Chunk* c, std::size_t size, std::size_t head) {
  Chunk* next = At(c, size);
  if (!(head & kPinuse)) {
    std::size_t ps = c->prevFoot;
    Chunk* p = At(c, -static_cast<std::ptrdiff_t>(ps));
    Unlink(s, p, ps);
    c = p;
    size += ps;
  }
  if (next == s->top) {
    s->top = c;
    s->topSize += size;
    c->head = s->topSize | kPinuse;
    return;
  }
  std::size_t nh = next->head;
  if (!(nh & kCinuse)) {
    std::size_t ns = SizeOf(nh);
    Unlink(s, next, ns);
    size += ns;
  } else {
    next->head = nh & ~kPinuse;
  }
  c->head = size | kPinuse;
  At(c, size)->prevFoot = size;
  Insert(s, c, size);
}

// Gives the tail of in-use chunk c beyond nb bytes back when it is big enough.
inline void TrimTail(Space* s, Chunk* c, std::size_t size, std::size_t nb) {
  std::size_t rem = size - nb;
  if (rem < kMinBlock) {
    return;
  }
  c->head = nb | kCinuse | (c->head & kPinuse);
  Chunk* r = At(c, nb);
  r->prevFoot = FooterOf(s);
  s->inUse -= rem;
  Release(s, r, rem, kPinuse);
}

void* MapPages(std::size_t length) {
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

inline std::size_t TakenBytes(const Space* s) { return s->segmentBytes + s->mappedBytes; }

inline bool FitsLimit(const Space* s, std::size_t more) {
  std::size_t fp = TakenBytes(s);
  return fp <= s->footprintLimit && more <= s->footprintLimit - fp;
}

// Adds a new segment that can hold a chunk of nb bytes; it becomes the top.
bool Grow(Space* s, std::size_t nb) {
  std::size_t size =
      mspace_detail::GrowSize(TakenBytes(s), s->footprintLimit, nb + sizeof(Segment));
  if (!size) {
    return false;
  }
  char* base = static_cast<char*>(MapPages(size));
  if (!base) {
    return false;
  }
  if (s->topSize) {  // the old top becomes an ordinary free chunk
    Chunk* t = s->top;
    t->head = s->topSize | kPinuse;
    Chunk* fence = At(t, s->topSize);
    fence->prevFoot = s->topSize;
    fence->head &= ~kPinuse;
    Insert(s, t, s->topSize);
  }
  Segment* seg = reinterpret_cast<Segment*>(base + size - sizeof(Segment));
  seg->prevFoot = 0;
  seg->head = kCinuse;
  seg->next = s->segments;
  seg->base = base;
  seg->size = size;
  seg->first = reinterpret_cast<Chunk*>(base);
  seg->external = 0;
  s->segments = seg;
  s->top = reinterpret_cast<Chunk*>(base);
  s->topSize = size - sizeof(Segment);
  s->segmentBytes += size;
  s->overhead += sizeof(Segment);
  return true;
}

// A chunk of nb bytes in a mapping of its own, payload aligned to align.
Chunk* MapChunk(Space* s, std::size_t nb, std::size_t align) {
  std::size_t extra = align > kMSpaceAlignment ? align : 0;
  std::size_t length = AlignUp(nb + kMapLead + 16 + extra, mspace_detail::kPageSize);
  if (length < nb || !FitsLimit(s, length)) {
    return nullptr;
  }
  char* base = static_cast<char*>(MapPages(length));
  if (!base) {
    return nullptr;
  }
  MapRecord* rec = reinterpret_cast<MapRecord*>(base);
  rec->next = s->maps;
  rec->prev = nullptr;
  rec->length = length;
  if (s->maps) {
    s->maps->prev = rec;
  }
  s->maps = rec;
  std::uintptr_t mem = AlignUp(reinterpret_cast<std::uintptr_t>(base) + kMapLead + 16, align);
  Chunk* c = ChunkOf(reinterpret_cast<void*>(mem));
  std::size_t offset = static_cast<std::size_t>(reinterpret_cast<char*>(c) - base);
  std::size_t size = length - offset - 16;
  c->prevFoot = offset;
  c->head = size | kCinuse | kMapped;
  At(c, size)->prevFoot = FooterOf(s);
  s->mappedBytes += length;
  return c;
}

void UnmapChunk(Space* s, Chunk* c) {
  char* base = reinterpret_cast<char*>(c) - c->prevFoot;
  MapRecord* rec = reinterpret_cast<MapRecord*>(base);
  if (rec->prev) {
    rec->prev->next = rec->next;
  } else {
    s->maps = rec->next;
  }
  if (rec->next) {
    rec->next->prev = rec->prev;
  }
  s->mappedBytes -= rec->length;
  munmap(base, rec->length);
}

// Resizes a mapped chunk to hold nb bytes; null when the system refuses.
Chunk* RemapChunk(Space* s, Chunk* c, std::size_t nb) {
  std::size_t offset = c->prevFoot;
  char* base = reinterpret_cast<char*>(c) - offset;
  MapRecord* rec = reinterpret_cast<MapRecord*>(base);
  std::size_t oldLength = rec->length;
  std::size_t length = AlignUp(nb + offset + 16, mspace_detail::kPageSize);
  if (length < nb) {
    return nullptr;
  }
  if (length == oldLength) {
    return c;
  }
  if (length > oldLength && !FitsLimit(s, length - oldLength)) {
    return nullptr;
  }
  void* moved = mremap(base, oldLength, length, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) {
    return nullptr;
  }
  rec = static_cast<MapRecord*>(moved);
  rec->length = length;
  if (rec->prev) {
    rec->prev->next = rec;
  } else {
    s->maps = rec;
  }
  if (rec->next) {
    rec->next->prev = rec;
  }
  s->mappedBytes = s->mappedBytes - oldLength + length;
  c = At(moved, static_cast<std::ptrdiff_t>(offset));
  std::size_t size = length - offset - 16;
  c->head = size | kCinuse | kMapped;
  At(c, size)->prevFoot = FooterOf(s);
  return c;
}

// Growth and own mappings, once free memory cannot serve nb bytes.
Chunk* SystemChunk(Space* s, std::size_t nb, std::size_t bytes) {
  if (bytes >= kMSpaceMapThreshold) {
    return MapChunk(s, nb, kMSpaceAlignment);
  }
  if (!Grow(s, nb)) {
    return nullptr;
  }
  return CarveTop(s, nb);
}

// Merges every quick-list chunk back into the free lists.
void FlushQuick(Space* s) {
  for (int i = 0; i < kSmallBins; ++i) {
    for (Chunk* c = s->quick[i]; c;) {
      Chunk* next = c->fd;
      std::size_t head = c->head & ~(kQuick | kCinuse);
      c->head = head;
      Release(s, c, SizeOf(head), head);
      c = next;
    }
    s->quick[i] = nullptr;
    s->quickCount[i] = 0;
  }
  s->quickBytes = 0;
}

inline Chunk* FromFreeMemory(Space* s, std::size_t nb) {
  if (Chunk* c = TakeFree(s, nb)) {
    SplitFree(s, c, SizeOf(c->head), nb);
    return c;
  }
  if (nb <= s->topSize) {
    return CarveTop(s, nb);
  }
  return nullptr;
}

inline Chunk* AllocChunk(Space* s, std::size_t bytes) {
  std::size_t nb = mspace_detail::BlockSize(bytes);
  if (Chunk* c = FromFreeMemory(s, nb)) {
    return c;
  }
  if (s->quickBytes) {
    FlushQuick(s);
    if (Chunk* c = FromFreeMemory(s, nb)) {
      return c;
    }
  }
  return SystemChunk(s, nb, bytes);
}

bool Fail(const char* what, const void* where) {
  std::fprintf(stderr, "space check: %s at %p\n", what, where);
  return false;
}
}  // namespace

Space* Create(void* base, std::size_t size) {
  if (!base || size < kMSpaceMinBlock) {
    return nullptr;
  }
  std::uintptr_t b = AlignUp(reinterpret_cast<std::uintptr_t>(base), 16);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(base) + size) & ~std::uintptr_t(15);
  Space* s = reinterpret_cast<Space*>(b);
  std::memset(static_cast<void*>(s), 0, sizeof(Space));
  s->magic = kSpaceMagic;
  s->footprintLimit = ~std::size_t(0);
  Chunk* first = reinterpret_cast<Chunk*>(AlignUp(b + sizeof(Space), 16));
  Segment* seg = reinterpret_cast<Segment*>(end - sizeof(Segment));
  seg->prevFoot = 0;
  seg->head = kCinuse;
  seg->next = nullptr;
  seg->base = static_cast<char*>(base);
  seg->size = size;
  seg->first = first;
  seg->external = 1;
  s->segments = seg;
  s->top = first;
  s->topSize =
      static_cast<std::size_t>(reinterpret_cast<char*>(seg) - reinterpret_cast<char*>(first));
  s->segmentBytes = size;
  s->overhead = size - s->topSize;
  return s;
}

void Destroy(Space* s) {
  if (!s) {
    return;
  }
  for (MapRecord* m = s->maps; m;) {
    MapRecord* next = m->next;
    munmap(m, m->length);
    m = next;
  }
  for (Segment* seg = s->segments; seg;) {
    Segment* next = seg->next;
    if (!seg->external) {
      munmap(seg->base, seg->size);
    }
    seg = next;
  }
  s->magic = 0;
}

void* Malloc(Space* s, std::size_t bytes) {
  if (bytes > mspace_detail::kMaxRequest) {
    return nullptr;
  }
  std::size_t nb = mspace_detail::BlockSize(bytes);
  if (nb < kSmallLimit) {
    int idx = static_cast<int>(nb >> 4);
    if (Chunk* q = s->quick[idx]) {
      Chunk* next = q->fd;
      s->quick[idx] = next;
      // The list's chunks are mostly cold (freed by a teardown): the next one's link is
      // fetched now, so that a run of requests of one size does not wait on each link in turn.
      if (next != nullptr) {
        __builtin_prefetch(&next->head, 1);
      }
      --s->quickCount[idx];
      q->head &= ~kQuick;
      s->quickBytes -= nb;
      s->inUse += nb;
      return MemOf(q);
    }
  }
  Chunk* c = AllocChunk(s, bytes);
  return c ? MemOf(c) : nullptr;
}

void* Memalign(Space* s, std::size_t alignment, std::size_t bytes) {
  if (alignment <= kMSpaceAlignment) {
    return Malloc(s, bytes);
  }
  if (!mspace_detail::IsPowerOfTwo(alignment)) {
    alignment = mspace_detail::RoundPowerOfTwo(alignment);
  }
  if (!alignment || alignment > (std::size_t(1) << 40) || bytes > mspace_detail::kMaxRequest) {
    return nullptr;
  }
  std::size_t nb = mspace_detail::BlockSize(bytes);
  std::size_t want = nb + alignment + kMinBlock;
  Chunk* c;
  if (want >= kMSpaceMapThreshold) {
    // Free memory first; a mapping of its own is aligned directly.
    c = TakeFree(s, mspace_detail::BlockSize(want));
    if (c) {
      SplitFree(s, c, SizeOf(c->head), mspace_detail::BlockSize(want));
    } else if (mspace_detail::BlockSize(want) <= s->topSize) {
      c = CarveTop(s, mspace_detail::BlockSize(want));
    } else {
      c = MapChunk(s, nb, alignment);
    }
  } else {
    c = AllocChunk(s, want);
  }
  if (!c) {
    return nullptr;
  }
  std::size_t head = c->head;
  std::size_t size = SizeOf(head);
  std::uintptr_t mem = reinterpret_cast<std::uintptr_t>(MemOf(c));
  if (mem & (alignment - 1)) {
    std::uintptr_t aligned = AlignUp(mem, alignment);
    if (aligned - mem < kMinBlock) {
      aligned += alignment;
    }
    std::size_t lead = aligned - mem;
    Chunk* ac = ChunkOf(reinterpret_cast<void*>(aligned));
    std::size_t asize = size - lead;
    if (head & kMapped) {
      ac->prevFoot = c->prevFoot + lead;
      ac->head = asize | kCinuse | kMapped;
      return MemOf(ac);
    }
    c->head = lead | kCinuse | (head & kPinuse);
    ac->prevFoot = FooterOf(s);
    ac->head = asize | kCinuse | kPinuse;
    s->inUse -= lead;
    Release(s, c, lead, c->head);
    c = ac;
    size = asize;
    head = ac->head;
  }
  if (!(head & kMapped)) {
    TrimTail(s, c, size, nb);
  }
  return MemOf(c);
}

namespace {
// Returns in-use chunk c (head as read) to its space's free lists.
inline void FreeChunk(Space* s, Chunk* c, std::size_t head) {
  std::size_t size = SizeOf(head);
  s->inUse -= size;
  c->head = head & ~kCinuse;  // a second free is caught even when c merges into its neighbour
  Release(s, c, size, head);
}
}  // namespace

void Free(void* mem) {
  if (!mem) {
    return;
  }
  Space* s;
  Chunk* c = UsedChunk(mem, &s);
  std::size_t head = c->head;
  if (head & kMapped) {
    UnmapChunk(s, c);
    return;
  }
  std::size_t size = SizeOf(head);
  if (size < kSmallLimit) {
    int idx = static_cast<int>(size >> 4);
    if (s->quickCount[idx] < kQuickCap) {
      s->inUse -= size;
      c->head = head | kQuick;
      c->fd = s->quick[idx];
      s->quick[idx] = c;
      ++s->quickCount[idx];
      s->quickBytes += size;
      return;
    }
  }
  FreeChunk(s, c, head);
}

// A teardown's blocks are mostly cold: each one's head is fetched two steps ahead and its
// footer (the owner record, and the next chunk's head) one step ahead, once the head is in.
void FreeRun(void* const* blocks, int count) {
  constexpr int kAhead = 6;
  for (int i = 0; i < count && i < 2 * kAhead; ++i) {
    __builtin_prefetch(ChunkOf(blocks[i]), 1);
  }
  for (int i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count) {
      __builtin_prefetch(ChunkOf(blocks[i + 2 * kAhead]), 1);
    }
    if (i + kAhead < count) {
      Chunk* ahead = ChunkOf(blocks[i + kAhead]);
      __builtin_prefetch(At(ahead, SizeOf(ahead->head)), 1);
    }
    Space* s;
    Chunk* c = UsedChunk(blocks[i], &s);
    std::size_t head = c->head;
    if (head & kMapped) {
      UnmapChunk(s, c);
    } else {
      FreeChunk(s, c, head);
    }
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
  if (bytes > mspace_detail::kMaxRequest) {
    return nullptr;
  }
  Space* s;
  Chunk* c = UsedChunk(mem, &s);
  std::size_t head = c->head;
  std::size_t size = SizeOf(head);
  std::size_t nb = mspace_detail::BlockSize(bytes);
  if (head & kMapped) {
    if (bytes >= kMSpaceMapThreshold) {
      Chunk* r = RemapChunk(s, c, nb);
      return r ? MemOf(r) : nullptr;
    }
  } else if (size >= nb) {
    TrimTail(s, c, size, nb);
    return mem;
  } else {
    Chunk* next = At(c, size);
    std::size_t pinuse = head & kPinuse;
    if (next == s->top) {
      if (size + s->topSize >= nb) {
        std::size_t total = size + s->topSize;
        std::size_t grown = nb;
        if (total - nb >= kMinBlock) {
          s->top = At(c, nb);
          s->topSize = total - nb;
        } else {
          grown = total;
          s->top = At(c, total);
          s->topSize = 0;
          s->top->head |= kPinuse;
        }
        s->inUse -= size;
        SetInUse(s, c, grown, pinuse);
        return mem;
      }
    } else if (!(next->head & kCinuse) && size + SizeOf(next->head) >= nb) {
      std::size_t ns = SizeOf(next->head);
      Unlink(s, next, ns);
      s->inUse -= size;
      SplitFree(s, c, size + ns, nb);
      c->head = (c->head & ~kPinuse) | pinuse;
      return mem;
    }
  }
  void* moved = Malloc(s, bytes);
  if (!moved) {
    return nullptr;
  }
  std::size_t keep = size - 16;
  std::memcpy(moved, mem, keep < bytes ? keep : bytes);
  Free(mem);
  return moved;
}

Space* Owner(const void* mem) {
  Space* s;
  UsedChunk(mem, &s);
  return s;
}

std::size_t UsableSize(const void* mem) {
  Space* s;
  return SizeOf(UsedChunk(mem, &s)->head) - 16;
}

MSpaceUsage Usage(const Space* s) {
  return {s->segmentBytes, s->inUse + s->overhead + s->mappedBytes, s->mappedBytes};
}

std::size_t Footprint(const Space* s) { return TakenBytes(s); }
void SetFootprintLimit(Space* s, std::size_t limit) { s->footprintLimit = limit; }
std::size_t FootprintLimit(const Space* s) { return s->footprintLimit; }

bool Check(const Space* s) {
  if (s->magic != kSpaceMagic) {
    return Fail("bad space record", s);
  }
  std::size_t inUse = 0, freeBytes = 0, listed = 0, segBytes = 0, quickWalked = 0, quickListed = 0;
  bool topSeen = s->topSize == 0;
  for (const Segment* seg = s->segments; seg; seg = seg->next) {
    segBytes += seg->size;
    Chunk* c = seg->first;
    Chunk* fence = reinterpret_cast<Chunk*>(const_cast<Segment*>(seg));
    bool prevInUse = true;
    while (c != fence) {
      if (reinterpret_cast<std::uintptr_t>(c) & 15) {
        return Fail("misaligned chunk", c);
      }
      if (c > fence) {
        return Fail("chunk runs past its segment", c);
      }
      if (c == s->top) {
        if (At(c, s->topSize) != fence) {
          return Fail("top does not end at the fence", c);
        }
        if (!prevInUse) {
          return Fail("free chunk before the top", c);
        }
        topSeen = true;
        freeBytes += s->topSize;
        break;
      }
      std::size_t head = c->head;
      std::size_t size = SizeOf(head);
      if (size < kMinBlock) {
        return Fail("chunk below the minimum size", c);
      }
      if (((head & kPinuse) != 0) != prevInUse) {
        return Fail("wrong previous-in-use flag", c);
      }
      if (head & kMapped) {
        return Fail("mapped flag inside a segment", c);
      }
      Chunk* next = At(c, size);
      if (head & kCinuse) {
        if (next->prevFoot != FooterOf(s)) {
          return Fail("chunk in use without its owner footer", c);
        }
        (head & kQuick ? quickWalked : inUse) += size;
        prevInUse = true;
      } else {
        if (!prevInUse) {
          return Fail("two free chunks side by side", c);
        }
        if (next->prevFoot != size) {
          return Fail("free chunk with a wrong footer", c);
        }
        freeBytes += size;
        prevInUse = false;
      }
      c = next;
    }
    bool afterTop = s->topSize && At(s->top, s->topSize) == fence;
    if (!afterTop && ((fence->head & kPinuse) != 0) != prevInUse) {
      return Fail("fence with a wrong previous-in-use flag", fence);
    }
  }
  if (!topSeen) {
    return Fail("top not inside a segment", s->top);
  }
  for (int i = 0; i < kBins; ++i) {
    bool marked = (s->map[i >> 6] >> (i & 63)) & 1;
    if (marked != (s->bins[i] != nullptr)) {
      return Fail("list bitmap out of step", &s->bins[i]);
    }
    const Chunk* prev = nullptr;
    for (const Chunk* c = s->bins[i]; c; c = c->fd) {
      if (c->head & kCinuse) {
        return Fail("chunk in use on a free list", c);
      }
      if (BinIndex(SizeOf(c->head)) != i) {
        return Fail("chunk on the wrong list", c);
      }
      if (c->bk != prev) {
        return Fail("broken list link", c);
      }
      listed += SizeOf(c->head);
      prev = c;
    }
  }
  for (int w = 0; w < kMapWords; ++w) {
    if (((s->summary >> w) & 1) != (s->map[w] != 0)) {
      return Fail("summary bitmap out of step", s);
    }
  }
  for (int i = 0; i < kSmallBins; ++i) {
    std::uint32_t n = 0;
    for (const Chunk* c = s->quick[i]; c; c = c->fd, ++n) {
      if ((c->head & (kQuick | kCinuse)) != (kQuick | kCinuse)) {
        return Fail("quick chunk without its tags", c);
      }
      if (SizeOf(c->head) != std::size_t(i) << 4) {
        return Fail("quick chunk on the wrong list", c);
      }
      quickListed += SizeOf(c->head);
    }
    if (n != s->quickCount[i] || n > kQuickCap) {
      return Fail("quick list count out of step", &s->quick[i]);
    }
  }
  if (quickWalked != s->quickBytes || quickListed != s->quickBytes) {
    return Fail("quick bytes out of step", s);
  }
  if (segBytes != s->segmentBytes) {
    return Fail("segment bytes out of step", s);
  }
  if (inUse != s->inUse) {
    return Fail("bytes in use out of step", s);
  }
  if (listed + s->topSize != freeBytes) {
    return Fail("free chunk missing from the lists", s);
  }
  if (inUse + freeBytes + quickWalked + s->overhead != s->segmentBytes) {
    return Fail("segment bytes do not add up", s);
  }
  std::size_t mapped = 0;
  for (const MapRecord* m = s->maps; m; m = m->next) {
    mapped += m->length;
  }
  if (mapped != s->mappedBytes) {
    return Fail("mapped bytes out of step", s);
  }
  return true;
}
}  // namespace carve
