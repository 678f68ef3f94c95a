/*
 * Runs line, sphere and box queries against worlds and single atomics and checks which faces,
 * normals and values come back. A query hands its hits one at a time to a callback, which gathers
 * them in a list and can end the query by returning null. Most worlds here are read back from
 * their record, which gives them the octree that sector queries depend on. Atomic queries work in
 * the atomic's own space, so their normals and distances are local. The last test compares random
 * queries with a pass over every triangle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "platform/collide/CollideQueries.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwWorldFixture.h"

namespace {

// The meaning of value depends on the shape: the fraction along a line, the signed distance of a
// sphere's centre from the face's plane, or 0 for a box. The sector is null for hits on an atomic.
struct Hit {
  RpWorldSector* sector;
  PVec3 normal;
  float value;
};

struct Hits {
  std::vector<Hit> all;
  int stopAfter = -1;  // the callback returns null after this many hits
};

// The hit is stored before the limit is tested, so the hit that reaches the limit is still in the
// list. Any non-null result continues the query, and returning the shape is enough for that.
void* Collect(RpQueryShape* shape, RpWorldSector* sector, const PVec3* normal, float value,
              void* data) {
  auto* hits = static_cast<Hits*>(data);
  hits->all.push_back(Hit{sector, *normal, value});
  if (hits->stopAfter >= 0 && int(hits->all.size()) >= hits->stopAfter) {
    return nullptr;
  }
  return shape;
}

void* CollectAtomic(RpQueryShape* shape, const PVec3* normal, float value, void* data) {
  return Collect(shape, nullptr, normal, value, data);
}

// The shape is taken by value so that callers can pass a temporary while the query gets an
// address. The world must come back as the result even when the callback stopped the query or
// nothing was hit.
Hits Query(RpWorld* world, RpQueryShape shape, int stopAfter = -1) {
  Hits hits;
  hits.stopAfter = stopAfter;
  EXPECT_EQ(RpWorld::ForAllSectorIntersections(world, &shape, Collect, &hits), world);
  return hits;
}

void ExpectVec(const PVec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// A floor 0..10 at y 0 and a wall x 6, z 0..10, y 0..5, facing -x.
RpWorld* FloorAndWall() {
  // Winding decides which side is the front. For the wall's first triangle the edges are (0, 0,
  // 10) and (0, 5, 0), whose cross product (-50, 0, 0) points to -x. Swapping two indices would
  // turn the face round and make lines from low x miss it.
  return ReadBackWorld(
      {FloorSector(0, 10, 0, 10, 0),
       MeshSector({{6, 0, 0}, {6, 0, 10}, {6, 5, 0}, {6, 5, 10}}, {{0, 1, 2}, {2, 1, 3}})});
}

TEST(RpWorldCollisionTest, LinesReportEachSectorsNearestFaceWithItsFraction) {
  RpWorld* world = FloorAndWall();
  ASSERT_NE(world, nullptr);
  Hits down = Query(world, RpQueryShape::Line({2, 4, 3}, {2, -4, 3}));
  ASSERT_EQ(down.all.size(), 1u);
  EXPECT_EQ(down.all[0].sector, RpWorld::GetWorldSector(world, 0));
  // The line falls from y 4 to y -4 and meets the floor after 4 of its 8 units.
  EXPECT_FLOAT_EQ(down.all[0].value, 0.5f);
  ExpectVec(down.all[0].normal, 0, 1, 0);

  // From below the floor's back faces are not hit; the wall is met from its front.
  EXPECT_TRUE(Query(world, RpQueryShape::Line({2, -4, 3}, {2, 4, 3})).all.empty());
  Hits across = Query(world, RpQueryShape::Line({1, 1, 1}, {9, 1, 1}));
  ASSERT_EQ(across.all.size(), 1u);
  EXPECT_FLOAT_EQ(across.all[0].value, 5.0f / 8.0f);
  ExpectVec(across.all[0].normal, -1, 0, 0);

  // A diagonal meets both sectors: each reports one face, the caller compares fractions.
  Hits both = Query(world, RpQueryShape::Line({1, 6, 5}, {9, -2, 5}));
  // The wall is met at 5/8 of the way, at (6, 1, 5), and the floor at 6/8, at (7, 0, 5). The order
  // of the two sectors is left open, so only their difference is checked.
  ASSERT_EQ(both.all.size(), 2u);
  EXPECT_NE(both.all[0].sector, both.all[1].sector);

  // A segment of length 0 on the floor hits with fraction 0; above it, nothing.
  Hits point = Query(world, RpQueryShape::Line({3, 0, 3}, {3, 0, 3}));
  ASSERT_EQ(point.all.size(), 1u);
  EXPECT_EQ(point.all[0].value, 0.0f);
  EXPECT_TRUE(Query(world, RpQueryShape::Line({3, 1, 3}, {3, 1, 3})).all.empty());

  // Unknown types and a world without an octree answer nothing.
  RpQueryShape odd = RpQueryShape::Line({2, 4, 3}, {2, -4, 3});
  odd.type = 2;
  EXPECT_TRUE(Query(world, odd).all.empty());
  RpWorld* bare = RpWorld::Create();
  RpWorldSector* floor = FloorSector(0, 10, 0, 10, 0);
  // This world is assembled by hand instead of being read from a record, so it has no octree. The
  // same line hits the same floor in the first query of this test.
  RpWorld::AddWorldSector(bare, floor);
  RpWorldSector::Release(floor);
  EXPECT_TRUE(Query(bare, RpQueryShape::Line({2, 4, 3}, {2, -4, 3})).all.empty());
  RpWorld::Release(bare);
  RpWorld::Release(world);
}

TEST(RpWorldCollisionTest, AnEdgeHitOnTwoFacesKeepsTheFirst) {
  // Face a lies flat, face b rises from the same edge x = 2; a ray down onto the edge meets both
  // at the same distance.
  const std::vector<PVec3> v = {{0, 0, 0}, {0, 0, 4}, {2, 0, 0}, {2, 0, 4}, {4, 2, 0}};
  // The corner order gives a the normal (0, 1, 0). The edges of b are (0, 0, 4) and (2, 2, 0), so
  // its normal is (-8, 8, 0) before scaling, or about (-0.707, 0.707, 0).
  const Tri a{2, 0, 3};
  const Tri b{2, 3, 4};
  // Both orders are tried to show that the position in the triangle list settles the tie, not the
  // slope of the face. The normal tells which face was kept, as the fraction is 0.5 either way.
  for (bool flatFirst : {true, false}) {
    RpWorld* world =
        ReadBackWorld({MeshSector(v, flatFirst ? std::vector<Tri>{a, b} : std::vector<Tri>{b, a})});
    ASSERT_NE(world, nullptr);
    Hits hits = Query(world, RpQueryShape::Line({2, 3, 1}, {2, -3, 1}));
    ASSERT_EQ(hits.all.size(), 1u);
    EXPECT_FLOAT_EQ(hits.all[0].value, 0.5f);
    if (flatFirst) {
      ExpectVec(hits.all[0].normal, 0, 1, 0);
    } else {
      ExpectVec(hits.all[0].normal, -std::sqrt(0.5f), std::sqrt(0.5f), 0);
    }
    RpWorld::Release(world);
  }
}

TEST(RpWorldCollisionTest, SpheresGiveSignedDistancesAndBoxesZero) {
  RpWorld* world = FloorAndWall();
  ASSERT_NE(world, nullptr);
  // It touches one floor triangle and both wall triangles, the floor's sector first.
  Hits sphere = Query(world, RpQueryShape::Sphere({5.5f, 0.5f, 8}, 0.75f));
  ASSERT_EQ(sphere.all.size(), 3u);
  EXPECT_EQ(sphere.all[0].sector, RpWorld::GetWorldSector(world, 0));
  EXPECT_FLOAT_EQ(sphere.all[0].value, 0.5f);
  ExpectVec(sphere.all[0].normal, 0, 1, 0);
  EXPECT_EQ(sphere.all[2].sector, RpWorld::GetWorldSector(world, 1));
  EXPECT_FLOAT_EQ(sphere.all[2].value, 0.5f);  // the centre is 0.5 in front of the wall

  // Null from the callback ends the whole query.
  EXPECT_EQ(Query(world, RpQueryShape::Sphere({5.5f, 0.5f, 8}, 0.75f), 1).all.size(), 1u);

  // Behind a face the distance is negative.
  Hits behind = Query(world, RpQueryShape::Sphere({6.25f, 2, 5}, 0.75f));
  // Only the wall is in reach, since the centre is 2 above the floor and the radius is 0.75. The
  // centre lies 0.25 past x 6 on the side away from the normal, which gives -0.25.
  ASSERT_EQ(behind.all.size(), 2u);
  EXPECT_FLOAT_EQ(behind.all[0].value, -0.25f);

  // One floor triangle and both wall triangles.
  Hits box = Query(world, RpQueryShape::Box(RwBBox{PVec3{7, 1, 9}, PVec3{5, -1, 7}}));
  // RwBBox takes its upper corner first. This box spans x 5 to 7 and y -1 to 1, so it straddles
  // both the wall at x 6 and the floor at y 0.
  ASSERT_EQ(box.all.size(), 3u);
  for (const Hit& hit : box.all) {
    EXPECT_EQ(hit.value, 0.0f);
  }
  // A box resting on the floor touches it: faces count as hits.
  EXPECT_EQ(Query(world, RpQueryShape::Box(RwBBox{PVec3{2, 1, 2}, PVec3{1, 0, 1}})).all.size(), 1u);
  RpWorld::Release(world);
}

// An atomic with a floor geometry (y = 0, 0..2 in x and z) on a frame turned a quarter about z
// (the floor's normal becomes -x), scaled by 2 and moved to (10, 0, 0).
struct FloorAtomic {
  explicit FloorAtomic(bool requestTree) {
    RpWorldSector* source = FloorSector(0, 2, 0, 2, 0);
    geometry = RpWorldSector::GetGeometry(source);
    // The geometry needs a reference of its own before the sector that supplied it is released,
    // because the fixture goes on using it until its destructor.
    geometry->AddRef();
    RpWorldSector::Release(source);
    if (requestTree) {
      geometry->RequestCollisionTree();
    }
    atomic = RpAtomic::Create();
    RpAtomic::SetGeometry(atomic, geometry);
    frame = RwFrame::Create();
    // The entries send local (x, y, z) to world (10 - 2y, 2x, 2z). For example, local (1, 0, 1)
    // lands on (10, 2, 2).
    PMatrix& m = frame->GetModelling();
    MatrixIdentity(m);
    m.m[0] = 0;
    m.m[1] = 2;
    m.m[4] = -2;
    m.m[5] = 0;
    m.m[10] = 2;
    m.m[12] = 10;
    RwShape::SetFrame(atomic, frame);
    // The update comes after the matrix is filled in and the atomic attached, so that queries see
    // the finished transform.
    RwFrame::UpdateObjects(frame);
  }
  ~FloorAtomic() {
    // The atomic leaves its frame before either is destroyed, so neither is left pointing at the
    // other. The fixture's own geometry reference goes last.
    RwShape::SetFrame(atomic, nullptr);
    RpAtomic::Destroy(atomic);
    RwFrame::Destroy(frame);
    RpGeometry::Release(geometry);
  }
  Hits Query(RpQueryShape shape) {
    Hits hits;
    EXPECT_EQ(RpAtomic::ForAllIntersections(atomic, &shape, CollectAtomic, &hits), atomic);
    return hits;
  }

  RpGeometry* geometry;
  RpAtomic* atomic;
  RwFrame* frame;
};

TEST(RpWorldCollisionTest, AtomicQueriesWorkInTheAtomicsSpace) {
  FloorAtomic floor(true);
  // World x 10 - 2 local y; the floor spans world y 0..4, z 0..4.
  Hits line = floor.Query(RpQueryShape::Line({6, 2, 2}, {14, 2, 2}));
  ASSERT_EQ(line.all.size(), 1u);
  // Local y is (10 - x) / 2, so the line runs from local y 2 down to -2 and crosses the floor
  // halfway.
  EXPECT_FLOAT_EQ(line.all[0].value, 0.5f);
  ExpectVec(line.all[0].normal, 0, 1, 0);  // the atomic's own normal, not the world's -x

  // The centre moves into atomic space (1.5 world = 0.75 local); the radius stays 1.
  Hits sphere = floor.Query(RpQueryShape::Sphere({8.5f, 2, 2}, 1.0f));
  ASSERT_FALSE(sphere.all.empty());
  // Measured in the world, the centre is 1.5 from the floor and a radius of 1 would miss. Locally
  // it is 0.75 away and hits. The next sphere, at x 7.5, is 1.25 away locally and misses.
  EXPECT_FLOAT_EQ(sphere.all[0].value, 0.75f);
  EXPECT_TRUE(floor.Query(RpQueryShape::Sphere({7.5f, 2, 2}, 1.0f)).all.empty());

  // The box encloses the whole floor in the world, yet a box query on an atomic reports nothing.
  EXPECT_TRUE(floor.Query(RpQueryShape::Box(RwBBox{PVec3{11, 4, 4}, PVec3{9, 0, 0}})).all.empty());
  // With the flags cleared, the line that hit at the start of this test finds nothing.
  RpAtomic::SetFlags(floor.atomic, 0);
  EXPECT_TRUE(floor.Query(RpQueryShape::Line({6, 2, 2}, {14, 2, 2})).all.empty());
}

TEST(RpWorldCollisionTest, TheCollisionBitOnAnAtomicWithoutATreeBuildsIt) {
  FloorAtomic floor(false);
  // This has to be checked before the first query, because that query builds the tree.
  EXPECT_FALSE(floor.geometry->HasCollisionTree());
  EXPECT_EQ(floor.Query(RpQueryShape::Line({6, 2, 2}, {14, 2, 2})).all.size(), 1u);
  EXPECT_TRUE(floor.geometry->HasCollisionTree());

  // A geometry a tree cannot be built over answers nothing.
  RpGeometry* empty = RpGeometry::Create(0, 0, kGeometryPositions);
  // The fixture still holds its own reference to the first geometry, so replacing it here leaves
  // the destructor's release valid.
  RpAtomic::SetGeometry(floor.atomic, empty);
  RpGeometry::Release(empty);
  EXPECT_TRUE(floor.Query(RpQueryShape::Sphere({10, 0, 0}, 5)).all.empty());
}

TEST(RpWorldCollisionTest, AtomicsInABoxUseTheirMovedSpheres) {
  RpWorld* world = RpWorld::Create();
  RpClump* clump = RpClump::Create();
  FloorAtomic floor(false);
  RpClump::AddAtomic(clump, floor.atomic);
  RpWorld::AddClump(world, clump);
  struct Seen {
    std::vector<RpAtomic*> atomics;
  } seen;
  // This walk reports whole atomics rather than faces, so it passes a null sector and the fixed
  // value -1. Returning data, which is not null here, keeps the walk going.
  auto visit = [](RpQueryShape*, RpWorldSector* sector, RpAtomic* atomic, float value,
                  void* data) -> void* {
    EXPECT_EQ(sector, nullptr);
    EXPECT_EQ(value, -1.0f);
    static_cast<Seen*>(data)->atomics.push_back(atomic);
    return data;
  };
  // The geometry's sphere sits at (1, 0, 1) locally and at (10, 2, 2) in the world.
  RpQueryShape near = RpQueryShape::Box(RwBBox{PVec3{10.5f, 2.5f, 2.5f}, PVec3{9.5f, 1.5f, 1.5f}});
  // This box surrounds the sphere's local position (1, 0, 1). It would find the atomic if the
  // sphere were tested without being moved by the frame.
  RpQueryShape far = RpQueryShape::Box(RwBBox{PVec3{1.2f, 0.2f, 1.2f}, PVec3{0.8f, -0.2f, 0.8f}});
  RpWorld::ForAllAtomicsInBox(world, &near, visit, &seen);
  ASSERT_EQ(seen.atomics.size(), 1u);
  EXPECT_EQ(seen.atomics[0], floor.atomic);
  RpWorld::ForAllAtomicsInBox(world, &far, visit, &seen);
  // The list is not cleared between walks, so a count that stays at 1 means this walk added
  // nothing.
  EXPECT_EQ(seen.atomics.size(), 1u);
  // The line starts at the centre of the atomic's sphere, but this walk answers only to a box.
  RpQueryShape line = RpQueryShape::Line({10, 2, 2}, {10, 3, 2});
  RpWorld::ForAllAtomicsInBox(world, &line, visit, &seen);
  EXPECT_EQ(seen.atomics.size(), 1u);
  // The world lets go of the clump and the clump of the atomic before the fixture, at the end of
  // the scope, destroys the atomic.
  RpWorld::RemoveClump(world, clump);
  RpClump::RemoveAtomic(clump, floor.atomic);
  RpClump::Release(clump);
  RpWorld::Release(world);
}

// Every hit of a query as comparable tuples: sector, rounded normal and value.
using HitKey = std::tuple<RpWorldSector*, int, int, int, int>;
// Rounding to thousandths absorbs small float differences between the two ways of computing a hit;
// 0.5004 and 0.4996 both become 500. Sorting removes the order in which sectors and faces were
// visited, while repeated hits stay and must match in number.
std::vector<HitKey> Keys(const std::vector<Hit>& hits) {
  std::vector<HitKey> keys;
  for (const Hit& h : hits) {
    keys.emplace_back(h.sector, int(std::lround(h.normal.x * 1000)),
                      int(std::lround(h.normal.y * 1000)), int(std::lround(h.normal.z * 1000)),
                      int(std::lround(h.value * 1000)));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(RpWorldCollisionTest, RandomQueriesAgreeWithABruteForcePass) {
  // The fixed seed makes each run ask the same queries, so the query number printed on a failure
  // can be used to find it again.
  std::mt19937 rng(3);
  std::vector<RpWorldSector*> sectors;
  for (int s = 0; s < 12; ++s) {
    const PVec3 base{Uniform(rng, -40, 30), Uniform(rng, -10, 5), Uniform(rng, -40, 30)};
    std::vector<PVec3> v;
    std::vector<Tri> t;
    for (int i = 0; i < 30; ++i) {
      const PVec3 c{base.x + Uniform(rng, 0, 10), base.y + Uniform(rng, 0, 10),
                    base.z + Uniform(rng, 0, 10)};
      for (int k = 0; k < 3; ++k) {
        v.push_back(
            PVec3{c.x + Uniform(rng, -3, 3), c.y + Uniform(rng, -3, 3), c.z + Uniform(rng, -3, 3)});
      }
      // Triangles share no vertices: triangle i owns vertices 3i to 3i + 2, so the highest index
      // is 89.
      t.push_back(Tri{uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)});
    }
    sectors.push_back(MeshSector(v, t));
  }
  RpWorld* world = ReadBackWorld(sectors);
  ASSERT_NE(world, nullptr);

  // The brute-force pass: every triangle of every sector, no octree.
  auto brute = [&](const RpQueryShape& shape) {
    std::vector<Hit> hits;
    for (int s = 0; s < RpWorld::GetNumWorldSectors(world); ++s) {
      RpWorldSector* sector = RpWorld::GetWorldSector(world, s);
      RpGeometry* g = RpWorldSector::GetGeometry(sector);
      const collide::MeshInterface& mesh = *g->GetCollisionModel().Mesh();
      // Returns the unit normal from the corner order, and leaves the first corner in a as a point
      // on the plane for the distance sum.
      auto normalOf = [&](uint32_t face, PVec3& a) {
        collide::Point p[3];
        mesh.Corners(face, p);
        a = PVec3{p[0].x, p[0].y, p[0].z};
        PVec3 e1{p[1].x - a.x, p[1].y - a.y, p[1].z - a.z};
        PVec3 e2{p[2].x - a.x, p[2].y - a.y, p[2].z - a.z};
        PVec3 n;
        Vec3Cross(n, e1, e2);
        return Vec3Normalize(n, n);
      };
      std::vector<uint32_t> faces;
      if (shape.type == RpQueryShape::kSphere) {
        const PVec3 c = shape.Centre();
        collide::BruteSphere(mesh, collide::Sphere{{c.x, c.y, c.z}, shape.Radius()}, faces);
        for (uint32_t f : faces) {
          PVec3 a;
          const PVec3 n = normalOf(f, a);
          // Projects the centre and a corner onto the normal and subtracts. A centre at y 0.5 over
          // a floor at y 0 gives 0.5, and a centre behind the face gives a negative value.
          hits.push_back(Hit{sector, n, Vec3Dot(c, n) - Vec3Dot(a, n)});
        }
      } else if (shape.type == RpQueryShape::kBox) {
        const RwBBox b = shape.BoxValue();
        collide::BruteBox(
            mesh,
            collide::CollisionAABB{{(b.upper.x + b.lower.x) / 2, (b.upper.y + b.lower.y) / 2,
                                    (b.upper.z + b.lower.z) / 2},
                                   {(b.upper.x - b.lower.x) / 2, (b.upper.y - b.lower.y) / 2,
                                    (b.upper.z - b.lower.z) / 2}},
            faces);
        for (uint32_t f : faces) {
          PVec3 a;
          hits.push_back(Hit{sector, normalOf(f, a), 0.0f});
        }
      } else {
        const PVec3 s0 = shape.Start();
        PVec3 d;
        Vec3Sub(d, shape.End(), s0);
        const float length = Vec3Length(d);
        // The ray needs a unit direction, so the length is kept to turn the hit distance back into
        // a fraction. Start and end must differ, or this divides by zero.
        Vec3Scale(d, d, 1.0f / length);
        collide::CollisionFaces found;
        collide::BruteRay(mesh, collide::Ray{{s0.x, s0.y, s0.z}, {d.x, d.y, d.z}}, length, true,
                          true, found);
        if (!found.empty()) {
          PVec3 a;
          // One face per sector is recorded, as the world query does for lines.
          hits.push_back(Hit{sector, normalOf(found[0].faceID, a), found[0].distance / length});
        }
      }
    }
    return hits;
  };

  int nonEmpty = 0;
  for (int q = 0; q < 300; ++q) {
    const PVec3 p{Uniform(rng, -45, 45), Uniform(rng, -15, 20), Uniform(rng, -45, 45)};
    const PVec3 e{p.x + Uniform(rng, -30, 30), p.y + Uniform(rng, -30, 30),
                  p.z + Uniform(rng, -30, 30)};
    const float r = Uniform(rng, 0.5f, 8);
    // The three shapes take turns, 100 queries each. The box is lopsided on purpose of coverage:
    // 2r wide, r high and 3r deep, so mixed-up axes or a wrong centre would show.
    RpQueryShape shape = q % 3 == 0 ? RpQueryShape::Line(p, e)
                         : q % 3 == 1
                             ? RpQueryShape::Sphere(p, r)
                             : RpQueryShape::Box(RwBBox{PVec3{p.x + r, p.y + r, p.z + 2 * r},
                                                        PVec3{p.x - r, p.y, p.z - r}});
    const std::vector<HitKey> expected = Keys(brute(shape));
    nonEmpty += expected.empty() ? 0 : 1;
    EXPECT_EQ(Keys(Query(world, shape).all), expected) << "query " << q;
  }
  // Two empty answers also agree, so enough queries must really hit something for the comparison
  // to mean anything.
  EXPECT_GT(nonEmpty, 30);
  RpWorld::Release(world);
}

}  // namespace
