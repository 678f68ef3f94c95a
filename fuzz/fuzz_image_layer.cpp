// Image-layer pictures are outside input: any bytes as a sub-layer's TGA either are refused or
// blend over a fixed base without touching a pixel outside it, whatever origin they claim.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/PImageLayer.h"

namespace {

// A 4 x 3 opaque grey TGA.
const std::uint8_t* BaseImage(std::size_t* length) {
  static std::uint8_t bytes[18 + 4 * 3 * 4];
  static bool made = false;
  if (!made) {
    std::memset(bytes, 0, sizeof bytes);
    bytes[2] = 2;
    bytes[12] = 4;
    bytes[14] = 3;
    bytes[16] = 32;
    std::memset(bytes + 18, 0x80, sizeof bytes - 18);
    made = true;
  }
  *length = sizeof bytes;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) {
    return 0;
  }
  // An exact-size copy, so a read past the input is caught.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  std::memcpy(copy, data, size);
  PImageLayer base;
  PImageLayer over;
  base.SetKeepImagesLoaded(1);
  over.SetKeepImagesLoaded(1);
  std::size_t baseLength = 0;
  const std::uint8_t* baseBytes = BaseImage(&baseLength);
  base.LoadImageMemory(baseBytes, baseLength, "base.tga");
  over.LoadImageMemory(copy, size, "fuzz.tga");
  base.AddSubImageLayer(&over);
  base.InvalidateAndUpdate();
  std::free(copy);
  return 0;
}
