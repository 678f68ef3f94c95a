// A pack file is outside input: any bytes must open or be rejected without reading out of
// bounds, and every accepted entry must read back exactly its stored size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CResourcePack.h"
#include "core/MemMgr/MemMgr.h"
#include "core/SFileFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) {
    return 0;
  }
  static const int fd = ::memfd_create("fuzz-pack", 0);
  if (fd < 0) {
    std::abort();
  }
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size)) {
    std::abort();
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

  CResourcePack pack(path);
  if (!pack.IsOpen()) {
    return 0;
  }
  pack.SetLooseFiles(false);  // names from the input never reach the disk
  const uint32_t count = pack.GetEntryCount();
  if (uint64_t(count) * kPackEntrySize > size) {
    std::abort();
  }
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    const SPackEntry* e = pack.GetEntry(i);
    if (e->nameLength > kPackNameSize || uint64_t(e->offset) + e->size > size) {
      std::abort();
    }
    char name[kPackNameSize + 1];
    std::memcpy(name, e->name, e->nameLength);
    name[e->nameLength] = '\0';
    tagXF* f = pack.OpenFile(name);
    if (f == nullptr) {
      continue;  // an embedded zero shortens the name
    }
    char line[256];
    while (GetFileFunctions()->gets(line, 255, f) != nullptr) {}
    pack.CloseFile(f);
    int length = 0;
    void* block = pack.ReadWholeFile(name, &length);
    if (block != nullptr) {
      // The first entry of that name wins, so compare against what OpenFile finds.
      tagXF* g = pack.OpenFile(name);
      if (g == nullptr || length != g->size ||
          std::memcmp(block, data + g->entry->offset, size_t(length)) != 0) {
        std::abort();
      }
      pack.CloseFile(g);
      PHeapManager::Free(block);
    }
  }
  return 0;
}
