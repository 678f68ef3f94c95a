// Overlaps and sweeps against a small scene: a row of four boxes along +X, static and dynamic
// by turns, each shape's query word the bit of its group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/px/PxBullet.h"
#include "platform/px/PxTestWorld.h"

using pxtest::Physics;

namespace {

constexpr PxU32 kStatic = PxSceneQueryFilterFlag::eSTATIC;
constexpr PxU32 kDynamic = PxSceneQueryFilterFlag::eDYNAMIC;
constexpr PxU32 kBoth = kStatic | kDynamic;

PxU32 Bit(int group) { return 1u << group; }

// Boxes of half size 0.5 at x = 2 (static, group 3), 4 (dynamic, 4), 6 (static, 5) and
// 8 (dynamic, 6); a sphere of radius 0.25 swept from the origin along +X meets them at 1.25,
// 3.25, 5.25 and 7.25.
class PxSceneQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = pxtest::MakeScene();
    material = Physics().createMaterial(0.5f, 0.5f, 0.0f);
    for (int i = 0; i < 4; ++i) {
      const PxTransform pose(PxVec3(2.0f + 2.0f * float(i), 0, 0));
      PxRigidActor* actor = nullptr;
      if (i % 2 == 0) {
        actor = Physics().createRigidStatic(pose);
      } else {
        PxRigidDynamic* body = Physics().createRigidDynamic(pose);
        body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        actor = body;
      }
      PxShape* shape = actor->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
      shape->setQueryFilterData(PxFilterData(Bit(3 + i), 0, 0, 0));
      scene->addActor(*actor);
      shapes.push_back(shape);
    }
    pxtest::Errors().Clear();
  }
  void TearDown() override {
    pxtest::ReleaseScene(scene);
    material->release();
  }
  // The boxes hit, by their groups ("3 4 5"), in the order given.
  template <class Hit>
  std::string Groups(const Hit* hits, PxI32 count) const {
    std::string out;
    for (PxI32 i = 0; i < count; ++i) {
      out += (out.empty() ? "" : " ") + std::to_string(GroupOf(HitShape(hits[i])));
    }
    return out;
  }
  static PxShape* HitShape(PxShape* shape) { return shape; }
  static PxShape* HitShape(const PxSweepHit& hit) { return hit.shape; }
  int GroupOf(const PxShape* shape) const {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (shapes[i] == shape) {
        return 3 + int(i);
      }
    }
    return -1;
  }
  PxI32 SweepRow(PxSweepHit* hits, PxU32 size, bool& blocking, const PxSceneQueryFilterData& filter,
                 PxSceneQueryFilterCallback* callback = nullptr,
                 const PxSceneQueryCache* cache = nullptr, float distance = 20.0f) {
    return scene->sweepMultiple(PxSphereGeometry(0.25f), PxTransform(), PxVec3(1, 0, 0), distance,
                                PxSceneQueryFlag::eDISTANCE, hits, size, blocking, filter, callback,
                                cache);
  }

  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
  std::vector<PxShape*> shapes;
};

