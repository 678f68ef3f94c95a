/*
 * Supplies FreeType with memory and file access through a replaceable object. The default hands
 * out a record of malloc-based functions and streams that read a disk file on demand through
 * ReadFile until CloseFile ends them. One global pointer selects the system in use, and callers
 * reach it through GlyphSystem().
 */
#include "platform/glyphs/GlyphSystem.h"

#include <cstdio>
#include <cstdlib>

namespace {

void* Allocate(FT_Memory, long size) { return std::malloc(size_t(size)); }
void Release(FT_Memory, void* block) { std::free(block); }
void* Reallocate(FT_Memory, long, long size, void* block) {
  return std::realloc(block, size_t(size));
}

unsigned long ReadFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                       unsigned long count) {
  auto* file = static_cast<FILE*>(stream->descriptor.pointer);
  // FreeType uses a count of 0 as a plain seek, where a nonzero result means failure; otherwise
  // the result is the number of bytes read.
  if (count == 0 && offset > stream->size) {
    return 1;
  }
  // The seek is skipped for reads that carry on where the last ended, which relies on stream->pos
  // matching the file's position. OpenStream starts both at 0.
  if (stream->pos != offset && std::fseek(file, long(offset), SEEK_SET) != 0) {
    return 0;
  }
  return count != 0 ? std::fread(buffer, 1, count, file) : 0;
}

void CloseFile(FT_Stream stream) {
  std::fclose(static_cast<FILE*>(stream->descriptor.pointer));
  stream->descriptor.pointer = nullptr;
  stream->size = 0;
  stream->base = nullptr;
}

IGlyphSystem g_default;
IGlyphSystem* g_installed = &g_default;

}  // namespace

FT_Memory IGlyphSystem::NewMemory() {
  auto* memory = static_cast<FT_Memory>(std::calloc(1, sizeof(FT_MemoryRec_)));
  if (memory != nullptr) {
    memory->alloc = Allocate;
    memory->free = Release;
    memory->realloc = Reallocate;
  }
  return memory;
}

void IGlyphSystem::DoneMemory(FT_Memory memory) { std::free(memory); }

FT_Error IGlyphSystem::OpenStream(FT_Stream stream, const char* path) {
  if (stream == nullptr) {
    return FT_Err_Invalid_Stream_Handle;
  }
  ResetGlyphStream(stream, path);
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return FT_Err_Cannot_Open_Resource;
  }
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  // Covers an empty file as well as ftell's -1.
  if (size <= 0) {
    std::fclose(file);
    return FT_Err_Cannot_Open_Stream;
  }
  std::fseek(file, 0, SEEK_SET);
  stream->size = static_cast<unsigned long>(size);
  stream->descriptor.pointer = file;
  stream->read = ReadFile;
  stream->close = CloseFile;
  return 0;
}

void ResetGlyphStream(FT_Stream stream, const char* path) {
  stream->descriptor.pointer = nullptr;
  // Only the pointer is kept, not a copy of the path.
  stream->pathname.pointer = const_cast<char*>(path);
  // A null base tells FreeType the data is not in memory, so it goes through the read function.
  stream->base = nullptr;
  stream->pos = 0;
  stream->read = nullptr;
  stream->close = nullptr;
}

IGlyphSystem& GlyphSystem() { return *g_installed; }

// The system is not owned and must outlive its use. A font returns its memory record to whichever
// system is installed when it is destroyed, so that must be the one that created it.
void InstallGlyphSystem(IGlyphSystem* system) {
  g_installed = system != nullptr ? system : &g_default;
}

bool GlyphSystemIsDefault() { return g_installed == &g_default; }
