#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "render/strips/TriangleStrip.h"

namespace {

using Tri = std::array<uint16_t, 3>;

// A triangle with its smallest index first, winding kept.
Tri Rotated(uint16_t a, uint16_t b, uint16_t c) {
  if (b < a && b < c) {
    return {b, c, a};
  }
  if (c < a && c < b) {
    return {c, a, b};
  }
  return {a, b, c};
}

std::vector<Tri> Triangles(const std::vector<uint16_t>& list) {
  std::vector<Tri> out;
  for (size_t i = 0; i + 2 < list.size(); i += 3) {
    out.push_back(Rotated(list[i], list[i + 1], list[i + 2]));
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Built {
  int count = 0;
  std::vector<uint16_t> indices;
};

Built Build(const std::vector<uint16_t>& tris, int flags) {
  Built b;
  uint16_t* list = nullptr;
  int outCount = -1;
  const int n =
      BuildTriangleStrip(static_cast<int>(tris.size() / 3), tris.data(), &outCount, &list, flags);
  EXPECT_EQ(n, outCount);
  b.count = n;
  if (list != nullptr) {
    b.indices.assign(list, list + n);
    PHeapManager::Free(list);
  }
  return b;
}

std::vector<uint16_t> Unstrip(const std::vector<uint16_t>& strip) {
  std::vector<uint16_t> out(strip.size() >= 2 ? 3 * (strip.size() - 2) : 0);
  out.resize(static_cast<size_t>(
      StripToTriangles(static_cast<int>(strip.size()), strip.data(), out.data())));
  return out;
}

// Whatever the flags, the output holds exactly the input triangles with their winding.
void ExpectSameTriangles(const std::vector<uint16_t>& tris, int flags) {
  const Built b = Build(tris, flags);
  const std::vector<uint16_t> back = (flags & kStripAsTriangles) ? b.indices : Unstrip(b.indices);
  EXPECT_EQ(Triangles(back), Triangles(tris)) << "flags " << flags;
}

// A patch of a grid, cut by a random mask so that it has holes and borders.
std::vector<uint16_t> GridPatch(std::mt19937& rng, int side, int keepPercent) {
  std::uniform_int_distribution<int> pct(0, 99);
  std::vector<uint16_t> tris;
  for (int z = 0; z + 1 < side; ++z) {
    for (int x = 0; x + 1 < side; ++x) {
      const auto v = static_cast<uint16_t>(z * side + x);
      const auto s = static_cast<uint16_t>(side);
      if (pct(rng) < keepPercent) {
        tris.insert(tris.end(), {v, static_cast<uint16_t>(v + s), static_cast<uint16_t>(v + 1)});
      }
      if (pct(rng) < keepPercent) {
        tris.insert(tris.end(), {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + s),
                                 static_cast<uint16_t>(v + s + 1)});
      }
    }
  }
  return tris;
}

// Random triangles over few vertices: many shared edges, both windings, non-manifold edges.
std::vector<uint16_t> Soup(std::mt19937& rng, int vertices, int triangles) {
  std::uniform_int_distribution<int> pick(0, vertices - 1);
  std::vector<uint16_t> tris;
  while (static_cast<int>(tris.size()) < 3 * triangles) {
    const int a = pick(rng), b = pick(rng), c = pick(rng);
    if (a != b && b != c && a != c) {
      tris.insert(tris.end(),
                  {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)});
    }
  }
  return tris;
}

}  // namespace

TEST(TriangleStrip, SmallCases) {
  // One triangle: its indices in the start parity's order.
  EXPECT_EQ(Build({0, 1, 2}, 0).indices, (std::vector<uint16_t>{2, 0, 1}));
  // Two triangles sharing an edge, same winding: one strip of four indices.
  const std::vector<uint16_t> quad{0, 1, 2, 2, 1, 3};
  EXPECT_EQ(Build(quad, 0).count, 4);
  EXPECT_EQ(Triangles(Unstrip(Build(quad, 0).indices)), Triangles(quad));
  // Opposite winding: not neighbours, so joined by degenerate indices.
  const std::vector<uint16_t> flipped{0, 1, 2, 1, 2, 3};
  const Built f = Build(flipped, 0);
  EXPECT_GT(f.count, 6);
  EXPECT_EQ(Triangles(Unstrip(f.indices)), Triangles(flipped));
  // Three triangles with no shared edge: a strip each with degenerate pairs between.
  const std::vector<uint16_t> apart{0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int flags = 0; flags < 2; ++flags) {
    const Built a = Build(apart, flags);
    EXPECT_GE(a.count, 9 + 2 * 2);
    EXPECT_EQ(Triangles(Unstrip(a.indices)), Triangles(apart));
  }
  // Nothing in, nothing out.
  uint16_t* list = reinterpret_cast<uint16_t*>(&list);
  int count = 7;
  EXPECT_EQ(BuildTriangleStrip(0, quad.data(), &count, &list, 0), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(BuildTriangleStrip(2, nullptr, &count, &list, 0), 0);
  EXPECT_EQ(list, nullptr);
}

TEST(TriangleStrip, StripToTrianglesDropsDegenerates) {
  // Even positions keep the order, odd ones swap the first two.
  const std::vector<uint16_t> strip{0, 1, 2, 3, 3, 4, 5, 5, 5, 6};
  EXPECT_EQ(Unstrip(strip), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 3, 4, 5}));
  EXPECT_TRUE(Unstrip({7, 7, 8, 8}).empty());
}

TEST(TriangleStrip, CacheMissesFollowFirstInFirstOut) {
  std::vector<uint16_t> idx;
  for (uint16_t i = 0; i < 24; ++i) {
    idx.push_back(i);
  }
  idx.push_back(0);  // still held
  EXPECT_EQ(CountCacheMisses(static_cast<int>(idx.size()), idx.data()), 24);
  idx.push_back(24);  // evicts 0, the oldest, though it was just used
  idx.push_back(0);
  EXPECT_EQ(CountCacheMisses(static_cast<int>(idx.size()), idx.data()), 26);
}

TEST(TriangleStrip, RandomMeshesComeBackWhole) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 6; ++round) {
    const std::vector<uint16_t> grid = GridPatch(rng, 14 + round * 3, 60 + round * 8);
    const std::vector<uint16_t> soup = Soup(rng, 12 + round * 10, 60 + round * 30);
    for (int flags = 0; flags < 4; ++flags) {
      ExpectSameTriangles(grid, flags);
      ExpectSameTriangles(soup, flags);
    }
  }
}

TEST(TriangleStrip, FullGridBecomesOneShortStrip) {
  std::mt19937 rng(5);
  const std::vector<uint16_t> grid = GridPatch(rng, 40, 100);
  const int triangles = static_cast<int>(grid.size() / 3);
  const Built b = Build(grid, 0);
  // Well under the three indices per triangle of the list, and fewer misses.
  EXPECT_LT(b.count, 2 * triangles);
  EXPECT_LT(CountCacheMisses(b.count, b.indices.data()),
            CountCacheMisses(static_cast<int>(grid.size()), grid.data()));
  // Flags 2 give the triangles in strip order as a list.
  const Built list = Build(grid, kStripAsTriangles);
  EXPECT_EQ(list.count, 3 * triangles);
}