TEST_F(PxSceneQueryTest, OverlapsCountTheShapesOfTheMaskAndKindsAndOverflowFull) {
  const PxBoxGeometry row(5.0f, 1.0f, 1.0f);  // x 0 to 10 at (5, 0, 0)
  struct Case {
    const char* name;
    const PxGeometry& geometry;
    PxTransform pose;
    PxU32 mask;
    PxU32 kinds;
    PxU32 size;
    PxI32 count;
  } cases[] = {
      {"every shape", row, PxTransform(PxVec3(5, 0, 0)), 0, kBoth, 8, 4},
      {"groups 4 and 5", row, PxTransform(PxVec3(5, 0, 0)), Bit(4) | Bit(5), kBoth, 8, 2},
      {"statics", row, PxTransform(PxVec3(5, 0, 0)), 0, kStatic, 8, 2},
      {"dynamics of group 3", row, PxTransform(PxVec3(5, 0, 0)), Bit(3), kDynamic, 8, 0},
      {"buffer of three", row, PxTransform(PxVec3(5, 0, 0)), 0, kBoth, 3, -1},
      {"buffer of exactly four", row, PxTransform(PxVec3(5, 0, 0)), 0, kBoth, 4, 4},
      {"sphere on the second", PxSphereGeometry(0.6f), PxTransform(PxVec3(4, 0, 0)), 0, kBoth, 8,
       1},
      {"sphere between", PxSphereGeometry(0.4f), PxTransform(PxVec3(3, 0, 0)), 0, kBoth, 8, 0},
      // Along X from 1.6 to 4.4: the first two boxes.
      {"capsule along X", PxCapsuleGeometry(0.2f, 1.2f), PxTransform(PxVec3(3, 0, 0)), 0, kBoth, 8,
       2},
      {"capsule turned upright", PxCapsuleGeometry(0.2f, 1.2f),
       PxTransform(PxVec3(3, 0, 0), PxQuat::fromAxisAngle(PxVec3(0, 0, 1), 1.5707964f)), 0, kBoth,
       8, 0},
  };
  for (const Case& c : cases) {
    PxShape* hits[8] = {};
    const PxSceneQueryFilterData filter(PxFilterData(c.mask, 0, 0, 0), c.kinds);
    EXPECT_EQ(scene->overlapMultiple(c.geometry, c.pose, hits, c.size, filter), c.count) << c.name;
    if (c.count < 0) {
      std::vector<int> groups;
      for (PxU32 i = 0; i < c.size; ++i) {
        groups.push_back(GroupOf(hits[i]));
      }
      std::sort(groups.begin(), groups.end());
      EXPECT_EQ(std::unique(groups.begin(), groups.end()), groups.end()) << c.name;
      EXPECT_GE(groups.front(), 3) << c.name << ": full, with distinct shapes of the row";
    }
  }
  PxShape* hit = nullptr;
  EXPECT_EQ(scene->overlapMultiple(PxPlaneGeometry(), PxTransform(), &hit, 1), 0);
  EXPECT_EQ(pxtest::Errors().codes.size(), 1u) << "a plane is refused";
}

TEST_F(PxSceneQueryTest, SweepsGiveTheirHitsNearestFirstWithinMaskKindsAndBuffer) {
  struct Case {
    const char* name;
    PxU32 mask;
    PxU32 kinds;
    PxU32 size;
    float distance;
    PxI32 count;
    const char* groups;  // the multiple sweep's buffer
    const char* first;   // the single sweep's hit, "" for none
  } cases[] = {
      {"every shape", 0, kBoth, 8, 20.0f, 4, "3 4 5 6", "3"},
      {"groups 4 and 6", Bit(4) | Bit(6), kBoth, 8, 20.0f, 2, "4 6", "4"},
      {"statics", 0, kStatic, 8, 20.0f, 2, "3 5", "3"},
      {"dynamics", 0, kDynamic, 8, 20.0f, 2, "4 6", "4"},
      {"group 5 dynamics", Bit(5), kDynamic, 8, 20.0f, 0, "", ""},
      {"short of the third", 0, kBoth, 8, 5.0f, 2, "3 4", "3"},
      {"buffer of two", 0, kBoth, 2, 20.0f, -1, "3 4", "3"},
      {"group 7", Bit(7), kBoth, 8, 20.0f, 0, "", ""},
  };
  for (const Case& c : cases) {
    const PxSceneQueryFilterData filter(PxFilterData(c.mask, 0, 0, 0), c.kinds);
    PxSweepHit hits[8];
    bool blocking = true;
    const PxI32 count = SweepRow(hits, c.size, blocking, filter, nullptr, nullptr, c.distance);
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(Groups(hits, count < 0 ? PxI32(c.size) : count), c.groups) << c.name;
    EXPECT_FALSE(blocking) << c.name << ": without a callback every hit touches";
    for (PxI32 i = 0; i < count; ++i) {
      EXPECT_NEAR(hits[i].distance, 1.25f + 2.0f * float(GroupOf(hits[i].shape) - 3), 1e-3f)
          << c.name;
      EXPECT_NEAR(hits[i].normal.x, -1.0f, 1e-3f) << c.name;
    }
    PxSweepHit single;
    const bool found = scene->sweepSingle(PxSphereGeometry(0.25f), PxTransform(), PxVec3(1, 0, 0),
                                          c.distance, PxSceneQueryFlag::eDISTANCE, single, filter);
    EXPECT_EQ(found ? std::to_string(GroupOf(single.shape)) : "", c.first) << c.name;
  }
}

