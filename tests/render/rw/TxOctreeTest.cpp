#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "render/rw/RpWorldSector.h"
#include "render/rw/RwWorldFixture.h"
#include "render/rw/TxLevelOctreeSceneManager.h"

namespace {

using ItemList = TxLevelOctreeSceneManager::ItemList;

// A manager over -8..8 with owned sectors and items.
struct Octree {
  explicit Octree(int depth = 5, float h = 8.0f)
      : manager(RwBBox{PVec3{h, h, h}, PVec3{-h, -h, -h}}, depth) {}
  ~Octree() {
    for (TxOctreeItem* item : items) {
      manager.DestroyItem(item);
    }
    for (RpWorldSector* sector : sectors) {
      RpWorldSector::Release(sector);
    }
  }
  TxOctreeItem* Add(RpWorldSector* sector) {
    TxOctreeItem* item = manager.CreateItem();
    item->SetObject(sector);
    item->Update();
    sectors.push_back(sector);
    items.push_back(item);
    return item;
  }
  TxOctreeItem* Cube(const PVec3& centre, float size) { return Add(CubeSector(centre, size)); }

  TxLevelOctreeSceneManager manager;
  std::vector<RpWorldSector*> sectors;
  std::vector<TxOctreeItem*> items;
};

bool SameBox(const RwBBox& a, const RwBBox& b) {
  return a.upper.x == b.upper.x && a.upper.y == b.upper.y && a.upper.z == b.upper.z &&
         a.lower.x == b.lower.x && a.lower.y == b.lower.y && a.lower.z == b.lower.z;
}

int Depth(const TxOctreeNode* node) {
  int depth = 0;
  for (; node->GetParent() != nullptr; node = node->GetParent()) {
    ++depth;
  }
  return depth;
}

// The sectors QuerySegment gives, and those of the box query on the segment's box whose boxes
// grown by margin the segment meets, in the box query's order.
std::vector<RpWorldSector*> SegmentSectors(const TxLevelOctreeSceneManager& manager,
                                           const PVec3& from, const PVec3& to, float margin) {
  PBaseArray<RpWorldSector, 1> found;
  manager.QuerySegment(from, to, margin, found);
  return std::vector<RpWorldSector*>(found.begin(), found.end());
}

std::vector<RpWorldSector*> BoxThenSegment(const TxLevelOctreeSceneManager& manager,
                                           const PVec3& from, const PVec3& to, float margin) {
  const RwBBox segmentBox{
      PVec3{std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)},
      PVec3{std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)}};
  ItemList candidates;
  manager.QueryBox(segmentBox, candidates, nullptr);
  std::vector<RpWorldSector*> expected;
  for (TxOctreeItem* item : candidates) {
    RwBBox grown = item->GetBox();
    grown.upper = PVec3{grown.upper.x + margin, grown.upper.y + margin, grown.upper.z + margin};
    grown.lower = PVec3{grown.lower.x - margin, grown.lower.y - margin, grown.lower.z - margin};
    if (TxLevelOctreeSceneManager::SegmentMeetsBox(from, to, grown)) {
      expected.push_back(item->GetObject());
    }
  }
  return expected;
}

std::vector<TxOctreeItem*> Sorted(const ItemList& list) {
  std::vector<TxOctreeItem*> out(list.begin(), list.end());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TxOctreeTest, RootIsACubeOnTheOriginAndLooseBoxesAreTwiceTheSize) {
  TxLevelOctreeSceneManager fallback;
  EXPECT_EQ(fallback.GetDepthLimit(), 5);
  EXPECT_TRUE(
      SameBox(fallback.GetRoot()->GetBox(), RwBBox{PVec3{500, 500, 500}, PVec3{-500, -500, -500}}));

  // h = max(|smallest lower coordinate|, upper x, y, z).
  TxLevelOctreeSceneManager manager(RwBBox{PVec3{3, 12, -1}, PVec3{-2, -9, 5}}, 3);
  const TxOctreeNode* root = manager.GetRoot();
  EXPECT_TRUE(SameBox(root->GetBox(), RwBBox{PVec3{12, 12, 12}, PVec3{-12, -12, -12}}));
  EXPECT_TRUE(SameBox(root->GetLooseBox(), RwBBox{PVec3{24, 24, 24}, PVec3{-24, -24, -24}}));
  EXPECT_EQ(root->GetHalfExtent().y, 12.0f);
  EXPECT_EQ(manager.GetDepthLimit(), 3);
}

