/*
 * Checks how a glyph atlas hands out rectangles and accepts pixel data. Each test creates its own
 * atlas, asks it for regions or writes into it, and compares positions, bytes and the revision
 * counter. No state passes between tests, so exact positions such as (1, 1) can be expected from a
 * fresh or cleared atlas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/glyphs/GlyphAtlas.h"

namespace {

struct Rect {
  int x, y, w, h;
};

// The comparisons are strict, so rectangles that merely share an edge do not count as overlapping.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(GlyphAtlas, RejectsBadShapes) {
  for (auto [w, h, d] : {std::tuple{1, 64, 1}, {64, 0, 1}, {9000, 64, 1}, {64, 64, 2}}) {
    EXPECT_EQ(GlyphAtlas::Create(w, h, d), nullptr) << w << "x" << h << "x" << d;
  }
}

// Regions of many sizes never overlap, keep the free border and fill the atlas densely.
TEST(GlyphAtlas, SkylineRegionsAreDisjointInsideTheBorder) {
  std::unique_ptr<GlyphAtlas> atlas(GlyphAtlas::Create(128, 128, 1));
  ASSERT_NE(atlas, nullptr);
  std::mt19937 random(7);
  std::vector<Rect> placed;
  for (int i = 0; i < 400; ++i) {
    // Sizes run from 3 to 14 wide and 3 to 18 high. The fixed seed keeps the sequence the same on
    // every run.
    Rect r{0, 0, 3 + int(random() % 12), 3 + int(random() % 16)};
    if (!atlas->GetRegion(r.w, r.h, &r.x, &r.y)) {
      continue;
    }
    EXPECT_GE(r.x, 1);
    EXPECT_GE(r.y, 1);
    EXPECT_LE(r.x + r.w, 127);
    EXPECT_LE(r.y + r.h, 127);
    for (const Rect& other : placed) {
      ASSERT_FALSE(Overlap(r, other)) << i;
    }
    placed.push_back(r);
  }
  // Bottom-left skyline packing of small boxes leaves little unused.
  EXPECT_GT(double(atlas->Used()) / (126.0 * 126.0), 0.7);
  // The border takes one texel on each side, so 127 is one wider than the 126 available. A refused
  // request must leave the outputs untouched.
  int x = -1, y = -1;
  EXPECT_FALSE(atlas->GetRegion(127, 4, &x, &y));
  EXPECT_EQ(x, -1);
}

TEST(GlyphAtlas, LowestTopWinsAndClearStartsOver) {
  std::unique_ptr<GlyphAtlas> atlas(GlyphAtlas::Create(64, 64, 1));
  int x = 0, y = 0;
  ASSERT_TRUE(atlas->GetRegion(20, 30, &x, &y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  ASSERT_TRUE(atlas->GetRegion(20, 5, &x, &y));
  EXPECT_EQ(x, 21);  // beside the tall one, not on top of it
  EXPECT_EQ(y, 1);
  ASSERT_TRUE(atlas->GetRegion(20, 5, &x, &y));
  EXPECT_EQ(x, 41);
  // At x = 1 the box would have to sit on the tall region, at y = 31. From 21 to 61 it rests at 1
  // + 5 = 6.
  ASSERT_TRUE(atlas->GetRegion(40, 5, &x, &y));
  EXPECT_EQ(x, 21);  // over the two short ones
  EXPECT_EQ(y, 6);
  const uint32_t revision = atlas->Revision();
  atlas->Clear();
  EXPECT_GT(atlas->Revision(), revision);
  // 62 x 62 is the whole interior of a 64 x 64 atlas, so this succeeds only if Clear released
  // every region.
  ASSERT_TRUE(atlas->GetRegion(62, 62, &x, &y));
  EXPECT_EQ(x, 1);
}

TEST(GlyphAtlas, SetRegionCopiesRowsAndIgnoresOutside) {
  std::unique_ptr<GlyphAtlas> atlas(GlyphAtlas::Create(8, 8, 3));
  const uint8_t pixels[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  atlas->SetRegion(2, 3, 2, 2, pixels, 6);
  // Byte offset is (row * width + column) * depth. The first source byte lands at (2, 3), the
  // twelfth in the last channel of (3, 4).
  EXPECT_EQ(atlas->Data()[(3 * 8 + 2) * 3], 1);
  EXPECT_EQ(atlas->Data()[(4 * 8 + 3) * 3 + 2], 12);
  const uint32_t revision = atlas->Revision();
  // 7 + 2 passes the edge at 8. The unchanged revision shows that such a write is dropped without
  // marking the atlas as changed.
  atlas->SetRegion(7, 7, 2, 2, pixels, 6);
  EXPECT_EQ(atlas->Revision(), revision);
}

}  // namespace
