#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CResourcePack.h"
#include "render/device/ImageTestFiles.h"
#include "render/device/RenderTestFixture.h"
#include "render/device/RenderTestLog.h"

struct tagITEXINFO;

// A started render device whose texture list reads from a pack that holds the default textures ("Data/Res/Tex", 4 x 4 DXT1) and the test's own files.
class DeviceTextureListTest : public RenderDeviceTest {
 protected:
  using Files = std::vector<std::pair<std::string, imagetest::Bytes>>;

  void SetUp() override;
  void TearDown() override;
  // Files the test adds to the pack; called by SetUp through it.
  virtual Files ExtraFiles() { return {}; }

  // The RGBA texels of level 0 (or a face of a cube map) of a GL texture, read back directly.
  static imagetest::Bytes ReadTexture(unsigned target, unsigned glName, int level, int* width,
                                      int* height);
  // Recorded calls whose text starts with prefix.
  static std::vector<std::string> CallsStartingWith(const std::string& prefix);
  // The 2D texture GL holds on a unit (the device's active unit stays active).
  static unsigned BoundTexture2D(int unit);

  std::string dir_;
  std::unique_ptr<ScopedTestLog> log_;
  std::unique_ptr<CResourcePack> pack_;
};

// A one-colour DXT1 DDS of 4 x 4.
imagetest::Bytes SolidDXT1(uint8_t r, uint8_t g, uint8_t b);