TEST(TxOctreeTest, DepthLimitGrowsWithTheItemsAndStopsAtAUnitNode) {
  const RwBBox city{PVec3{1000, 60, 1000}, PVec3{-1000, 0, -1000}};
  const RwBBox room{PVec3{10, 10, 10}, PVec3{-10, -10, -10}};
  // A city from the origin out: its ground covers a quarter of the root's.
  const RwBBox corner{PVec3{6400, 40, 6400}, PVec3{0, 0, 0}};
  const struct {
    int items;
    const RwBBox& box;
    int depth;
  } cases[] = {
      {0, city, 5},       {8192, city, 5},     {8193, city, 6},
      {320000, city, 8},  {1 << 30, city, 10},  // 2,000 m / 2^10 is the last node over 1 m
      {1 << 30, room, 5},                       // never below the default
      {2048, corner, 5},  {2049, corner, 6},   {102400, corner, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TxLevelOctreeSceneManager::DepthLimitFor(c.items, c.box), c.depth) << c.items;
  }
}

TEST(TxOctreeTest, ItemsGoDownWhileTheyFitAndTiesGoToTheLowerOctant) {
  Octree tree;
  // Centre (3, 3, 3), size 1: octant 7 of the root, 0 of 0..8, 7 of 0..4, then the centre lies
  // on the centre of 2..4 and goes to the lower octant 2..3, whose half size 0.5 is too small.
  TxOctreeItem* item = tree.Cube(PVec3{3, 3, 3}, 1.0f);
  const TxOctreeNode* node = item->GetNode();
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(SameBox(node->GetBox(), RwBBox{PVec3{3, 3, 3}, PVec3{2, 2, 2}}));
  EXPECT_EQ(Depth(node), 4);
  const TxOctreeNode* root = tree.manager.GetRoot();
  ASSERT_NE(root->GetChild(7), nullptr);
  ASSERT_NE(root->GetChild(7)->GetChild(0), nullptr);
  EXPECT_EQ(root->GetChild(7)->GetChild(0)->GetChild(7)->GetChild(0), node);

  // On the root's centre: every axis ties, octant 0 (whose half size 4 is below 5).
  TxOctreeItem* tie = tree.Cube(PVec3{0, 0, 0}, 5.0f);
  EXPECT_EQ(tie->GetNode(), root->GetChild(0));

  // Bigger than half the root stays in the root; so does anything with depth limit 0.
  TxOctreeItem* big = tree.Cube(PVec3{1, 1, 1}, 8.5f);
  EXPECT_EQ(big->GetNode(), root);
  Octree flat(0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(flat.Cube(PVec3{float(i), -3, 5}, 0.1f)->GetNode(), flat.manager.GetRoot());
  }
  EXPECT_EQ(flat.manager.GetRoot()->GetCount(), 4);

  // Counts hold the items of the node and of every node below it.
  EXPECT_EQ(root->GetCount(), 3);
  EXPECT_EQ(root->GetChild(7)->GetCount(), 1);
}

TEST(TxOctreeTest, UpdateMovesOnlyItemsWhoseCentreLeftTheirNode) {
  Octree tree;
  TxOctreeItem* item = tree.Cube(PVec3{3, 3, 3}, 1.0f);
  const TxOctreeNode* first = item->GetNode();
  RwBBox* box = RpWorldSector::GetBoundingBox(item->GetObject());

  // Still inside its node (inclusive): nothing changes.
  *box = RwBBox{PVec3{3.5f, 3.5f, 3.5f}, PVec3{2.5f, 2.5f, 2.5f}};
  item->Update();
  EXPECT_EQ(item->GetNode(), first);

  // Out of it: taken out (the counts follow) and inserted again from the root.
  *box = RwBBox{PVec3{-4.5f, 1, 1}, PVec3{-5.5f, 0, 0}};
  item->Update();
  EXPECT_NE(item->GetNode(), first);
  EXPECT_TRUE(item->CentreInside(item->GetNode()->GetBox()));
  EXPECT_EQ(first->GetCount(), 0);
  EXPECT_EQ(tree.manager.GetRoot()->GetCount(), 1);

  // Out of the root: appended to the root.
  *box = RwBBox{PVec3{21, 21, 21}, PVec3{20, 20, 20}};
  item->Update();
  EXPECT_EQ(item->GetNode(), tree.manager.GetRoot());

  // A new item outside the root still goes down the octant its centre points to.
  TxOctreeItem* far = tree.Cube(PVec3{-30, -30, -30}, 0.5f);
  EXPECT_EQ(Depth(far->GetNode()), 5);

  item->Remove();
  EXPECT_EQ(item->GetNode(), nullptr);
  EXPECT_EQ(tree.manager.GetRoot()->GetCount(), 1);
  item->Remove();
  EXPECT_EQ(tree.manager.GetRoot()->GetCount(), 1);
}

