// Image files are outside input: the DDS, TGA and PNG readers take any bytes, bound every
// size by them and either reject the file or give an image whose every pixel can be touched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "render/device/CDDSImage.h"
#include "render/device/CPNGImage.h"
#include "render/device/CTGAImage.h"

namespace {
// An exact-size copy, so a read past the input is caught.
struct Copy {
  explicit Copy(const uint8_t* data, size_t size)
      : bytes(static_cast<uint8_t*>(std::malloc(size ? size : 1))) {
    std::memcpy(bytes, data, size);
  }
  ~Copy() { std::free(bytes); }
  uint8_t* bytes;
};

void TouchImage(CPixelImage& image) {
  uint8_t pixel[4];
  image.GetPixel(image.GetWidth() - 1, image.GetHeight() - 1, pixel);
  image.SwapRedBlue();
  image.FlipRows();
  if (image.GetDataLength() <= (1 << 16)) {
    image.Resize(image.GetWidth() / 2 + 1, image.GetHeight() + 1, 1);
    image.Resize(3, 2, 0);
    image.ResizeCanvas(5, 7);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) {
    return 0;
  }
  Copy input(data, size);

  for (bool magic : {true, false}) {
    CDDSImage dds;
    if (dds.Parse(input.bytes, size, magic) != IMAGE_OK) {
      continue;
    }
    for (int face = 0; face < dds.GetFaces(); ++face) {
      for (int level = 0; level < dds.GetLevels(); ++level) {
        const CDDSImage::SLevel& l = dds.GetLevel(face, level);
        if (l.offset + uint64_t(l.size) > size) {
          std::abort();
        }
        if (!dds.IsCompressed()) {
          continue;
        }
        const size_t n = size_t(dds.GetLevelWidth(level)) * dds.GetLevelHeight(level) * 4;
        auto* rgba = static_cast<uint8_t*>(std::malloc(n));
        dds.DecompressLevel(face, level, rgba);
        std::free(rgba);
      }
    }
  }

  CTGAImage tga;
  if (tga.ReadTGAMemory(input.bytes, size, 1, 1) == IMAGE_OK) {
    TouchImage(tga);
  }

  CPNGImage png;
  if (png.ReadPNGMemory(input.bytes, size) == IMAGE_OK) {
    if (png.GetBitsPerPixel() != 32 ||
        png.GetDataLength() != png.GetWidth() * png.GetHeight() * 4) {
      std::abort();
    }
    TouchImage(png);
  }
  return 0;
}
