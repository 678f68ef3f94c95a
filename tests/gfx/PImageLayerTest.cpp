/*
 * Runs image layers on small TGA files written into the test's pack folder and checks the composed
 * pixels byte by byte. A test names the file, calls InvalidateAndUpdate to load and compose, then
 * reads the rows through Pixel; loading alone goes through EnsureImageLoaded. Two version numbers
 * tie this together: an invalidation sets them apart and a finished composition makes them equal.
 * The composed image has to exist before Pixel is called, since the helper does not test for null.
 */
#include "gfx/PImageLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "support/ScopedPack.h"
#include "gfx/TgaTestFile.h"

namespace {

using tgatest::WriteTga;

class PImageLayerTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    // A function-local static is initialised once per process, so the types are registered for the
    // first test and not again for later ones.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
  }
  // The composed pixel at (x, y) of the composed rows.
  static const std::uint8_t* Pixel(const PImageLayer& layer, int x, int y) {
    const CTGAImage* image = layer.GetComposedImage();
    // Four bytes a pixel and rows without padding: in an image 1 wide, (0, 1) starts at byte (1 *
    // 1 + 0) * 4 = 4.
    return image->GetPixels() + (std::size_t(y) * std::size_t(image->GetWidth()) + x) * 4;
  }
};

TEST_F(PImageLayerTest, SubLayersBlendOverTheBaseAndKeepItsAlpha) {
  // Base 3 x 1: black with alpha 77. Sub-layer 3 x 1 at x origin 1: its last pixel lies
  // outside the base and is clipped.
  WriteTga(Path("base.tga"), 3, 1, {0, 0, 0, 77, 0, 0, 0, 77, 10, 20, 30, 77});
  // With origin 1 the pixels fall on base columns 1, 2 and 3, so the half-opaque white shows in
  // p1, the opaque colour in p2, and p0 stays as the base had it.
  WriteTga(Path("over.tga"), 3, 1, {255, 255, 255, 128, 200, 100, 50, 255, 9, 9, 9, 255}, 1, 0);
  std::unique_ptr<PImageLayer> base(CreatePImageLayer("base"));
  std::unique_ptr<PImageLayer> over(CreatePImageLayer("over"));
  base->SetFileName(Path("base.tga").c_str());
  over->SetFileName(Path("over.tga").c_str());
  base->AddSubImageLayer(over.get());
  base->InvalidateAndUpdate();
  ASSERT_NE(base->GetComposedImage(), nullptr);
  EXPECT_EQ(base->GetWidth(), 3) << "the composed image takes the base's size";
  EXPECT_EQ(base->GetHeight(), 1);
  EXPECT_EQ(base->GetComposedVersion(), base->GetVersion());
  const std::uint8_t* p0 = Pixel(*base, 0, 0);
  const std::uint8_t* p1 = Pixel(*base, 1, 0);
  const std::uint8_t* p2 = Pixel(*base, 2, 0);
  EXPECT_EQ(p0[0], 0);
  // 255 x 128 / 255 over black.
  EXPECT_EQ(p1[0], 128);
  EXPECT_EQ(p1[1], 128);
  EXPECT_EQ(p1[2], 128);
  EXPECT_EQ(p1[3], 77) << "the target's alpha stays";
  // Alpha 255 replaces the colour.
  EXPECT_EQ(p2[0], 200);
  EXPECT_EQ(p2[1], 100);
  EXPECT_EQ(p2[2], 50);
  EXPECT_EQ(p2[3], 77);
  // Nothing asked for the images to be kept, so the source pictures are gone while the composed
  // image can still be read.
  EXPECT_EQ(base->IsLoaded(), 0) << "images are freed after composing";
  EXPECT_EQ(over->IsLoaded(), 0);
}

