// Token files are outside input: any bytes must read as tokens or end the reader without
// reading out of bounds. The loader's walk: node headers, then field names with values of
// a type picked by the name, skips of whole blocks and of block ends.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzLoosePack.h"
#include "core/MemMgr/MemMgr.h"
#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "core/PBinaryFileReader.h"
#include "core/PFileWriter.h"
#include "core/SFileFunctions.h"

namespace {

void Check(bool condition) { FuzzCheck(condition); }

CResourcePack& Pack() { return FuzzLoosePack(); }

void CheckToken(const char* text) {
  Check(text != nullptr && std::strlen(text) < PFileReader::kTokenBufferSize);
}

void WalkBlock(PBinaryFileReader& reader) {
  for (int field = 0; field < 64 && reader.IsValid(); ++field) {
    const char* name = reader.ReadString();
    CheckToken(name);
    if (name[0] == '\0') {
      return;
    }
    switch (std::strlen(name) % 6) {
      case 0:
        reader.ReadVec3();
        break;
      case 1:
        reader.ReadRotation();
        break;
      case 2:
        reader.ReadInt();
        break;
      case 3:
        CheckToken(reader.ReadWord());
        CheckToken(reader.ReadText());
        break;
      case 4:
        reader.SkipNextBlock();
        break;
      default:
        reader.SkipToBlockEnd();
        return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  Pack();
  static const int fd = ::memfd_create("fuzz-token", 0);
  Check(fd >= 0);
  Check(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == ssize_t(size));
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  SFileFunctions* files = GetFileFunctions();

  PBinaryFileReader reader;
  reader.Reset();
  Check(reader.Open(path));
  for (int node = 0; node < 256; ++node) {
    int result = reader.NextNode();
    if (result == PFileReader::kNodeEnd) {
      break;
    }
    Check(result >= PFileReader::kNodeDef && result <= PFileReader::kNodeListEnd);
    CheckToken(reader.GetNodeName());
    CheckToken(reader.GetNodeType());
    if (result == PFileReader::kNodeDef) {
      WalkBlock(reader);
    }
  }
  files->close(reader.GetFile());

  // The same bytes as a file of values and blocks.
  PFileWriter blocks;
  Check(blocks.OpenRead(path));
  for (int k = 0; k < 64; ++k) {
    void* block = nullptr;
    int32_t length = 0;
    if (!blocks.ReadBlock(block, length)) {
      break;
    }
    Check(block == nullptr || length > 0);
    PHeapManager::Free(block);
  }
  blocks.Close();
  return 0;
}
