// The image layers' locks under threads (this program also runs under ThreadSanitizer): one
// sub-layer shared by layers composed on several threads at once, and a composer that keeps a
// layer up to date while another thread invalidates, renames and cancels it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gfx/PImageLayer.h"
#include "gfx/TgaTestFile.h"
#include "support/ScopedPack.h"

namespace {

using tgatest::WriteTga;

class ImageLayerThreadsTest : public testenv::PackFolderTest {
 protected:
  static const std::uint8_t* Pixel(const PImageLayer& layer, int x) {
    return layer.GetComposedImage()->GetPixels() + std::size_t(x) * 4;
  }
};

// Two bases share the sub-layer "over", which frees its image after every composition, and
// "over" composes on a third thread as a base of its own: each composition still sees whole
// images.
TEST_F(ImageLayerThreadsTest, LayersSharingASubLayerComposeOnSeveralThreads) {
  WriteTga(Path("a.tga"), 2, 1, {0, 0, 0, 77, 0, 0, 0, 77});
  WriteTga(Path("b.tga"), 2, 1, {10, 10, 10, 99, 10, 10, 10, 99});
  WriteTga(Path("over.tga"), 1, 1, {255, 128, 0, 255}, 1, 0);
  std::vector<std::unique_ptr<PImageLayer>> layers;
  for (const char* name : {"a", "b", "over"}) {
    layers.emplace_back(new PImageLayer);
    layers.back()->SetName(name);
    layers.back()->SetFileName(Path((std::string(name) + ".tga").c_str()).c_str());
  }
  PImageLayer& over = *layers[2];
  layers[0]->AddSubImageLayer(&over);
  layers[1]->AddSubImageLayer(&over);

  constexpr int kRounds = 60;
  std::vector<std::thread> threads;
  for (auto& layer : layers) {
    threads.emplace_back([&layer] {
      for (int i = 0; i < kRounds; ++i) {
        layer->InvalidateAndUpdate();
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (int i = 0; i < 2; ++i) {
    const PImageLayer& base = *layers[size_t(i)];
    ASSERT_NE(base.GetComposedImage(), nullptr) << i;
    EXPECT_EQ(base.GetComposedVersion(), base.GetVersion()) << i;
    const std::uint8_t* under = Pixel(base, 0);
    const std::uint8_t* covered = Pixel(base, 1);
    EXPECT_EQ(under[0], i == 0 ? 0 : 10);
    EXPECT_EQ(covered[0], 255);
    EXPECT_EQ(covered[1], 128);
    EXPECT_EQ(covered[2], 0);
    EXPECT_EQ(covered[3], i == 0 ? 77 : 99) << "the base keeps its alpha";
  }
  EXPECT_EQ(over.IsLoaded(), 0) << "freed after its compositions";
}

// The composer thread keeps calling UpdateIfChanged while this thread invalidates, switches the
// file between two pictures, cancels and begins updates and keeps the images loaded or not.
// Once both are done, compositions until one is not cancelled bring the layer up to date with
// the last picture.
TEST_F(ImageLayerThreadsTest, AComposerKeepsUpWithInvalidationsAndCancels) {
  WriteTga(Path("red.tga"), 2, 2, {200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255});
  WriteTga(Path("green.tga"), 1, 1, {0, 200, 0, 255});
  PImageLayer layer;
  layer.SetName("layer");
  layer.SetFileName(Path("red.tga").c_str());

  constexpr int kRounds = 200;
  std::thread composer([&layer] {
    for (int i = 0; i < kRounds; ++i) {
      layer.UpdateIfChanged();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    layer.Invalidate();
    layer.SetFileName(Path(i % 2 == 0 ? "green.tga" : "red.tga").c_str());
    if (i % 25 == 0) {
      layer.BeginUpdate();
      layer.CancelUpdate();
    }
    if (i % 40 == 0) {
      layer.SetKeepImagesLoaded(i % 80 == 0 ? 1 : 0);
    }
  }
  composer.join();
  EXPECT_EQ(layer.GetUpdating(), 0);
  // The last name set was the red picture.
  while (layer.UpdateIfChanged() == 0) {}
  ASSERT_NE(layer.GetComposedImage(), nullptr);
  EXPECT_EQ(layer.GetComposedVersion(), layer.GetVersion());
  EXPECT_EQ(layer.GetWidth(), 2);
  EXPECT_EQ(Pixel(layer, 0)[0], 200);
  EXPECT_EQ(Pixel(layer, 0)[1], 0);
}

}  // namespace