// Answers eBLOCK for the shapes of the blocking groups, eNONE for the dropped ones and eTOUCH
// for the rest, in its pre- or post-filter, and notes the shapes each was asked about.
class GroupFilter : public PxSceneQueryFilterCallback {
 public:
  PxSceneQueryHitType::Enum preFilter(const PxFilterData&, PxShape* shape, PxU32&) override {
    asked.push_back(shape);
    return TypeOf(shape);
  }
  PxSceneQueryHitType::Enum postFilter(const PxFilterData&, const PxSweepHit& hit) override {
    posted.push_back(hit.shape);
    return TypeOf(hit.shape);
  }
  PxSceneQueryHitType::Enum TypeOf(const PxShape* shape) const {
    const PxU32 word = shape->getQueryFilterData().word0;
    if (word & blocks) {
      return PxSceneQueryHitType::eBLOCK;
    }
    return (word & drops) ? PxSceneQueryHitType::eNONE : PxSceneQueryHitType::eTOUCH;
  }
  PxU32 blocks = 0;
  PxU32 drops = 0;
  std::vector<PxShape*> asked;
  std::vector<PxShape*> posted;
};

TEST_F(PxSceneQueryTest, TheNearestBlockingHitEndsTheListAndSetsTheBlockingValue) {
  struct Case {
    const char* name;
    PxU32 flags;
    PxU32 blocks;
    PxU32 drops;
    PxU32 size;
    PxI32 count;
    const char* groups;
    bool blocking;
  } cases[] = {
      {"pre-filter blocks group 5", PxSceneQueryFilterFlag::ePREFILTER, Bit(5), 0, 8, 3, "3 4 5",
       true},
      {"post-filter blocks group 5", PxSceneQueryFilterFlag::ePOSTFILTER, Bit(5), 0, 8, 3, "3 4 5",
       true},
      {"the nearer of two blocks", PxSceneQueryFilterFlag::ePREFILTER, Bit(4) | Bit(6), 0, 8, 2,
       "3 4", true},
      {"group 4 dropped", PxSceneQueryFilterFlag::ePREFILTER, Bit(5), Bit(4), 8, 2, "3 5", true},
      {"blocking hit past the buffer", PxSceneQueryFilterFlag::ePREFILTER, Bit(5), 0, 2, -1, "3 4",
       false},
      {"callback not asked for", 0, Bit(3), 0, 8, 4, "3 4 5 6", false},
  };
  for (const Case& c : cases) {
    GroupFilter callback;
    callback.blocks = c.blocks;
    callback.drops = c.drops;
    const PxSceneQueryFilterData filter(PxFilterData(), kBoth | c.flags);
    PxSweepHit hits[8];
    bool blocking = !c.blocking;
    const PxI32 count = SweepRow(hits, c.size, blocking, filter, &callback);
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(Groups(hits, count < 0 ? PxI32(c.size) : count), c.groups) << c.name;
    EXPECT_EQ(blocking, c.blocking) << c.name;
  }
}

