#pragma once
#include <string>

#include "render/device/TextureTestFixture.h"

struct tagFONTINFO;

// A started render device with the real texture list and the font manager installed, reading
// from a pack that holds the test fonts under "Data/Res/Fnt/":
// - "Mini": a hand-written description (line height 16, page 64 x 64: 'A' 8 x 12 at offset
//   (1, 2) advancing 10, 'B' 6 wide advancing 8, ' ' 4 wide advancing 5, '%' 8 wide);
// - "Arial24en" (line height 20) and "Arial24" (line height 30) beside "Mini"'s page;
// - "NoPage", "Empty", "ZeroHeight", "LongFile": broken descriptions;
// - "Real": DejaVu Sans at 20 pixels made by the font tool, with its PNG page;
// - "Sans.ttf" (DejaVu Sans), "ipag.ttf" (DejaVu Sans Bold), "Hollow.ttf" (empty).
class FontTest : public DeviceTextureListTest {
 protected:
  static constexpr const char* kFolder = "Data/Res/Fnt/";

  void SetUp() override;
  void TearDown() override;
  Files ExtraFiles() override;

  static std::string Font(const char* name) { return std::string(kFolder) + name; }
  // The quads' vertices of the font's buffer (x, y, z, colour, u, v).
  struct Vertex {
    float x, y, z;
    uint32_t rgba;
    float u, v;
  };
  static const Vertex* Vertices(const tagFONTINFO* font);
};

// The bytes of a disk file.
imagetest::Bytes ReadDiskFile(const char* path);