TEST_F(PImageLayerTest, RowsAreFlippedOnceComposed) {
  WriteTga(Path("two.tga"), 1, 2, {1, 1, 1, 255, 2, 2, 2, 255});
  std::unique_ptr<PImageLayer> layer(CreatePImageLayer("two"));
  layer->SetFileName(Path("two.tga").c_str());
  layer->SetKeepImagesLoaded(1);
  layer->InvalidateAndUpdate();
  // The file's first row holds 1 and its second 2, so reading 2 in composed row 0 shows the order
  // turned over.
  EXPECT_EQ(Pixel(*layer, 0, 0)[0], 2);
  EXPECT_EQ(Pixel(*layer, 0, 1)[0], 1);
  EXPECT_EQ(layer->IsLoaded(), 1) << "kept loaded";
  ASSERT_TRUE(layer->SaveToFile(Path("saved.tga").c_str()));
  EXPECT_EQ(Pixel(*layer, 0, 0)[0], 2) << "saving leaves the composed image as it is";
  std::unique_ptr<PImageLayer> back(CreatePImageLayer("back"));
  back->SetFileName(Path("saved.tga").c_str());
  back->SetKeepImagesLoaded(1);
  back->EnsureImageLoaded();
  ASSERT_EQ(back->IsLoaded(), 1);
  // Loading without composing shows the file's own order; a save that wrote the flipped rows would
  // give 2 here.
  EXPECT_EQ(back->GetImage().GetPixels()[0], 1) << "the file holds the rows as first read";
}

TEST_F(PImageLayerTest, AHeaderThatLiesAboutItsSizeIsRefused) {
  WriteTga(Path("liar.tga"), 2, 2, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 0, 0, true);
  std::unique_ptr<PImageLayer> layer(CreatePImageLayer("liar"));
  layer->SetFileName(Path("liar.tga").c_str());
  layer->EnsureImageLoaded();
  EXPECT_EQ(layer->IsLoaded(), 0);
  EXPECT_EQ(layer->GetImage().GetPixels(), nullptr);
  layer->InvalidateAndUpdate();
  EXPECT_EQ(layer->GetComposedImage(), nullptr) << "nothing to compose, nothing made";
}

TEST_F(PImageLayerTest, VersionsCancelAndAttributes) {
  std::unique_ptr<PImageLayer> layer(CreatePImageLayer("layer"));
  EXPECT_EQ(layer->UpdateIfChanged(), 1) << "both versions are -1: nothing to compose";
  EXPECT_EQ(layer->GetComposedImage(), nullptr);
  layer->BeginUpdate();
  EXPECT_EQ(layer->GetUpdating(), 1);
  layer->CancelUpdate();
  EXPECT_EQ(layer->GetUpdating(), 0);
  // A cancel outlives the update it ended: the next UpdateIfChanged uses it up and returns 0, and
  // the one after returns 1.
  EXPECT_EQ(layer->UpdateIfChanged(), 0) << "the cancel is taken";
  EXPECT_EQ(layer->UpdateIfChanged(), 1);
  layer->Invalidate();
  EXPECT_NE(layer->GetVersion(), layer->GetComposedVersion());
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeType(layer.get(), "TintColor"), ATTRTYPE_FLOAT4);
  EXPECT_EQ(factory.GetAttributeType(layer.get(), "SubImageLayers"), ATTRTYPE_NODE_LIST);
  EXPECT_EQ(factory.GetAttributeType(layer.get(), "Name"), ATTRTYPE_STRING);
  // The three names above have types and yet the count is 0, so a loop over the count would not
  // reach them.
  EXPECT_EQ(factory.GetAttributeCount(layer.get()), 0);
  EXPECT_FLOAT_EQ(layer->GetTintColor().x, 1.0f);
  EXPECT_FLOAT_EQ(layer->GetTintColor().y, 0.0f);
  factory.SetAttribute(layer.get(), "FileName", "a.tga");
  EXPECT_STREQ(layer->GetFileName(), "a.tga");
  // A layer being destroyed mid-update cancels it first.
  layer->BeginUpdate();
}

}  // namespace