TEST_F(PxSceneQueryTest, TheCacheShapeIsTriedFirstAndABlockingHitThereSparesTheRest) {
  const PxSceneQueryFilterData filter(PxFilterData(), kBoth | PxSceneQueryFilterFlag::ePREFILTER |
                                                          PxSceneQueryFilterFlag::ePOSTFILTER);
  for (PxShape* cached : shapes) {
    GroupFilter callback;
    const PxSceneQueryCache cache(cached);
    PxSweepHit hits[8];
    bool blocking = true;
    EXPECT_EQ(SweepRow(hits, 8, blocking, filter, &callback, &cache), 4);
    EXPECT_EQ(Groups(hits, 4), "3 4 5 6") << "nearest first whatever the cache";
    ASSERT_FALSE(callback.asked.empty());
    EXPECT_EQ(callback.asked.front(), cached);
    EXPECT_EQ(callback.asked.size(), 4u) << "each shape once";
  }
  // The third box blocks and is cached: of the others only the nearer two are swept exactly.
  GroupFilter callback;
  callback.blocks = Bit(5);
  const PxSceneQueryCache cache(shapes[2]);
  PxSweepHit hits[8];
  bool blocking = false;
  EXPECT_EQ(SweepRow(hits, 8, blocking, filter, &callback, &cache), 3);
  EXPECT_TRUE(blocking);
  ASSERT_EQ(callback.posted.size(), 3u);
  EXPECT_EQ(callback.posted.front(), shapes[2]);
  EXPECT_EQ(std::count(callback.posted.begin(), callback.posted.end(), shapes[3]), 0);

  // A cache shape of the mask's excluded groups, or one released since, is not a hit.
  const PxSceneQueryFilterData group3(PxFilterData(Bit(3), 0, 0, 0), kBoth);
  const PxSceneQueryCache excluded(shapes[1]);
  EXPECT_EQ(SweepRow(hits, 8, blocking, group3, nullptr, &excluded), 1);
  EXPECT_EQ(hits[0].shape, shapes[0]);
  PxShape* gone = shapes[3];
  shapes[3]->getActor().release();
  shapes.pop_back();
  const PxSceneQueryCache stale(gone);
  EXPECT_EQ(SweepRow(hits, 8, blocking, PxSceneQueryFilterData(), nullptr, &stale), 3);
}

TEST_F(PxSceneQueryTest, BadSweepInputIsRefusedWithAReport) {
  PxSweepHit hits[2];
  bool blocking = true;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    const PxGeometry& geometry;
    PxTransform pose;
    PxVec3 dir;
    float distance;
    bool reported;
  } cases[] = {
      {"a plane", PxPlaneGeometry(), PxTransform(), PxVec3(1, 0, 0), 20.0f, true},
      {"a NaN pose", PxSphereGeometry(0.25f), PxTransform(PxVec3(nan, 0, 0)), PxVec3(1, 0, 0),
       20.0f, true},
      {"an infinite distance", PxSphereGeometry(0.25f), PxTransform(), PxVec3(1, 0, 0),
       std::numeric_limits<float>::infinity(), true},
      {"no distance", PxSphereGeometry(0.25f), PxTransform(), PxVec3(1, 0, 0), 0.0f, false},
  };
  for (const Case& c : cases) {
    pxtest::Errors().Clear();
    EXPECT_EQ(scene->sweepMultiple(c.geometry, c.pose, c.dir, c.distance, 0, hits, 2, blocking), 0)
        << c.name;
    EXPECT_FALSE(blocking) << c.name;
    PxSweepHit single;
    EXPECT_FALSE(scene->sweepSingle(c.geometry, c.pose, c.dir, c.distance, 0, single)) << c.name;
    EXPECT_EQ(pxtest::Errors().codes.size(), c.reported ? 2u : 0u) << c.name;
  }
}

