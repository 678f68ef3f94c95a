/*
 * Casts segments through small worlds and checks what the collision master reports: fraction,
 * point, normal, sector and triangle value. The tests that need a world install a OneWorld source,
 * and the master is then asked through its public calls. RayCast gives the hit point and normal,
 * while RayCastWorld also takes a PCollisionHit that works both ways: its t limits the search on
 * entry and holds the nearest fraction afterwards. Hand-computed floors come first, then a city
 * compared with a brute-force pass.
 */
#include "scene/query/PCollisionMaster.h"

#include <gtest/gtest.h>

#include "fakes/ScopedInstall.h"
#include "render/rw/RpQueryShape.h"
#include "render/rw/RpUserDataArray.h"
#include "scene/query/CityWorld.h"

namespace {

class OneWorld : public PNullCollisionWorldSource {
 public:
  // Reads the field at each call, so the fixture may assign the world after the source is
  // installed.
  RpWorld* GetCollisionRpWorld() override { return world; }
  RpWorld* world = nullptr;
};

// Floors at y = 5 (split over two sectors side by side) and at y = 0, all facing up; the
// first upper sector's triangles carry the values 70 and 71.
class WorldRayTest : public ::testing::Test {
 protected:
  WorldRayTest() {
    RpWorldSector* upperLeft = FloorSector(-10, 0, -10, 10, 5);
    // One integer per triangle: the index into this array is the triangle index that a hit
    // reports.
    RpWorldSector::AddUserDataArray(upperLeft, "values", RpUserDataArray::kFormatInt, 2);
    RpUserDataArray* values = RpWorldSector::GetUserDataArray(upperLeft, 0);
    RpUserDataArray::SetInt(values, 0, 70);
    RpUserDataArray::SetInt(values, 1, 71);
    source.world = ReadBackWorld(
        {upperLeft, FloorSector(0, 10, -10, 10, 5), FloorSector(-10, 10, -10, 10, 0)});
  }
  ~WorldRayTest() override { RpWorld::Release(source.world); }