TEST(TxOctreeTest, RemovingAnItemANodeDoesNotHoldLeavesTheCounts) {
  Octree tree;
  TxOctreeItem* a = tree.Cube(PVec3{3, 3, 3}, 1.0f);
  TxOctreeItem* b = tree.Cube(PVec3{-3, -3, -3}, 1.0f);
  TxOctreeNode* nodeA = a->GetNode();
  EXPECT_FALSE(nodeA->Remove(b));
  EXPECT_EQ(nodeA->GetCount(), 1);
  EXPECT_EQ(tree.manager.GetRoot()->GetCount(), 2);
  EXPECT_EQ(b->GetNode(), tree.items[1]->GetNode());
  EXPECT_TRUE(nodeA->Remove(a));
  EXPECT_EQ(tree.manager.GetRoot()->GetCount(), 1);
}

TEST(TxOctreeTest, NewBoundsInsertTheHeldItemsAgain) {
  Octree tree;
  std::mt19937 rng(7);
  for (int i = 0; i < 40; ++i) {
    tree.Cube(PVec3{Uniform(rng, -7, 7), Uniform(rng, -7, 7), Uniform(rng, -7, 7)},
              Uniform(rng, 0.1f, 3.0f));
  }
  tree.manager.SetBounds(RwBBox{PVec3{16, 16, 16}, PVec3{-16, -16, -16}}, 2);
  const TxOctreeNode* root = tree.manager.GetRoot();
  EXPECT_EQ(root->GetCount(), 40);
  for (TxOctreeItem* item : tree.items) {
    const TxOctreeNode* node = item->GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_LE(Depth(node), 2);
    EXPECT_GE(node->GetItems().IndexOf(item), 0);
    const TxOctreeNode* top = node;
    while (top->GetParent() != nullptr) {
      top = top->GetParent();
    }
    EXPECT_EQ(top, root);
  }
}

TEST(TxOctreeTest, QueriesCountTouchingFacesAndVisitChildrenInOrder) {
  Octree tree;
  TxOctreeItem* big = tree.Cube(PVec3{0, 0, 0}, 10.0f);     // root
  TxOctreeItem* high = tree.Cube(PVec3{5, 5, 5}, 1.0f);     // below child 7
  TxOctreeItem* low = tree.Cube(PVec3{-5, -5, -5}, 1.0f);   // below child 0
  TxOctreeItem* right = tree.Cube(PVec3{5, -5, -5}, 1.0f);  // below child 4

  ItemList all;
  tree.manager.QueryBox(RwBBox{PVec3{8, 8, 8}, PVec3{-8, -8, -8}}, all, nullptr);
  ASSERT_EQ(all.GetCount(), 4);
  EXPECT_EQ(all[0], big);
  EXPECT_EQ(all[1], low);
  EXPECT_EQ(all[2], right);
  EXPECT_EQ(all[3], high);

  // The box [5.5, 7] touches high's upper face at 5.5 on x; the big item is left out.
  ItemList touch;
  tree.manager.QueryBox(RwBBox{PVec3{7, 7, 7}, PVec3{5.5f, 4, 4}}, touch, big);
  ASSERT_EQ(touch.GetCount(), 1);
  EXPECT_EQ(touch[0], high);

  // A sphere reaching exactly to low's corner face.
  ItemList sphere;
  tree.manager.QuerySphere(PVec4{-5, -5, -7.5f, 2.0f}, sphere, big);
  ASSERT_EQ(sphere.GetCount(), 1);
  EXPECT_EQ(sphere[0], low);
  sphere.Clear();
  tree.manager.QuerySphere(PVec4{-5, -5, -7.5f, 1.99f}, sphere, big);
  EXPECT_EQ(sphere.GetCount(), 0);
}