// Boxes heaped on one spot all overlap at once; the pairs of two moving boxes stay within the
// crowd bound per box. A slab with more boxes on it than that still holds every one of them.
TEST_F(PxSceneQueryTest, AHeapOnOneSpotKeepsItsPairsLinearAndABusySlabHoldsItsBoxes) {
  PxScene* heap = pxtest::MakeScene();
  pxtest::AddGround(*heap, *material);
  constexpr int kBoxes = 200;
  for (int i = 0; i < kBoxes; ++i) {
    pxtest::AddBox(*heap, *material,
                   PxTransform(PxVec3(0.01f * float(i % 7), 3.0f + 0.01f * float(i % 5),
                                      0.01f * float(i % 3))));
  }
  auto& world = static_cast<PxSceneImpl*>(heap)->World();
  int most = 0;
  for (int step = 0; step < 5; ++step) {
    pxtest::Step(*heap);
    most = std::max(most, world.getPairCache()->getNumOverlappingPairs());
  }
  EXPECT_GT(most, kBoxes) << "the boxes do meet";
  EXPECT_LE(most, kBoxes * PxPairCache::kCrowdPairs + kBoxes) << "all pairs: " << kBoxes * 199 / 2;
  pxtest::ReleaseScene(heap);

  PxScene* slabScene = pxtest::MakeScene();
  pxtest::AddGround(*slabScene, *material);
  PxRigidDynamic* slab = Physics().createRigidDynamic(PxTransform(PxVec3(0, 0.25f, 0)));
  slab->createShape(PxBoxGeometry(6.0f, 0.25f, 6.0f), *material);
  PxRigidBodyExt::updateMassAndInertia(*slab, 20.0f);
  slabScene->addActor(*slab);
  std::vector<PxRigidDynamic*> boxes;
  for (int i = 0; i < 2 * PxPairCache::kCrowdPairs; ++i) {
    const float x = -5.25f + 1.5f * float(i % 8);
    const float z = -5.25f + 1.5f * float(i / 8);
    boxes.push_back(pxtest::AddBox(*slabScene, *material, PxTransform(PxVec3(x, 0.8f, z)), 0.25f));
  }
  for (int step = 0; step < 60; ++step) {
    pxtest::Step(*slabScene);
  }
  for (PxRigidDynamic* box : boxes) {
    EXPECT_GT(box->getGlobalPose().p.y, 0.6f) << "fell through the slab";
  }
  pxtest::ReleaseScene(slabScene);
}

// The same heap is not walked whole for each box at each step: the broadphase offers a number
// of pairs linear in the boxes, at their creation and at each step (every pair of the 400 would
// be 79,800), the crowded boxes leave Bullet's trees for the crowd's, and the scene's queries
// still find them there.
TEST_F(PxSceneQueryTest, AHeapOnOneSpotIsNotWalkedWholeAndItsCrowdStaysFoundByQueries) {
  PxScene* heap = pxtest::MakeScene();
  PxRigidStatic* ground = pxtest::AddGround(*heap, *material);
  auto* impl = static_cast<PxSceneImpl*>(heap);
  auto* pairs = static_cast<PxPairCache*>(impl->World().getPairCache());
  auto* broadphase = static_cast<PxBroadphase*>(impl->World().getBroadphase());
  constexpr int kBoxes = 400;
  for (int i = 0; i < kBoxes; ++i) {
    pxtest::AddBox(*heap, *material,
                   PxTransform(PxVec3(0.01f * float(i % 7), 3.0f + 0.01f * float(i % 5),
                                      0.01f * float(i % 3))));
  }
  // The boxes join the scene's broadphase as the first step starts.
  pxtest::Step(*heap);
  EXPECT_LE(pairs->Offers(), std::uint64_t(kBoxes) * 2 * PxPairCache::kCrowdPairs)
      << "creation and the first step";
  EXPECT_GT(broadphase->CrowdCount(), kBoxes / 2);
  for (int step = 1; step < 10; ++step) {
    const std::uint64_t before = pairs->Offers();
    pxtest::Step(*heap);
    EXPECT_LE(pairs->Offers() - before, std::uint64_t(kBoxes) * 8) << "step " << step;
  }
  EXPECT_GT(broadphase->CrowdCount(), 0);
  std::vector<PxShape*> hits(kBoxes + 8);
  const PxI32 overlapping =
      heap->overlapMultiple(PxBoxGeometry(20.0f, 20.0f, 20.0f), PxTransform(PxVec3(0, 3, 0)),
                            hits.data(), PxU32(hits.size()));
  EXPECT_GE(overlapping, kBoxes) << "every box";
  PxRaycastHit hit;
  EXPECT_TRUE(heap->raycastSingle(PxVec3(0.02f, 40.0f, 0.01f), PxVec3(0, -1, 0), 80.0f, 0, hit));
  ASSERT_NE(hit.shape, nullptr);
  EXPECT_NE(&hit.shape->getActor(), ground) << "a box of the heap is hit first";
  pxtest::ReleaseScene(heap);
}

}  // namespace

