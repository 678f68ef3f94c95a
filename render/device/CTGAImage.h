#pragma once
#include <cstddef>
#include <cstdint>

#include "render/device/CPixelImage.h"
#include "render/device/ImageFile.h"

// An uncompressed true-colour TGA image: the 18-byte header as read or to be written, the
// origins and the pixels in file order (blue, green, red unless swapped).
class CTGAImage : public CPixelImage {
 public:
  static constexpr int kHeaderSize = 18;
  // The image types read: uncompressed true colour and uncompressed grey. Others (colour-mapped,
  // run-length encoded) give IMAGE_UNSUPPORTED.
  static constexpr int kTypeTrueColour = 2;
  static constexpr int kTypeGrey = 3;

  // Reads the file through the resource pack; with swap red and blue are exchanged; with
  // freeOld earlier pixels are freed first. 1 or 0 (logged, naming the file).
  int ReadTGA(const char* name, int swap, int freeOld);
  // The same over a file image in memory.
  EImageResult ReadTGAMemory(const uint8_t* bytes, size_t length, int swap, int freeOld);
  // A fresh header (image type 2, sizes and depth); pixels are taken over or a zeroed block
  // of the data length is allocated. 1 when the image has pixels.
  int CreateTGA(int width, int height, int bitsPerPixel, uint8_t* pixels);
  // Optionally swaps red and blue in place, then writes header and data. 1 or 0.
  int WriteTGA(const char* name, int swap);
  int WriteTGARaw(const char* name);
  // Header and data as one new heap 0 block (free it with FreeImageBlock); null without pixels.
  uint8_t* EncodeTGA(size_t* length) const;

  const uint8_t* GetHeader() const { return m_header; }
  int GetXOrigin() const { return m_xOrigin; }
  int GetYOrigin() const { return m_yOrigin; }

 protected:
  void OnSizeChanged() override;

 private:
  uint8_t m_header[kHeaderSize] = {};
  int m_xOrigin = 0;
  int m_yOrigin = 0;
};
