// Writes the seed files of fuzz_image_files into a folder: small DDS (DXT1/3/5, uncompressed,
// cube map), TGA and PNG files of every colour type, built by the test file builders.
#include <cstdio>
#include <string>

#include <png.h>

#include "render/device/ImageTestFiles.h"

using namespace imagetest;

namespace {
// Succeeds only if every byte was written and the close succeeded. fclose stands first in the
// return so the file is closed after a short write too, and because buffered data may fail to
// reach the disk only then.
bool Save(const std::string& dir, const char* name, const Bytes& bytes) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (f == nullptr) {
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  // The &= does not short-circuit, so a failed file clears ok but the later ones are still
  // attempted.
  ok &= Save(dir, "dxt1.dds", MakeDXTFile("DXT1", 8, 8, 4, nullptr));
  ok &= Save(dir, "dxt3.dds", MakeDXTFile("DXT3", 8, 4, 2, nullptr));
  ok &= Save(dir, "dxt5.dds", MakeDXTFile("DXT5", 4, 4, 1, nullptr));
  DDSHead head;
  head.width = head.height = 2;
  head.pixelFlags = kRGBA;
  head.bitCount = 32;
  head.redMask = 0xFF0000;
  ok &= Save(dir, "bgra.dds", MakeDDS(head, Pattern(16, 1)));
  // The header is reused: width and height stay 2, and bitCount and redMask keep their values from
  // the uncompressed file. A 2x2 DXT5 face still takes one whole 16-byte block, hence 16 * 6 bytes
  // for six faces.
  head.pixelFlags = kFourCCFlag;
  head.fourCC = FourCC("DXT5");
  head.cubeMap = true;
  ok &= Save(dir, "cube.dds", MakeDDS(head, Pattern(16 * 6, 2)));
  ok &= Save(dir, "rgb.tga", MakeTGA(3, 2, 24, Pattern(18, 3), 2));
  ok &= Save(dir, "rgba.tga", MakeTGA(2, 2, 32, Pattern(16, 4)));
  ok &= Save(dir, "rgba.png", MakePNG(3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, Pattern(36, 5)));
  // Rows are padded to whole bytes: 9 pixels of 1 bit need 2 bytes, so two rows take 4.
  ok &= Save(dir, "grey1.png", MakePNG(9, 2, PNG_COLOR_TYPE_GRAY, 1, Pattern(4, 6)));
  ok &= Save(dir, "rgb16.png", MakePNG(2, 2, PNG_COLOR_TYPE_RGB, 16, Pattern(24, 7), {}, {}, true));
  ok &= Save(dir, "palette.png",
             MakePNG(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}, Pattern(6, 8), {7}));
  return ok ? 0 : 1;
}