TEST(TxOctreeTest, NodesWhollyInsideTheQueryGiveTheirItemsWithoutItemTests) {
  Octree tree;
  // Centre outside the root: it sinks to the deepest node in the +x+y+z corner while its box
  // stays far outside that node's loose box.
  TxOctreeItem* far = tree.Cube(PVec3{30, 30, 30}, 0.2f);
  const TxOctreeNode* node = far->GetNode();
  const RwBBox& loose = node->GetLooseBox();
  PVec4 sphere;
  RwBoxSphere(loose, sphere);
  sphere.w *= 1.01f;  // both corners strictly inside
  EXPECT_EQ(TxLevelOctreeSceneManager::SphereBoxTest(sphere, loose), 1);
  EXPECT_EQ(TxLevelOctreeSceneManager::SphereBoxTest(sphere, far->GetBox()), 0);
  ItemList result;
  tree.manager.QuerySphere(sphere, result, nullptr);
  ASSERT_EQ(result.GetCount(), 1);
  EXPECT_EQ(result[0], far);

  result.Clear();
  tree.manager.QueryBox(loose, result, nullptr);
  ASSERT_EQ(result.GetCount(), 1);
}

TEST(TxOctreeTest, RandomQueriesAgreeWithTestingEveryItem) {
  Octree tree(4, 100.0f);
  std::mt19937 rng(11);
  for (int i = 0; i < 600; ++i) {
    const float size = i % 50 == 0 ? Uniform(rng, 20, 120) : Uniform(rng, 0.5f, 8);
    tree.Cube(PVec3{Uniform(rng, -95, 95), Uniform(rng, -95, 95), Uniform(rng, -95, 95)}, size);
  }
  for (int q = 0; q < 200; ++q) {
    const PVec3 c{Uniform(rng, -110, 110), Uniform(rng, -110, 110), Uniform(rng, -110, 110)};
    const float r = Uniform(rng, 0.5f, 60);
    const RwBBox box{PVec3{c.x + r, c.y + r * 0.5f, c.z + r * 0.25f}, PVec3{c.x - r, c.y, c.z - r}};
    const PVec4 sphere{c.x, c.y, c.z, r};
    const TxOctreeItem* excluded = tree.items[q];
    std::vector<TxOctreeItem*> boxHits;
    std::vector<TxOctreeItem*> sphereHits;
    for (TxOctreeItem* item : tree.items) {
      if (item == excluded) {
        continue;
      }
      if (RwBoxesDisjoint(item->GetBox(), box) == 0) {
        boxHits.push_back(item);
      }
      if (TxLevelOctreeSceneManager::SphereBoxTest(sphere, item->GetBox()) != 0) {
        sphereHits.push_back(item);
      }
    }
    std::sort(boxHits.begin(), boxHits.end());
    std::sort(sphereHits.begin(), sphereHits.end());
    ItemList a;
    ItemList b;
    tree.manager.QueryBox(box, a, excluded);
    tree.manager.QuerySphere(sphere, b, excluded);
    EXPECT_EQ(Sorted(a), boxHits) << "box query " << q;
    EXPECT_EQ(Sorted(b), sphereHits) << "sphere query " << q;

    // A segment (some along an axis) gives the sectors of the segment's box query that the
    // segment meets, in the same order.
    PVec3 end{c.x + Uniform(rng, -r, r), c.y + Uniform(rng, -r, r), c.z + Uniform(rng, -r, r)};
    if (q % 4 == 0) {
      end = PVec3{c.x, c.y, end.z};
    }
    const float margin = q % 2 == 0 ? 0.0f : 0.5f;
    EXPECT_EQ(SegmentSectors(tree.manager, c, end, margin),
              BoxThenSegment(tree.manager, c, end, margin))
        << "segment query " << q;
  }
}

