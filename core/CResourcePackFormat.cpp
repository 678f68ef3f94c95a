/*
 * Vets a pack's header and then its directory against the size of the file. The header check goes
 * first because it proves that the directory fits, which loading the entries relies on. Both
 * checks stop at the first failure.
 */
#include "core/CResourcePackFormat.h"

EPackCheck CheckPackHeader(const SPackHeader& header, uint64_t fileSize) {
  if (fileSize < kPackHeaderSize) {
    return EPackCheck::ShortHeader;
  }
  // Must precede the subtraction below, which is unsigned and would wrap to a huge value.
  if (header.dirOffset > fileSize) {
    return EPackCheck::DirectoryRange;
  }
  // Bounded by the bytes left, so a huge count never becomes a huge allocation.
  if (uint64_t(header.count) * kPackEntrySize > fileSize - header.dirOffset) {
    return EPackCheck::DirectoryRange;
  }
  return EPackCheck::Ok;
}

EPackCheck CheckPackEntries(const SPackEntry* entries, uint32_t count, uint64_t fileSize,
                            uint32_t* badEntry) {
  for (uint32_t i = 0; i < count; ++i) {
    const SPackEntry& e = entries[i];
    EPackCheck check = EPackCheck::Ok;
    // The data end is summed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32
    // bits and pass.
    if (e.nameLength > kPackNameSize) {
      check = EPackCheck::NameLength;
    } else if (uint64_t(e.offset) + e.size > fileSize) {
      check = EPackCheck::DataRange;
    }
    if (check != EPackCheck::Ok) {
      if (badEntry) {
        *badEntry = i;
      }
      return check;
    }
  }
  return EPackCheck::Ok;
}

const char* DescribePackCheck(EPackCheck check) {
  switch (check) {
    case EPackCheck::Ok:
      return "ok";
    case EPackCheck::ShortHeader:
      return "file shorter than the pack header";
    case EPackCheck::DirectoryRange:
      return "directory runs past the end of the file";
    case EPackCheck::NameLength:
      return "entry name longer than 260 characters";
    case EPackCheck::DataRange:
      return "entry data runs past the end of the file";
  }
  return "unknown";
}
