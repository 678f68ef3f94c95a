#pragma once
// Sizes and growth policy shared by both space forms, so their accounting agrees.
#include "platform/mspace/MSpace.h"

#include <cstddef>
#include <cstdint>

namespace mspace_detail {

// Per block: a size word in front and the owner word behind.
inline constexpr std::size_t kBlockOverhead = 16;
inline constexpr std::size_t kMinBlock = 32;
// Larger requests fail without touching the space.
inline constexpr std::size_t kMaxRequest = std::size_t(1) << 46;
// Smallest segment mapped when a space grows.
inline constexpr std::size_t kMinSegment = std::size_t(1) << 20;
inline constexpr std::size_t kPageSize = 4096;

inline constexpr std::size_t AlignUp(std::size_t n, std::size_t a) {
  return (n + a - 1) & ~(a - 1);
}

// Bytes a block of `bytes` takes inside a segment, overhead included.
inline constexpr std::size_t BlockSize(std::size_t bytes) {
  return bytes <= kMinBlock - kBlockOverhead ? kMinBlock
                                             : AlignUp(bytes + kBlockOverhead, kMSpaceAlignment);
}

// Size of the segment to map when `need` bytes must fit into a new one: at least kMinSegment
// and a sixteenth of what the space holds, in steps of the granularity, less when that alone
// would pass the footprint limit. 0 when even `need` passes it.
inline std::size_t GrowSize(std::size_t footprint, std::size_t limit, std::size_t need) {
  std::size_t exact = AlignUp(need, kMSpaceGranularity);
  if (exact < need || footprint > limit || exact > limit - footprint) {
    return 0;
  }
  std::size_t want = exact;
  if (want < kMinSegment) {
    want = kMinSegment;
  }
  if (want < footprint / 16) {
    want = AlignUp(footprint / 16, kMSpaceGranularity);
  }
  return want <= limit - footprint ? want : exact;
}

inline bool IsPowerOfTwo(std::size_t n) { return n && !(n & (n - 1)); }
inline std::size_t RoundPowerOfTwo(std::size_t n) {
  std::size_t p = kMSpaceAlignment;
  while (p < n && p) {
    p <<= 1;
  }
  return p;
}

// Stops the process on a broken block or space record.
[[noreturn]] void Corrupt(const char* what, const void* where);

}  // namespace mspace_detail
