#pragma once
#include <cstdint>

#include "render/device/CTGAImage.h"
#include "render/rw/RwObject.h"

class RwRaster;

// A pixel image of the Rw layer read from an uncompressed TGA file named after the texture
// search path, which is used whole as one prefix. Its pixels live in a TGA image; rows are
// reversed after a read, so the top row comes first.
class RwImage : public RwObject {
 public:
  // A new image read from search path + name; returned also when the read fails (then it
  // has no pixels).
  static RwImage* Read(const char* name);
  // A new image that reads nothing.
  static RwImage* Create(const char* name);
  // Deletes a non-null image; 1.
  static int Destroy(RwImage* image);

  // Reads search path + name into this image (earlier pixels freed); the rows are reversed
  // when flip is set. 1 or 0.
  int ReadInto(const char* name, int flip);

  const std::uint8_t* GetPixels() const { return m_tga.GetPixels(); }
  int GetWidth() const { return m_tga.GetWidth(); }
  int GetHeight() const { return m_tga.GetHeight(); }
  // The TGA header's pixel-depth byte.
  int GetDepth() const;
  // width x depth / 8.
  int GetStride() const;
  // Counted.
  void SetRaster(RwRaster* raster);
  RwRaster* GetRaster() const { return m_raster; }
  int GetRasterWidth() const;
  int GetRasterHeight() const;

  // An image is not measured: 0.
  std::int32_t StreamSize() const override { return 0; }

 protected:
  ~RwImage() override;

 private:
  RwImage() = default;

  RwRaster* m_raster = nullptr;
  CTGAImage m_tga;
};

std::int32_t RwImageStreamGetSize(const RwImage* image);