TEST(TxOctreeTest, SegmentQueriesFollowChangesAndItemsOutsideTheirLooseBoxes) {
  Octree tree(4, 100.0f);
  std::mt19937 rng(23);
  for (int i = 0; i < 300; ++i) {
    tree.Cube(PVec3{Uniform(rng, -95, 95), Uniform(rng, -95, 95), Uniform(rng, -95, 95)},
              Uniform(rng, 0.5f, 8));
  }
  // Outside the root (sunk into a corner node far from it), and above everything one whose box
  // has no top: the items' test takes it for a box open upward.
  tree.Cube(PVec3{150, -150, 150}, 2.0f);
  tree.Cube(PVec3{-140, 20, 0}, 30.0f);
  TxOctreeItem* odd = tree.Cube(PVec3{0, 130, 0}, 8.0f);
  RpWorldSector::GetBoundingBox(odd->GetObject())->upper.y = std::nanf("");
  odd->Update();
  const auto compare = [&](const char* stage) {
    const PVec3 from{-20, 149, 1};
    const PVec3 to{20, 151, -1};
    const std::vector<RpWorldSector*> across = SegmentSectors(tree.manager, from, to, 0.0f);
    EXPECT_EQ(across, BoxThenSegment(tree.manager, from, to, 0.0f));
    EXPECT_NE(std::find(across.begin(), across.end(), odd->GetObject()), across.end()) << stage;
    std::mt19937 segments(5);
    for (int q = 0; q < 150; ++q) {
      const PVec3 c{Uniform(segments, -160, 160), Uniform(segments, -160, 160),
                    Uniform(segments, -160, 160)};
      const float r = Uniform(segments, 1, 80);
      const PVec3 end{c.x + Uniform(segments, -r, r), c.y + Uniform(segments, -r, r),
                      q % 3 == 0 ? c.z : c.z + Uniform(segments, -r, r)};
      const float margin = q % 2 == 0 ? 0.0f : 0.5f;
      EXPECT_EQ(SegmentSectors(tree.manager, c, end, margin),
                BoxThenSegment(tree.manager, c, end, margin))
          << stage << " " << q;
    }
  };
  compare("built");
  // Grown in place (they keep their nodes and leave their loose boxes), moved, removed, added.
  for (size_t i = 0; i < 300; i += 5) {
    RwBBox* box = RpWorldSector::GetBoundingBox(tree.items[i]->GetObject());
    if (i % 10 == 0) {
      box->upper = PVec3{box->upper.x + 40, box->upper.y + 3, box->upper.z + 40};
      box->lower = PVec3{box->lower.x - 40, box->lower.y - 3, box->lower.z - 40};
    } else {
      *box = RwBBox{PVec3{-50 + float(i) * 0.2f, 12, 31}, PVec3{-51 + float(i) * 0.2f, 10, 30}};
    }
    tree.items[i]->Update();
  }
  for (size_t i = 1; i < 300; i += 7) {
    tree.items[i]->Remove();
  }
  tree.Cube(PVec3{60, -60, 60}, 4.0f);
  compare("changed");
}

TEST(TxOctreeTest, SegmentMeetsBoxCountsFacesAndEnds) {
  const RwBBox box{PVec3{2, 2, 2}, PVec3{0, 0, 0}};
  const struct {
    PVec3 from;
    PVec3 to;
    bool meets;
  } cases[] = {
      {{-1, 1, 1}, {3, 1, 1}, true},         // through
      {{-1, 1, 1}, {0, 1, 1}, true},         // ends on a face
      {{-1, 1, 1}, {-0.1f, 1, 1}, false},    // stops short
      {{1, 1, 1}, {1, 1, 1}, true},          // a point inside
      {{1, 3, 1}, {1, 3, 5}, false},         // parallel to an axis, outside
      {{1, 2, -1}, {1, 2, 5}, true},         // along a face
      {{-1, 1.5f, 1}, {1.5f, 4, 1}, false},  // passes the corner
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TxLevelOctreeSceneManager::SegmentMeetsBox(c.from, c.to, box), c.meets)
        << c.from.x << " " << c.from.y << " " << c.to.x << " " << c.to.y;
  }
}

}  // namespace

