#pragma once
#include <bit>
#include <cstdint>

// The layout of the resource pack "Torva.rsc", shared by the reader (CResourcePack) and
// the writer (CResourcePackWriter). All words are 32-bit little-endian.
static_assert(std::endian::native == std::endian::little, "pack records are read in place");

inline constexpr uint32_t kPackHeaderSize = 16;
inline constexpr uint32_t kPackEntrySize = 276;
inline constexpr uint32_t kPackNameSize = 260;
// Header words 0 and 1 as the writer sets them; the reader ignores both.
inline constexpr uint32_t kPackTag = 0x43535254;  // "TRSC"
inline constexpr uint32_t kPackVersion = 1;

struct SPackHeader {
  uint32_t word0;
  uint32_t word1;
  uint32_t count;      // directory entries
  uint32_t dirOffset;  // absolute offset of the first entry
};
static_assert(sizeof(SPackHeader) == kPackHeaderSize);

// One directory entry. The name is the relative path with '/' separators, compared over
// nameLength characters; it need not be terminated.
struct SPackEntry {
  uint32_t nameLength;
  uint32_t size;
  uint32_t offset;  // absolute offset of the data
  uint32_t reserved;
  char name[kPackNameSize];
};
static_assert(sizeof(SPackEntry) == kPackEntrySize);

enum class EPackCheck {
  Ok,
  ShortHeader,     // the file is shorter than the header
  DirectoryRange,  // count x 276 bytes at the directory offset run past the end of the file
  NameLength,      // an entry's name length exceeds the 260-character field
  DataRange,       // an entry's data runs past the end of the file
};

// Checks a header against the size of the whole file.
EPackCheck CheckPackHeader(const SPackHeader& header, uint64_t fileSize);
// Checks count entries; on failure *badEntry (when given) is the index of the first bad one.
EPackCheck CheckPackEntries(const SPackEntry* entries, uint32_t count, uint64_t fileSize,
                            uint32_t* badEntry);
// A short English description of a check result, for the log.
const char* DescribePackCheck(EPackCheck check);