namespace {

// The ray along the row and the overlap over it ask the callback as the sweeps do: a shape the
// pre-filter drops is passed through (the ray goes on to the next), a ray hit the post-filter
// drops gives way to the next nearest.
TEST_F(PxSceneQueryTest, RaysAndOverlapsAskTheFilterCallback) {
  struct Case {
    const char* name;
    PxU32 flags;
    PxU32 drops;
    int group;  // the ray's hit, -1 none
    float distance;
  } cases[] = {
      {"no callback asked for", 0, Bit(3), 3, 1.5f},
      {"pre-filter drops 3", PxSceneQueryFilterFlag::ePREFILTER, Bit(3), 4, 3.5f},
      {"post-filter drops 3 and 4", PxSceneQueryFilterFlag::ePOSTFILTER, Bit(3) | Bit(4), 5, 5.5f},
      {"every box dropped", PxSceneQueryFilterFlag::ePREFILTER, Bit(3) | Bit(4) | Bit(5) | Bit(6),
       -1, 0.0f},
  };
  for (const Case& c : cases) {
    GroupFilter callback;
    callback.drops = c.drops;
    const PxSceneQueryFilterData filter(PxFilterData(), kBoth | c.flags);
    PxRaycastHit hit;
    const bool found = scene->raycastSingle(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 20.0f,
                                            PxSceneQueryFlag::eDISTANCE, hit, filter, &callback);
    EXPECT_EQ(found, c.group >= 0) << c.name;
    EXPECT_EQ(found ? GroupOf(hit.shape) : -1, c.group) << c.name;
    if (found) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
    }
  }
  GroupFilter callback;
  callback.drops = Bit(4) | Bit(6);
  PxShape* hits[4] = {};
  const PxSceneQueryFilterData filter(PxFilterData(), kBoth | PxSceneQueryFilterFlag::ePREFILTER);
  const PxI32 count = scene->overlapMultiple(PxBoxGeometry(10, 1, 1), PxTransform(PxVec3(5, 0, 0)),
                                             hits, 4, filter, &callback);
  std::vector<int> groups;
  for (PxI32 i = 0; i < count; ++i) {
    groups.push_back(GroupOf(hits[i]));
  }
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(groups, (std::vector<int>{3, 5}));
}

// An overlap of 2048 shapes fills a buffer of 2048; one more shape overflows it.
TEST(PxSceneQueryLarge, AnOverlapFillsABufferOf2048) {
  PxScene* scene = pxtest::MakeScene();
  PxMaterial* material = Physics().createMaterial(0.5f, 0.5f, 0.0f);
  const auto add = [&](int i) {
    PxRigidStatic* actor =
        Physics().createRigidStatic(PxTransform(PxVec3(float(i % 64), 0, float(i / 64))));
    actor->createShape(PxBoxGeometry(0.2f, 0.2f, 0.2f), *material);
    scene->addActor(*actor);
  };
  for (int i = 0; i < 2048; ++i) {
    add(i);
  }
  std::vector<PxShape*> hits(2048);
  const PxBoxGeometry area(40, 1, 40);
  const PxTransform pose(PxVec3(31.5f, 0, 15.5f));
  EXPECT_EQ(scene->overlapMultiple(area, pose, hits.data(), 2048), 2048);
  add(2048);
  EXPECT_EQ(scene->overlapMultiple(area, pose, hits.data(), 2048), -1);
  EXPECT_EQ(std::count(hits.begin(), hits.end(), nullptr), 0) << "the buffer is full";
  pxtest::ReleaseScene(scene);
  material->release();
}

}  // namespace