namespace {

// The cull as plain recursion over all six planes: nodes by their loose-box spheres (the root
// partly visible), items of partly visible nodes by their box spheres.
void ReferenceCull(const RwCamera* camera, const TxOctreeNode* node, bool whole, bool root,
                   std::vector<RpWorldSector*>& out) {
  int test = whole ? 2 : 1;
  if (!whole && !root) {
    PVec4 sphere;
    test = FrustumTestSphere(camera, RwBoxSphere(node->GetLooseBox(), sphere));
    if (test == 0) {
      return;
    }
  }
  for (const TxOctreeItem* item : node->GetItems()) {
    PVec4 sphere;
    if (test == 2 || FrustumTestSphere(camera, RwBoxSphere(item->GetBox(), sphere)) != 0) {
      out.push_back(item->GetObject());
    }
  }
  for (int index : TxLevelOctreeSceneManager::kVisitOrder) {
    if (const TxOctreeNode* child = node->GetChild(index)) {
      ReferenceCull(camera, child, test == 2, false, out);
    }
  }
}

TEST(TxOctreeTest, CullingGivesTheItemsABruteForceFrustumTestKeeps) {
  Octree tree(5, 200.0f);
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    const float size = i % 100 == 0 ? Uniform(rng, 40, 200) : Uniform(rng, 0.5f, 12);
    tree.Cube(PVec3{Uniform(rng, -195, 195), Uniform(rng, -50, 50), Uniform(rng, -195, 195)}, size);
  }
  for (int view = 0; view < 24; ++view) {
    if (view == 12) {
      // Items that grew in place keep their node though they leave its loose box: from now on
      // the cull is compared with the plain walk, which the brute-force test no longer equals.
      for (size_t i = 0; i < tree.items.size(); i += 7) {
        RwBBox* box = RpWorldSector::GetBoundingBox(tree.items[i]->GetObject());
        PVec3 c;
        RwBoxCentre(*box, c);
        const float grow = 3.0f;
        *box = RwBBox{PVec3{c.x + (box->upper.x - c.x) * grow, c.y + (box->upper.y - c.y) * grow,
                            c.z + (box->upper.z - c.z) * grow},
                      PVec3{c.x - (c.x - box->lower.x) * grow, c.y - (c.y - box->lower.y) * grow,
                            c.z - (c.z - box->lower.z) * grow}};
        const TxOctreeNode* before = tree.items[i]->GetNode();
        tree.items[i]->Update();
        ASSERT_EQ(tree.items[i]->GetNode(), before);
      }
    }
    TestCamera eye(PVec3{Uniform(rng, -150, 150), Uniform(rng, -20, 20), Uniform(rng, -150, 150)},
                   Uniform(rng, -3.14f, 3.14f), Uniform(rng, 20, 400));
    tree.manager.Cull(eye.camera);
    const auto& visible = tree.manager.GetVisible();
    const std::vector<RpWorldSector*> got(visible.begin(), visible.end());
    std::vector<RpWorldSector*> walked;
    ReferenceCull(eye.camera, tree.manager.GetRoot(), false, true, walked);
    EXPECT_EQ(got, walked) << "view " << view;  // the same sectors in the same order
    EXPECT_LT(got.size(), tree.items.size());
    if (view < 12) {
      std::vector<RpWorldSector*> expected;
      for (TxOctreeItem* item : tree.items) {
        PVec4 sphere;
        if (FrustumTestSphere(eye.camera, RwBoxSphere(item->GetBox(), sphere)) != 0) {
          expected.push_back(item->GetObject());
        }
      }
      std::vector<RpWorldSector*> sorted = got;
      std::sort(sorted.begin(), sorted.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(sorted, expected) << "view " << view;
    }
  }
  tree.manager.Cull(nullptr);
  EXPECT_EQ(tree.manager.GetVisible().GetCount(), 0);
}

// The box around the sectors' boxes at node and below, the occupied bits checked on the way.
RwBBox ItemsBelow(const TxOctreeNode* node) {
  const float inf = std::numeric_limits<float>::infinity();
  RwBBox box{PVec3{-inf, -inf, -inf}, PVec3{inf, inf, inf}};
  const auto unite = [&box](const RwBBox& b) {
    box.lower = PVec3{std::min(box.lower.x, b.lower.x), std::min(box.lower.y, b.lower.y),
                      std::min(box.lower.z, b.lower.z)};
    box.upper = PVec3{std::max(box.upper.x, b.upper.x), std::max(box.upper.y, b.upper.y),
                      std::max(box.upper.z, b.upper.z)};
  };
  for (const TxOctreeItem* item : node->GetItems()) {
    if (item->GetObject() != nullptr) {
      unite(item->GetBox());
    }
  }
  for (int i = 0; i < 8; ++i) {
    const TxOctreeNode* child = node->GetChild(i);
    const bool occupied = child != nullptr && child->GetCount() > 0;
    EXPECT_EQ((node->GetOccupied() >> i) & 1, occupied ? 1 : 0);
    if (child != nullptr) {
      unite(ItemsBelow(child));
    }
  }
  EXPECT_TRUE(SameBox(node->GetItemsBox(), box)) << "node at depth " << Depth(node);
  return box;
}

TEST(TxOctreeTest, EveryChangeBetweenCullsKeepsTheWalksExact) {
  Octree tree(5, 200.0f);
  std::mt19937 rng(31);
  for (int i = 0; i < 800; ++i) {
    tree.Cube(PVec3{Uniform(rng, -190, 190), Uniform(rng, -40, 40), Uniform(rng, -190, 190)},
              Uniform(rng, 0.5f, 10));
  }
  for (int round = 0; round < 30; ++round) {
    // Jitter in place, jumps across the tree, shrinking to a point, a sector taken away or
    // given back, removal and return: each item some rounds, the rest untouched.
    for (size_t i = size_t(round) % 11; i < tree.items.size(); i += 11) {
      TxOctreeItem* item = tree.items[i];
      if (item->GetObject() == nullptr) {
        item->SetObject(tree.sectors[i]);
        item->Update();
        continue;
      }
      RwBBox* box = RpWorldSector::GetBoundingBox(tree.sectors[i]);
      PVec3 c;
      RwBoxCentre(*box, c);
      switch ((i / 11 + size_t(round)) % 5) {
        case 0: {
          const float d = Uniform(rng, -1, 1);
          box->upper.x += d;
          box->lower.x += d;
          break;
        }
        case 1: {
          const PVec3 to{Uniform(rng, -190, 190), Uniform(rng, -40, 40), Uniform(rng, -190, 190)};
          *box = RwBBox{PVec3{to.x + 1, to.y + 1, to.z + 1}, PVec3{to.x - 1, to.y - 1, to.z - 1}};
          break;
        }
        case 2:
          *box = RwBBox{c, c};
          break;
        case 3:
          item->SetObject(nullptr);
          break;
        default:
          item->Remove();
          ASSERT_EQ(item->GetNode(), nullptr);
          break;
      }
      item->Update();
    }
    ItemsBelow(tree.manager.GetRoot());
    TestCamera eye(PVec3{Uniform(rng, -150, 150), Uniform(rng, -20, 20), Uniform(rng, -150, 150)},
                   Uniform(rng, -3.14f, 3.14f), Uniform(rng, 50, 400));
    tree.manager.Cull(eye.camera);
    const auto& visible = tree.manager.GetVisible();
    std::vector<RpWorldSector*> walked;
    ReferenceCull(eye.camera, tree.manager.GetRoot(), false, true, walked);
    walked.erase(std::remove(walked.begin(), walked.end(), nullptr), walked.end());
    EXPECT_EQ(std::vector<RpWorldSector*>(visible.begin(), visible.end()), walked)
        << "round " << round;
    const PVec3 from{Uniform(rng, -200, 200), 0, -200};
    const PVec3 to{Uniform(rng, -200, 200), 5, 200};
    std::vector<RpWorldSector*> crossed = BoxThenSegment(tree.manager, from, to, 0.5f);
    crossed.erase(std::remove(crossed.begin(), crossed.end(), nullptr), crossed.end());
    EXPECT_EQ(SegmentSectors(tree.manager, from, to, 0.5f), crossed) << "round " << round;
  }
}

TEST(TxOctreeTest, FrustumTestSphereSaysOutsideCrossingOrInside) {
  TestCamera eye(PVec3{0, 0, 0}, 0.0f, 100.0f);  // looks along +z, 90 degrees wide and high
  struct Case {
    PVec4 sphere;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 50, 1}, 2},    // on the axis
      {{0, 0, -5, 1}, 0},    // behind
      {{0, 50, 50, 2}, 1},   // on the top plane
      {{0, 0, 0.5f, 1}, 1},  // at the apex, across the side planes
      {{60, 0, 50, 5}, 0},   // right of the view
      {{50, 0, 50, 1}, 1},   // on the right plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrustumTestSphere(eye.camera, c.sphere), c.expected)
        << c.sphere.x << " " << c.sphere.y << " " << c.sphere.z << " " << c.sphere.w;
  }
}

}  // namespace