  // Declared before install, so it is destroyed after it and the installed pointer never outlives
  // its target.
  OneWorld source;
  ScopedInstall<ICollisionWorldSource> install{&source};
  PCollisionMaster& master = *GetCollisionMaster();
};

TEST_F(WorldRayTest, TheNearestFractionPointAndNormal) {
  PCollisionRayInfo info;
  PVec3 point{};
  PVec3 normal{};
  // The segment falls 20 units and crosses both floors, at fractions 0.25 (y = 5) and 0.5 (y = 0);
  // the nearer must win.
  ASSERT_EQ(master.RayCast(PVec3{-2, 10, 3}, PVec3{-2, -10, 3}, point, normal, info), 1);
  EXPECT_NEAR(point.y, 5.0f, 1e-4f);
  EXPECT_NEAR(point.x, -2.0f, 1e-4f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
  // (-2, 3) lies in the second triangle of the valued sector.
  EXPECT_EQ(info.m_triangleIndex, 1);
  EXPECT_EQ(info.m_hitValue, 71);
  // A sector without values gives 0.
  ASSERT_EQ(master.RayCast(PVec3{2, 10, 3}, PVec3{2, -10, 3}, point, normal, info), 1);
  EXPECT_EQ(info.m_hitValue, 0);
  // The fraction stays in the record.
  PCollisionHit hit;
  info.Reset();
  ASSERT_EQ(master.RayCastWorld(PVec3{2, 10, 3}, PVec3{2, -10, 3}, point, normal, info, hit), 1);
  EXPECT_NEAR(hit.t, 0.25f, 1e-5f);
  EXPECT_NE(hit.sector, nullptr);
  // The segment ends at y = 6, one unit above the floor, so its end must count as a limit.
  EXPECT_TRUE(master.HitsWorld(PVec3{2, 10, 3}, PVec3{2, 6, 3}) == 0);
  EXPECT_TRUE(master.HitsWorld(PVec3{2, 10, 3}, PVec3{2, 4, 3}) == 1);
}

TEST_F(WorldRayTest, AnIncomingFractionBlocksFartherHits) {
  PCollisionRayInfo info;
  // A marker value that shows whether a blocked cast wrote to its outputs.
  const PVec3 untouched{7, 7, 7};
  PVec3 point = untouched;
  PVec3 normal = untouched;
  // Below the upper floor: the lower floor lies at 0.5 of the segment.
  const PVec3 from{-2, 4, 3};
  const PVec3 to{-2, -4, 3};
  PCollisionHit hit;
  hit.t = 0.4f;
  EXPECT_EQ(master.RayCastWorld(from, to, point, normal, info, hit), 0);
  EXPECT_EQ(hit.t, 0.4f);
  EXPECT_EQ(hit.sector, nullptr);
  EXPECT_EQ(point.x, untouched.x);
  EXPECT_EQ(normal.y, untouched.y);
  hit.t = 0.5f;  // exactly at the hit: still blocked (strict)
  EXPECT_EQ(master.RayCastWorld(from, to, point, normal, info, hit), 0);
  hit.t = 0.6f;
  EXPECT_EQ(master.RayCastWorld(from, to, point, normal, info, hit), 1);
  EXPECT_NEAR(point.y, 0.0f, 1e-4f);
  // A record passed on keeps its earlier sector when this world gives nothing nearer.
  RpWorldSector* earlier = hit.sector;
  // hit.t now holds the 0.5 found by the cast above, so the same floor is no longer strictly
  // nearer.
  EXPECT_EQ(master.RayCastWorld(from, to, point, normal, info, hit), 0);
  EXPECT_EQ(hit.sector, earlier);
}

void* Record(RpQueryShape* shape, RpWorldSector* sector, const PVec3*, float value, void* data) {
  auto* seen = static_cast<std::vector<std::pair<RpWorldSector*, float>>*>(data);
  seen->emplace_back(sector, value);
  // A non-null return keeps the enumeration going; null would end it before the second sector of
  // the tie.
  return shape;
}

TEST_F(WorldRayTest, ATieKeepsTheFirstReported) {
  // Straight down the seam x = 0, where both upper sectors give the same fraction.
  const PVec3 from{0, 10, 1};
  const PVec3 to{0, -10, 1};
  RpQueryShape line = RpQueryShape::Line(from, to);
  std::vector<std::pair<RpWorldSector*, float>> seen;
  RpWorld::ForAllSectorIntersections(source.world, &line, Record, &seen);
  ASSERT_GE(seen.size(), 2u);
  PCollisionRayInfo info;
  PCollisionHit hit;
  PVec3 point;
  PVec3 normal;
  ASSERT_EQ(master.RayCastWorld(from, to, point, normal, info, hit), 1);
  RpWorldSector* first = nullptr;
  float best = PCollisionHit::kNoHit;
  for (const auto& [sector, value] : seen) {
    // Strict comparison: when 0.25 is followed by another 0.25, the earlier sector stays.
    if (best > value) {
      best = value;
      first = sector;
    }
  }
  EXPECT_EQ(hit.sector, first);
}

TEST(WorldRayNoWorld, NoWorldNoHit) {
  PCollisionRayInfo info;
  PVec3 point;
  PVec3 normal;
  EXPECT_EQ(GetCollisionMaster()->RayCast(PVec3{0, 10, 0}, PVec3{0, -10, 0}, point, normal, info),
            0);
}

TEST(WorldRayCity, RaysAgreeWithABruteForcePass) {
  CityWorld city(6);
  OneWorld source;
  source.world = city.world;
  ScopedInstall<ICollisionWorldSource> install{&source};
  collide::CollisionFaces faces;
  int hits = 0;
  for (const auto& [from, to] : CitySegments(6, 400, 11)) {
    PCollisionRayInfo info;
    PCollisionHit hit;
    PVec3 point;
    PVec3 normal;
    float expected = 0.0f;
    const bool brute = city.BruteNearest(from, to, expected, faces);
    const int got = GetCollisionMaster()->RayCastWorld(from, to, point, normal, info, hit);
    // Both passes must agree on hit or miss before the fractions are compared, since expected
    // means nothing after a miss.
    ASSERT_EQ(got == 1, brute) << from.x << "," << from.y << "," << from.z;
    if (brute) {
      ++hits;
      EXPECT_NEAR(hit.t, expected, 1e-4f);
      EXPECT_NEAR(Vec3Length(normal), 1.0f, 1e-4f);
    }
  }
  // Guards against a run in which nearly all segments miss and the checks above hardly execute.
  EXPECT_GT(hits, 100);
}

}  // namespace
