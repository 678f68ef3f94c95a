#pragma once
#include <cstddef>
#include <cstdint>

#include "render/device/CPixelImage.h"
#include "render/device/ImageFile.h"

// A PNG image: pixels with rows top first. Every file is read as 8-bit RGBA (palette, grey,
// 16-bit and alpha-less images are converted); only 32-bit images are written.
class CPNGImage : public CPixelImage {
 public:
  // Reads the file through the resource pack. 1 when pixels were read; failures are logged
  // naming the file.
  int ReadPNG(const char* name);
  // The same over a file image in memory; detail (may be null, at least 256 bytes) receives
  // libpng's message on IMAGE_BAD_PNG.
  EImageResult ReadPNGMemory(const uint8_t* bytes, size_t length, char* detail = nullptr);
  // Writes the 32-bit image as 8-bit RGBA, no interlace. 1 or 0.
  int WritePNG(const char* name);
  // The encoded file as a new heap 0 block (free it with FreeImageBlock); null without 32-bit
  // pixels or on a libpng error.
  uint8_t* EncodePNG(size_t* length) const;
  // As CreateTGA without a header. 1 when the image has pixels.
  int CreatePNGImage(int width, int height, int bitsPerPixel, uint8_t* pixels);
};
