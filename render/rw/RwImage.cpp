/*
 * Loads a TGA file into an owned CTGAImage, answers size questions from its header, and can hold
 * one counted reference to a raster.
 */
#include "render/rw/RwImage.h"

#include <new>

#include "core/PString.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexture.h"

namespace {
constexpr int kPixelDepthByte = 16;
}  // namespace

RwImage::~RwImage() {
  m_tga.FreePixels();
  SetRaster(nullptr);
}

RwImage* RwImage::Read(const char* name) {
  RwImage* image = new (std::nothrow) RwImage();
  if (image != nullptr) {
    image->ReadInto(name, 1);
  }
  return image;
}

RwImage* RwImage::Create(const char*) { return new (std::nothrow) RwImage(); }

int RwImage::Destroy(RwImage* image) {
  delete image;
  return 1;
}

int RwImage::ReadInto(const char* name, int flip) {
  PString file(GetTextureSearchPath());
  file += name != nullptr ? name : "";
  if (!m_tga.ReadTGA(file.c_str(), 1, 1)) {
    return 0;
  }
  if (flip) {
    m_tga.FlipRows();
  }
  return 1;
}

int RwImage::GetDepth() const { return m_tga.GetHeader()[kPixelDepthByte]; }

// Whole bytes per row without padding: 10 pixels at 24 bits give 30.
int RwImage::GetStride() const { return GetWidth() * GetDepth() / 8; }

void RwImage::SetRaster(RwRaster* raster) {
  // Setting the raster already held must not change its count. Otherwise the new one is referenced
  // before the old one is released, so it cannot vanish if the old raster held its last reference.
  if (raster == m_raster) {
    return;
  }
  if (raster != nullptr) {
    raster->AddRef();
  }
  RwRaster::Release(m_raster);
  m_raster = raster;
}

int RwImage::GetRasterWidth() const { return RwRaster::GetWidth(m_raster); }
int RwImage::GetRasterHeight() const { return RwRaster::GetHeight(m_raster); }

std::int32_t RwImageStreamGetSize(const RwImage* image) {
  return image != nullptr ? image->StreamSize() : 0;
}
