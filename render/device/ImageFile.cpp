/*
 * Supports the image readers and writers with result texts, pixel blocks, padding to powers of two
 * and whole-file access. Pixel blocks come from AllocImageBlock and go back through
 * FreeImageBlock; file bytes come from the global resource pack and are released by the same
 * route.
 */
#include "render/device/ImageFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/CResourcePack.h"
#include "core/PMath.h"
#include "core/PFileUtils.h"

void FormatImageResult(char* buffer, size_t size, EImageResult result, const char* name,
                       const char* detail) {
  // With no room even for a terminator, nothing may be written.
  if (size == 0) {
    return;
  }
  if (name == nullptr) {
    name = "";
  }
  switch (result) {
    case IMAGE_OK:
      buffer[0] = '\0';
      break;
    case IMAGE_UNREADABLE:
      std::snprintf(buffer, size, "%s: cannot read the file!", name);
      break;
    case IMAGE_NOT_DDS:
      std::snprintf(buffer, size, "%s: NOT a DDS file!", name);
      break;
    case IMAGE_UNSUPPORTED:
      std::snprintf(buffer, size, "%s: Unsupported texture type!", name);
      break;
    case IMAGE_TRUNCATED:
      std::snprintf(buffer, size, "%s: the file is shorter than its image data!", name);
      break;
    case IMAGE_BAD_SIZE:
      std::snprintf(buffer, size, "%s: bad image dimensions!", name);
      break;
    case IMAGE_BAD_DEPTH:
      std::snprintf(buffer, size, "%s: unsupported pixel depth!", name);
      break;
    case IMAGE_BAD_PNG:
      std::snprintf(buffer, size, "%s: bad PNG file%s%s", name, detail ? ": " : "!",
                    detail ? detail : "");
      break;
    case IMAGE_NO_MEMORY:
      std::snprintf(buffer, size, "%s: out of memory for the image!", name);
      break;
    case IMAGE_WRITE_FAILED:
      std::snprintf(buffer, size, "%s: cannot write the file!", name);
      break;
  }
}

void LogImageResult(EImageResult result, const char* name, const char* detail) {
  // A missing file is an expected outcome while formats are tried in turn, so it stays silent.
  if (result == IMAGE_OK || result == IMAGE_UNREADABLE) {
    return;
  }
  char text[1024];
  FormatImageResult(text, sizeof text, result, name, detail);
  CLogFile::Printf(g_pLogFile, 0, "%s", text);
}

// A power of two has a single set bit, which value - 1 clears: 8 & 7 is 0, but 6 & 5 is 4.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

uint8_t* AllocImageBlock(size_t size, bool zeroed) {
  // A zero size still asks for one byte.
  auto* block =
      static_cast<uint8_t*>(PHeapManager::AllocAligned(16, size ? size : 1, PHEAP_GENERIC));
  if (block != nullptr && zeroed) {
    std::memset(block, 0, size);
  }
  return block;
}

void FreeImageBlock(void* block) {
  if (block != nullptr) {
    PHeapManager::Free(block, 7);
  }
}

uint8_t* PadToPowerOfTwo(const uint8_t* pixels, int* width, int* height, float scale[2]) {
  const int w = *width;
  const int h = *height;
  // The side limit also bounds the block size computed below.
  if (pixels == nullptr || w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide) {
    return nullptr;
  }
  const int pw = NextPowerOfTwo(w);
  const int ph = NextPowerOfTwo(h);
  // 100 by 60 becomes 128 by 64. Zeroing is needed only when padding leaves bytes that no row copy
  // fills.
  uint8_t* block = AllocImageBlock(size_t(pw) * ph * 4, pw != w || ph != h);
  if (block == nullptr) {
    return nullptr;
  }
  // Rows go one by one because the new row is longer than the old.
  for (int row = 0; row < h; ++row) {
    std::memcpy(block + size_t(row) * pw * 4, pixels + size_t(row) * w * 4, size_t(w) * 4);
  }
  // For 100 by 60 the scales are 0.78125 and 0.9375.
  scale[0] = float(w) / float(pw);
  scale[1] = float(h) / float(ph);
  *width = pw;
  *height = ph;
  return block;
}

uint8_t* ReadImageFile(const char* name, size_t* length) {
  *length = 0;
  CResourcePack* pack = CResourcePack::GetGlobal();
  if (pack == nullptr || name == nullptr) {
    return nullptr;
  }
  int size = 0;
  auto* bytes = static_cast<uint8_t*>(pack->ReadWholeFile(name, &size));
  if (bytes != nullptr) {
    *length = size_t(size);
  }
  return bytes;
}

void FreeImageFile(void* bytes) { FreeImageBlock(bytes); }

bool WriteImageFile(const char* name, const void* bytes, size_t size) {
  // WriteWholeFile takes an int size, so larger blocks are refused before the cast.
  if (name == nullptr || name[0] == '\0' || size > size_t(INT32_MAX)) {
    return false;
  }
  return WriteWholeFile(name, bytes, int(size));
}
