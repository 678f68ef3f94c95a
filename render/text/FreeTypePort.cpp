/*
 * Supplies FreeType with memory from the engine's heap and with font data through the engine's
 * file functions. FT_Stream_Open puts the open file and the Read and Close callbacks into a stream
 * record, and FreeType then works through those callbacks. A single stateless object offers the
 * same functions through the glyph system interface.
 */
#include "render/text/FreeTypePort.h"

#include "core/MemMgr/MemMgr.h"
#include "core/SFileFunctions.h"
#include "platform/glyphs/GlyphSystem.h"

namespace PFreeTypePort {
namespace {

void* Allocate(FT_Memory, long size) { return PHeapManager::Alloc(size_t(size), 0); }

void Free(FT_Memory, void* block) { PHeapManager::Free(block); }

void* Reallocate(FT_Memory, long, long size, void* block) {
  return PHeapManager::Realloc(block, size_t(size), 0);
}

tagXF* File(FT_Stream stream) { return static_cast<tagXF*>(stream->descriptor.pointer); }

unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                   unsigned long count) {
  // FreeType uses a count of 0 as a pure seek, where 0 means success and any other result an
  // error. Otherwise the result is the number of bytes read.
  if (count == 0 && offset > stream->size) {
    return 1;
  }
  SFileFunctions* io = GetFileFunctions();
  // Sequential reads skip the seek, which relies on stream->pos matching the file's real position.
  if (offset != stream->pos) {
    io->seek(File(stream), int(offset), 0);
  }
  if (count == 0) {
    return 0;
  }
  const int read = io->read(buffer, 1, int(count), File(stream));
  return read > 0 ? static_cast<unsigned long>(read) : 0;
}

void Close(FT_Stream stream) {
  GetFileFunctions()->close(File(stream));
  stream->descriptor.pointer = nullptr;
  stream->size = 0;
  stream->base = nullptr;
}

}  // namespace

FT_Memory FT_New_Memory() {
  auto* memory = static_cast<FT_Memory>(PHeapManager::Alloc(sizeof(FT_MemoryRec_), 0));
  if (memory != nullptr) {
    memory->user = nullptr;
    memory->alloc = Allocate;
    memory->free = Free;
    memory->realloc = Reallocate;
  }
  return memory;
}

void FT_Done_Memory(FT_Memory memory) { PHeapManager::Free(memory); }

FT_Error FT_Stream_Open(FT_Stream stream, const char* path) {
  if (stream == nullptr) {
    return FT_Err_Invalid_Stream_Handle;
  }
  ResetGlyphStream(stream, path);
  SFileFunctions* io = GetFileFunctions();
  tagXF* file = path != nullptr ? io->open(path, "rb") : nullptr;
  if (file == nullptr) {
    return FT_Err_Cannot_Open_Resource;
  }
  // FreeType needs the size beforehand, so it is measured by seeking to the end.
  io->seek(file, 0, 2);
  const int size = io->tell(file);
  if (size <= 0) {
    io->close(file);
    return FT_Err_Cannot_Open_Stream;
  }
  // Rewinds the file, because a first read at position 0 does no seek of its own.
  io->seek(file, 0, 0);
  stream->size = static_cast<unsigned long>(size);
  stream->descriptor.pointer = file;
  stream->read = Read;
  stream->close = Close;
  return 0;
}

}  // namespace PFreeTypePort

namespace {

class PackGlyphSystem : public IGlyphSystem {
 public:
  FT_Memory NewMemory() override { return PFreeTypePort::FT_New_Memory(); }
  void DoneMemory(FT_Memory memory) override { PFreeTypePort::FT_Done_Memory(memory); }
  FT_Error OpenStream(FT_Stream stream, const char* path) override {
    return PFreeTypePort::FT_Stream_Open(stream, path);
  }
};

PackGlyphSystem g_packSystem;

}  // namespace

IGlyphSystem& FreeTypePortProvider() { return g_packSystem; }
