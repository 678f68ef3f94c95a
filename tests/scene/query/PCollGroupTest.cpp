#include "scene/query/PCollGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "fakes/CollisionCharRefsFake.h"
#include "fakes/ScopedInstall.h"
#include "scene/nodes/PCollisionMesh.h"
#include "scene/curves/PCurve.h"
#include "scene/curves/PLevelCurves.h"
#include "scene/query/CityWorld.h"
#include "scene/query/CollisionSceneFixture.h"
#include "scene/query/PCollisionMaster.h"
#include "scene/query/PLevelOctreeSceneManager.h"

namespace {

constexpr float kQuarter = 1.5707963f;

PBoundingBox CollBox(const PVec3& min, const PVec3& max) {
  PBoundingBox box;
  box.Set(min, max);
  box.UpdateSphere();
  return box;
}

// ---------------------------------------------------------------------------------------
// The geometry tests

TEST(CollGroupGeometry, SegmentsAgainstABox) {
  const PVec3 min{0, 0, 0};
  const PVec3 max{2, 2, 2};
  struct Case {
    PVec3 start;
    PVec3 end;
    bool hits;
    PVec3 point;
  };
  const Case cases[] = {
      // Starting strictly inside: the start itself.
      {{1, 1, 1}, {5, 1, 1}, true, {1, 1, 1}},
      {{-1, 1, 1}, {3, 1, 1}, true, {0, 1, 1}},
      // The faces are tried in order (min x before max x), not by distance from the start.
      {{3, 1, 1}, {-1, 1, 1}, true, {0, 1, 1}},
      {{1, 5, 1}, {1, 1, 1}, true, {1, 2, 1}},
      // Lying in the face plane x = 0: no face is met (strict tests).
      {{0, 1, -1}, {0, 1, 3}, false, {}},
      // Starting on a face counts as outside.
      {{0, 1, 1}, {0, 1, 1}, false, {}},
      // Both ends beyond one face.
      {{3, 0, 0}, {4, 5, 5}, false, {}},
      // Passing by a corner.
      {{-1, 1.5f, 1}, {1.5f, 4, 1}, false, {}},
  };
  for (const Case& c : cases) {
    PVec3 out{9, 9, 9};
    EXPECT_EQ(PCollGroup::SegmentHitsBox(c.end, out, min, c.start, max), c.hits)
        << c.start.x << "," << c.start.y << "," << c.start.z;
    if (c.hits) {
      ExpectVec(out, c.point);
    }
  }
}

TEST(CollGroupGeometry, PointsTrianglesAndSpheres) {
  // One triangle across each dominant axis of its normal.
  struct Triangle {
    PVec3 c0, c1, c2, normal, inside, outside;
  };
  const Triangle triangles[] = {
      {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0, 1, 0}, {0.5f, 3, 0.5f}, {1.5f, 0, 1.5f}},
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, -1}, {0.5f, 0.5f, 7}, {1.5f, 1.5f, 0}},
      {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 0, 0}, {-4, 0.5f, 0.5f}, {0, 1.5f, 1.5f}},
  };
  for (const Triangle& t : triangles) {
    EXPECT_TRUE(PCollGroup::PointInTriangle(t.inside, t.c0, t.c1, t.c2, t.normal));
    EXPECT_FALSE(PCollGroup::PointInTriangle(t.outside, t.c0, t.c1, t.c2, t.normal));
  }

  const PVec3 a{0, 0, 0};
  const PVec3 b{4, 0, 0};
  ExpectVec(PCollGroup::ClosestPointOnSegment(PVec3{-1, 3, 0}, a, b), a);
  ExpectVec(PCollGroup::ClosestPointOnSegment(PVec3{1, 3, 0}, a, b), PVec3{1, 0, 0});
  ExpectVec(PCollGroup::ClosestPointOnSegment(PVec3{9, 3, 0}, a, b), b);

  PVec3 out{9, 9, 9};
  EXPECT_FALSE(PCollGroup::PlaneCrossing(a, out, b, 1, 2));
  EXPECT_FALSE(PCollGroup::PlaneCrossing(a, out, b, 0, 2));
  EXPECT_TRUE(PCollGroup::PlaneCrossing(a, out, b, -1, 3));
  ExpectVec(out, PVec3{1, 0, 0});

  const PBoundingBox box = CollBox(PVec3{0, 0, 0}, PVec3{1, 1, 1});
  // A corner 3-4-0 away: touching at radius 5 (bounds included), not below.
  EXPECT_TRUE(PCollGroup::SphereTouchesBox(box, PVec3{4, 5, 0.5f}, 5.0f));
  EXPECT_FALSE(PCollGroup::SphereTouchesBox(box, PVec3{4, 5, 0.5f}, 4.99f));
  EXPECT_TRUE(PCollGroup::SphereTouchesBox(box, PVec3{0.5f, 0.5f, 0.5f}, 0.0f));

  EXPECT_TRUE(PCollGroup::PointInFaceRect(1, PVec3{7, 0.5f, 0.5f}, box.GetMin(), box.GetMax()));
  EXPECT_FALSE(PCollGroup::PointInFaceRect(1, PVec3{0.5f, 0, 0.5f}, box.GetMin(), box.GetMax()));
  EXPECT_TRUE(PCollGroup::PointInFaceRect(3, PVec3{0.5f, 0.5f, 7}, box.GetMin(), box.GetMax()));

  PVec3 corners[8];
  PCollGroup::BoxCorners(CollBox(PVec3{0, 0, 0}, PVec3{1, 2, 3}), corners);
  const PVec3 expected[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 3}, {0, 0, 3},
                             {0, 2, 0}, {1, 2, 0}, {1, 2, 3}, {0, 2, 3}};
  for (int i = 0; i < 8; ++i) {
    ExpectVec(corners[i], expected[i], 0.0f);
  }
}

// ---------------------------------------------------------------------------------------
// Set-up, lists and the collision master's fill

class LevelSource : public ICollisionWorldSource {
 public:
  RpWorld* GetCollisionRpWorld() override { return world; }
  PLevelOctreeSceneManager* GetLevelOctree() override { return octree; }
  RpWorld* world = nullptr;
  PLevelOctreeSceneManager* octree = nullptr;
};

class CollGroupTest : public CollisionSceneTest {
 protected:
  BoxCharRef* CharRef(const PVec3& min, const PVec3& max, const PVec3& position = PVec3{}) {
    charRefs.push_back(std::make_unique<BoxCharRef>(min, max, position));
    return charRefs.back().get();
  }

  FakeCollisionCharRefs fake;
  ScopedInstall<ICollisionCharRefs> installFake{&fake};
  LevelSource source;
  ScopedInstall<ICollisionWorldSource> installSource{&source};
  std::vector<std::unique_ptr<BoxCharRef>> charRefs;
  PCollGroup group;
};

TEST_F(CollGroupTest, QueryVolumesAndLists) {
  EXPECT_EQ(group.GetMask(), -1);
  EXPECT_EQ(group.GetCollisionCode(), 0);
  group.SetQuerySegment(PVec3{1, 5, 2}, PVec3{-1, 0, 4});
  EXPECT_EQ(group.GetQueryKind(), PCollGroup::kQuerySegment);
  ExpectVec(group.GetQueryBox().GetMin(), PVec3{-1, 0, 2}, 0.0f);
  ExpectVec(group.GetQueryBox().GetMax(), PVec3{1, 5, 4}, 0.0f);
  EXPECT_GT(group.GetQueryBox().GetRadius(), 0.0f);
  ExpectVec(group.GetQueryPoints()[0], PVec3{1, 5, 2}, 0.0f);
  ExpectVec(group.GetQueryPoints()[1], PVec3{-1, 0, 4}, 0.0f);

  const PBoundingBox box = CollBox(PVec3{0, 0, 0}, PVec3{10, 10, 10});
  group.SetQueryBox(box);
  EXPECT_EQ(group.GetQueryKind(), PCollGroup::kQueryBox);
  ExpectVec(group.GetQueryPoints()[0], box.GetMax(), 0.0f);
  ExpectVec(group.GetQueryPoints()[1], box.GetMin(), 0.0f);
  EXPECT_EQ(group.GetQueryBox().GetRadius(), box.GetRadius());

  BoxCharRef* car = CharRef(PVec3{1, 1, 1}, PVec3{2, 2, 2});
  BoxCharRef* house = CharRef(PVec3{3, 3, 3}, PVec3{4, 4, 4});
  fake.pathDriven.insert(car);
  group.AddCharRef(house);
  group.AddCharRef(car);
  ASSERT_EQ(group.GetAllCharRefs().GetCount(), 2);
  EXPECT_EQ(group.GetAllCharRefs()[0], house);
  ASSERT_EQ(group.GetPathCharRefs().GetCount(), 1);
  EXPECT_EQ(group.GetPathCharRefs()[0], car);
  ASSERT_EQ(group.GetOtherCharRefs().GetCount(), 1);

  group.AddCurveObjectIfInBox(car);
  group.AddCurveObjectIfInBox(CharRef(PVec3{20, 20, 20}, PVec3{21, 21, 21}));
  ASSERT_EQ(group.GetCurveObjectCount(), 1);
  EXPECT_EQ(group.GetCurveObject(0), car);

  group.ClearLists();
  EXPECT_EQ(group.GetAllCharRefs().GetCount(), 0);
  EXPECT_EQ(group.GetPathCharRefs().GetCount(), 0);
  EXPECT_EQ(group.GetOtherCharRefs().GetCount(), 0);
  EXPECT_EQ(group.GetCurveObjectCount(), 0);
}

TEST_F(CollGroupTest, TheMasterFillsAGroupFromTheOctree) {
  PLevelOctreeSceneManager octree(CollBox(PVec3{-100, -100, -100}, PVec3{100, 100, 100}), 6);
  source.octree = &octree;
  BoxCharRef* first = CharRef(PVec3{1, 0, 1}, PVec3{2, 1, 2});
  BoxCharRef* twice = CharRef(PVec3{3, 0, 3}, PVec3{4, 1, 4});
  BoxCharRef* otherFlags = CharRef(PVec3{5, 0, 5}, PVec3{6, 1, 6});
  BoxCharRef* hidden = CharRef(PVec3{5, 0, 1}, PVec3{6, 1, 2});
  BoxCharRef* outside = CharRef(PVec3{50, 0, 50}, PVec3{51, 1, 51});
  fake.userFlags[otherFlags] = 2;
  fake.userFlags[first] = 3;
  hidden->SetVisible(0);
  std::vector<PSceneManagerEntry*> entries;
  for (PObject* charRef : {static_cast<PObject*>(first), static_cast<PObject*>(twice),
                           static_cast<PObject*>(twice), static_cast<PObject*>(otherFlags),
                           static_cast<PObject*>(hidden), static_cast<PObject*>(outside)}) {
    PSceneManagerEntry* entry = octree.CreateEntry();
    entry->SetObject(charRef);
    entry->Update();
    entries.push_back(entry);
  }
  // Curves of the level: one in the box, one far away.
  PLevelCurves curves;
  SetCurrentLevelCurves(&curves);
  struct RestoreCurves {
    ~RestoreCurves() { SetCurrentLevelCurves(nullptr); }
  } restoreCurves;
  BoxCharRef* nearCurve = CharRef(PVec3{1, 0, 1}, PVec3{9, 1, 2});
  curves.Add(nearCurve);
  curves.Add(outside);

  group.SetQueryBox(CollBox(PVec3{0, -1, 0}, PVec3{10, 5, 10}));
  group.SetMask(1);
  for (int pass = 0; pass < 2; ++pass) {
    const PBaseArray<PObject>& all = GetCollisionMaster()->CollectGroupWithCurves(group);
    EXPECT_EQ(&all, &group.GetAllCharRefs());
    ASSERT_EQ(all.GetCount(), 2) << "pass " << pass;
    EXPECT_NE(all.IndexOf(first), -1);
    EXPECT_NE(all.IndexOf(twice), -1);
    ASSERT_EQ(group.GetCurveObjectCount(), 1);
    EXPECT_EQ(group.GetCurveObject(0), nearCurve);
  }
  for (const auto& [charRef, flag] : fake.gathered) {
    EXPECT_EQ(flag, 0);
  }
  // Without curves the curve list stays empty.
  GetCollisionMaster()->CollectGroup(group, 0);
  EXPECT_EQ(group.GetCurveObjectCount(), 0);
  EXPECT_EQ(group.GetAllCharRefs().GetCount(), 2);
  for (PSceneManagerEntry* entry : entries) {
    octree.DeleteEntry(entry);
  }
}

TEST_F(CollGroupTest, CharRefGathers) {
  BoxCharRef* noRadius = CharRef(PVec3{0, 0, 0}, PVec3{1, 1, 1}, PVec3{0.5f, 0, 0.5f});
  BoxCharRef* zero = CharRef(PVec3{2, 0, 0}, PVec3{3, 1, 1}, PVec3{2.5f, 0, 0.5f});
  BoxCharRef* wide = CharRef(PVec3{6, 0, 0}, PVec3{7, 1, 1}, PVec3{6.5f, 0, 0.5f});
  BoxCharRef* refused = CharRef(PVec3{2, 0, 2}, PVec3{3, 1, 3}, PVec3{2.5f, 0, 2.5f});
  fake.radius[zero] = 0.0f;
  fake.radius[wide] = 3.0f;
  fake.radius[refused] = 0.0f;
  fake.refused.insert({refused, nullptr});
  for (PObject* charRef : {static_cast<PObject*>(noRadius), static_cast<PObject*>(zero),
                           static_cast<PObject*>(wide), static_cast<PObject*>(refused)}) {
    group.AddCharRef(charRef);
  }
  group.SetCollisionCode(7);

  // Near a point: -1 never; 0 when the position lies strictly within the radius; appended.
  PBaseArray<PObject> out;
  out.Add(noRadius);
  EXPECT_EQ(group.GatherCharRefsNearPoint(PVec3{2.5f, 0, 1.5f}, 1.1f, nullptr, out), 1);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(out[1], zero);
  out.Clear();
  EXPECT_EQ(group.GatherCharRefsNearPoint(PVec3{2.5f, 0, 1.5f}, 1.0f, nullptr, out), 0);
  EXPECT_EQ(group.GatherCharRefsNearPoint(PVec3{2.5f, 0, 1.5f}, 1.1f, zero, out), 0);
  EXPECT_EQ(group.GatherCharRefsNearPoint(PVec3{0.5f, 0, 0.5f}, 0.5f, nullptr, out), 0);
  EXPECT_EQ(group.GatherCharRefsNearPoint(PVec3{4, 0, 0.5f}, 0.6f, nullptr, out), 1);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out[0], wide);
  EXPECT_EQ(fake.asked.back().second, 7);

  // In a box: overlap and acceptance; near a box: also the centre within d + box radius.
  EXPECT_EQ(group.GatherCharRefsInBox(CollBox(PVec3{1.5f, 0, 0}, PVec3{7, 1, 3}), wide, out), 1);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out[0], zero);
  const PBoundingBox around = CollBox(PVec3{2.2f, -0.5f, 0.2f}, PVec3{2.8f, 0.5f, 0.8f});
  EXPECT_EQ(group.GatherCharRefsNearBox(around, nullptr, out), 1);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out[0], zero);
  const PBoundingBox corner = CollBox(PVec3{2.9f, 0, 0.9f}, PVec3{3.5f, 1, 1.5f});
  EXPECT_EQ(group.GatherCharRefsInBox(corner, nullptr, out), 1);
  EXPECT_EQ(group.GatherCharRefsNearBox(corner, nullptr, out), 0);
  // A radius of -1 enters the sum unchanged: the centre must then be nearer than r - 1.
  const PBoundingBox cube = CollBox(PVec3{0, -1, -1}, PVec3{1.2f, 1, 2});
  EXPECT_EQ(group.GatherCharRefsNearBox(cube, nullptr, out), 1);
  EXPECT_NE(out.IndexOf(noRadius), -1);

  // On a segment: no acceptance test.
  EXPECT_EQ(group.GatherCharRefsOnSegment(PVec3{2.5f, 0.5f, -5}, PVec3{2.5f, 0.5f, 5}, out), 1);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(out[0], zero);
  EXPECT_EQ(out[1], refused);
  EXPECT_EQ(group.GatherCharRefsOnSegment(PVec3{-5, 5, 0}, PVec3{5, 5, 0}, out), 0);
  EXPECT_EQ(out.GetCount(), 0);

  // Nearest by world-box centre; the first of equals; hidden ones and other flags skipped.
  EXPECT_EQ(group.NearestCharRef(PVec3{1.5f, 0.5f, 0.5f}, 1), noRadius);
  fake.userFlags[noRadius] = 2;
  EXPECT_EQ(group.NearestCharRef(PVec3{1.5f, 0.5f, 0.5f}, 1), zero);
  zero->SetVisible(0);
  EXPECT_EQ(group.NearestCharRef(PVec3{1.5f, 0.5f, 0.5f}, 1), refused);
  EXPECT_EQ(group.NearestCharRef(PVec3{1.5f, 0.5f, 0.5f}, 4), nullptr);
}

TEST_F(CollGroupTest, ObjectGathers) {
  BoxCharRef* a = CharRef(PVec3{0, 0, 0}, PVec3{4, 1, 4});
  BoxCharRef* b = CharRef(PVec3{10, 0, 0}, PVec3{14, 1, 4}, PVec3{10, 0, 0});
  BoxCharRef* noCharacter = CharRef(PVec3{0, 0, 0}, PVec3{4, 1, 4});
  PObject floorA;
  PObject hiddenA;
  PObject noShape;
  PObject floorB;
  PObject part;
  FillMeshObject(floorA, Floor(2), Placement(PVec3{0, 0, 0}));
  // Placed in b's space: one along x and turned a quarter (it covers x 1..3, z -2..0 there).
  FillMeshObject(part, Floor(2), Placement(PVec3{1, 0, 0}, kQuarter));
  FillMeshObject(hiddenA, Floor(2), Placement(PVec3{0, 0, 0}));
  hiddenA.SetVisible(0);
  noShape.CreateFrame();
  FillMeshObject(floorB, Floor(2), Placement(PVec3{10, 0, 0}));
  fake.characters[a] = {nullptr, {&floorA, &hiddenA, &noShape}};
  fake.characters[b] = {nullptr, {&floorB}};
  group.AddCharRef(a);
  group.AddCharRef(b);
  group.AddCharRef(noCharacter);

  PBaseArray<PObject> objects;
  PBaseArray<PObject> owners;
  EXPECT_EQ(group.GatherObjectsInSphere(PVec3{1, 0.5f, 1}, 1, 1, objects, owners), 1);
  ASSERT_EQ(objects.GetCount(), 1);
  EXPECT_EQ(objects[0], &floorA);
  EXPECT_EQ(owners[0], a);
  EXPECT_EQ(group.GatherObjectsInSphere(PVec3{6, 0.5f, 1}, 5, 1, objects, owners), 2);
  EXPECT_EQ(owners[1], b);
  EXPECT_EQ(group.GatherObjectsInSphere(PVec3{6, 0.5f, 1}, 5, 2, objects, owners), 0);

  // Over a point: into the char ref's space, then into the part's own space; x and z within
  // the margin of its local box, y ignored.
  fake.characters[b] = {nullptr, {&part}};
  PBaseArray<PObject> out;
  EXPECT_EQ(group.GatherCharRefsOverPoint(nullptr, PVec3{11.5f, 40, -1.2f}, 0.25f, out), 1);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out[0], b);
  EXPECT_EQ(group.GatherCharRefsOverPoint(nullptr, PVec3{11.5f, 0, -2.2f}, 0.25f, out), 1);
  EXPECT_EQ(group.GatherCharRefsOverPoint(nullptr, PVec3{11.5f, 0, -2.3f}, 0.25f, out), 0);
  EXPECT_EQ(group.GatherCharRefsOverPoint(nullptr, PVec3{11.5f, 0, 1.2f}, 0.25f, out), 0);
  EXPECT_EQ(group.GatherCharRefsOverPoint(b, PVec3{11.5f, 40, -1.2f}, 0.25f, out), 0);
  fake.radius[b] = 0.5f;
  EXPECT_EQ(group.GatherCharRefsOverPoint(nullptr, PVec3{11.5f, 40, -1.2f}, 0.25f, out), 0);
  fake.radius[b] = 0.0f;
  fake.refused.insert({b, &part});
  EXPECT_EQ(group.GatherCharRefsOverPoint(nullptr, PVec3{11.5f, 40, -1.2f}, 0.25f, out), 0);
}

// A curve shape on an object whose world box is set by hand.
TEST_F(CollGroupTest, CurvesNearAPoint) {
  BoxCharRef* owner = CharRef(PVec3{0, 0, 0}, PVec3{10, 1, 10});
  BoxCharRef road(PVec3{0, 0, 0}, PVec3{2, 0, 2});
  BoxCharRef rail(PVec3{0, 0, 0}, PVec3{2, 0, 2});
  BoxCharRef plain(PVec3{0, 0, 0}, PVec3{2, 0, 2});
  PCurve* roadCurve = PCurve::CreateNamed("road");
  roadCurve->SetCurveFlags(1);
  road.SetShape(roadCurve);
  PCurve* railCurve = PCurve::CreateNamed("rail");
  railCurve->SetCurveFlags(2);
  rail.SetShape(railCurve);
  fake.characters[owner] = {nullptr, {&plain, &rail, &road}};
  PBaseArray<PObject> list;
  list.Add(owner);
  PBaseArray<PObject> curves;
  PBaseArray<PObject> owners;
  // The box sphere: centre (1, 0, 1), radius sqrt(2).
  EXPECT_EQ(group.GatherCurvesNearPoint(PVec3{4, 0, 1}, 1.6f, 1, list, curves, owners), 1);
  ASSERT_EQ(curves.GetCount(), 1);
  EXPECT_EQ(curves[0], &road);
  EXPECT_EQ(owners[0], owner);
  EXPECT_EQ(group.GatherCurvesNearPoint(PVec3{4, 0, 1}, 1.5f, 1, list, curves, owners), 0);
  EXPECT_EQ(curves.GetCount(), 0);
  EXPECT_EQ(group.GatherCurvesNearPoint(PVec3{4, 0, 1}, 1.6f, 3, list, curves, owners), 1);
  EXPECT_EQ(curves.GetCount(), 2);
}

// ---------------------------------------------------------------------------------------
// Segment casts against char refs and groups

// A char ref along z with two walls facing the segment's start: near at z = -2, far at z = 3
// (built in their own space facing +x and turned a quarter about y to face -z).
class CharRefCastTest : public CollGroupTest {
 protected:
  CharRefCastTest() {
    charRef = CharRef(PVec3{-2, -2, -3}, PVec3{2, 2, 4});
    near = new PObject;
    far = new PObject;
    FillMeshObject(*near, WallFacingX(), Placement(PVec3{0, 0, -2}, kQuarter), false);
    FillMeshObject(*far, WallFacingX(), Placement(PVec3{0, 0, 3}, kQuarter));
    root.AddChild(near);
    root.AddChild(far);
    fake.characters[charRef] = {&root, {near, far}};
    list.Add(charRef);
  }

  uint32_t NearFlags() const { return RpAtomic::GetFlags(near->GetShape()->GetAtomic()); }

  const PVec3 from{0.2f, 0.3f, -10};
  const PVec3 to{0.2f, 0.3f, 10};
  BoxCharRef* charRef;
  PObject root;
  PObject* near;
  PObject* far;
  PBaseArray<PObject> list;
  PCollisionMaster& master = *GetCollisionMaster();
};

TEST_F(CharRefCastTest, CharRefCastsFindTheNearestAndListImprovements) {
  PCollisionRayInfo info;
  PCollisionHit hit;
  PVec3 point;
  PVec3 normal;
  ASSERT_EQ(master.RayCastCharRefs(from, to, point, normal, info, hit, list), 1);
  EXPECT_NEAR(hit.t, 0.4f, 1e-5f);
  ExpectVec(point, PVec3{0.2f, 0.3f, -2});
  ExpectVec(normal, PVec3{0, 0, -1});
  ExpectVec(hit.localNormal, PVec3{1, 0, 0});
  EXPECT_EQ(info.m_hitObject, near);
  ASSERT_EQ(info.m_hitObjects.GetCount(), 1);
  // The near wall's atomic had its collision bit off: tested, and the bit put back.
  EXPECT_EQ(NearFlags(), 0u);

  // Fresh t per shape: every shape hit is listed, the result is the last shape's.
  PCollisionRayInfo each;
  each.m_nearestAcrossShapes = 0;
  PCollisionHit second;
  ASSERT_EQ(master.RayCastCharRefs(from, to, point, normal, each, second, list), 1);
  ASSERT_EQ(each.m_hitObjects.GetCount(), 2);
  EXPECT_EQ(each.m_hitObjects[0], near);
  EXPECT_EQ(each.m_hitObject, far);
  EXPECT_NEAR(point.z, 3.0f, 1e-4f);

  // An incoming t blocks farther hits; nothing is written.
  PCollisionHit blocked;
  blocked.t = 0.3f;
  PVec3 untouched{7, 7, 7};
  PVec3 n = untouched;
  PVec3 p = untouched;
  EXPECT_EQ(master.RayCastCharRefs(from, to, p, n, info, blocked, list), 0);
  EXPECT_EQ(blocked.t, 0.3f);
  ExpectVec(p, untouched, 0.0f);

  // Hidden char refs and char refs without a character are skipped.
  PCollisionHit again;
  charRef->SetVisible(0);
  EXPECT_EQ(master.RayCastCharRefs(from, to, p, n, info, again, list), 0);
  charRef->SetVisible(1);
  fake.characters.erase(charRef);
  EXPECT_EQ(master.RayCastCharRefs(from, to, p, n, info, again, list), 0);
  fake.characters[charRef] = {&root, {near, far}};
}

TEST_F(CharRefCastTest, GroupCastsTestOnlyCollidingAtomicsTheCharRefAccepts) {
  group.AddCharRef(charRef);
  group.SetCollisionCode(5);
  PCollisionRayInfo info;
  info.m_hitValue = 9;
  PVec3 point;
  PVec3 normal;
  // The near wall's bit is off: only the far wall answers; nothing is listed.
  PCollisionHit first;
  ASSERT_EQ(group.RayCastHit(from, to, point, normal, info, first), 1);
  EXPECT_NEAR(point.z, 3.0f, 1e-4f);
  ExpectVec(normal, PVec3{0, 0, -1});
  EXPECT_EQ(info.m_hitObject, far);
  EXPECT_EQ(info.m_hitValue, 0);
  EXPECT_EQ(info.m_hitObjects.GetCount(), 0);
  EXPECT_EQ(fake.asked.back(), std::make_pair(static_cast<PObject*>(charRef), 5));

  // A refused hit leaves the record as if the object had not been hit.
  RpAtomic::SetFlags(near->GetShape()->GetAtomic(), RpAtomic::kFlagCollision);
  fake.refused.insert({charRef, near});
  PCollisionHit hit;
  ASSERT_EQ(group.RayCastHit(from, to, point, normal, info, hit), 1);
  EXPECT_EQ(info.m_hitObject, far);
  EXPECT_NEAR(hit.t, 0.65f, 1e-5f);
  fake.refused.insert({charRef, far});
  PCollisionHit none;
  none.triangleIndex = 42;
  PVec3 untouched{7, 7, 7};
  PVec3 p = untouched;
  EXPECT_EQ(group.RayCastHit(from, to, p, normal, info, none), 0);
  EXPECT_EQ(none.t, PCollisionHit::kNoHit);
  EXPECT_EQ(none.triangleIndex, 42);
  ExpectVec(p, untouched, 0.0f);
  // Under an accepted code the near wall answers.
  fake.acceptedCode = 5;
  ASSERT_EQ(group.RayCast(from, to, point, normal, info), 1);
  EXPECT_EQ(info.m_hitObject, near);
}

TEST_F(CharRefCastTest, GroupCastsWithTheWorld) {
  group.AddCharRef(charRef);
  PCollisionRayInfo info;
  const PVec3 untouched{7, 7, 7};
  PVec3 point = untouched;
  PVec3 normal = untouched;
  // A zero-length segment: 0 and nothing written.
  EXPECT_EQ(group.RayCastWithWorld(from, from, point, normal, info), 0);
  ExpectVec(point, untouched, 0.0f);
  ExpectVec(normal, untouched, 0.0f);

  // A world wall at z = 1 facing -z lies before the group's far wall.
  source.world = ReadBackWorld(
      {MeshSector({{-5, -5, 1}, {5, -5, 1}, {-5, 5, 1}, {5, 5, 1}}, {{0, 2, 1}, {1, 2, 3}})});
  ASSERT_EQ(group.RayCastWithWorld(from, to, point, normal, info), 1);
  EXPECT_NEAR(point.z, 1.0f, 1e-4f);
  // The world answers only when nearer than the group.
  RpAtomic::SetFlags(near->GetShape()->GetAtomic(), RpAtomic::kFlagCollision);
  ASSERT_EQ(group.RayCastWithWorld(from, to, point, normal, info), 1);
  EXPECT_NEAR(point.z, -2.0f, 1e-4f);
  EXPECT_EQ(info.m_hitObject, near);
  // Nothing of the group on the way: the world alone.
  const PVec3 aside{30, 0.3f, -10};
  EXPECT_EQ(group.RayCastWithWorld(aside, PVec3{30, 0.3f, 10}, point, normal, info), 0);
  EXPECT_EQ(group.RayCastWithWorld(PVec3{3, 0.3f, -10}, PVec3{3, 0.3f, 10}, point, normal, info),
            1);
  EXPECT_NEAR(point.z, 1.0f, 1e-4f);
  RpWorld::Release(source.world);
  source.world = nullptr;
}

// ---------------------------------------------------------------------------------------
// Sphere contact

class SphereContactTest : public CollGroupTest {
 protected:
  SphereContactTest() {
    charRef = CharRef(PVec3{-10, -10, -10}, PVec3{20, 10, 20});
    group.AddCharRef(charRef);
  }
  PObject* AddFloor(const PMatrix& placement, float size = 4) {
    objects.push_back(std::make_unique<PObject>());
    FillMeshObject(*objects.back(), Floor(size), placement);
    fake.characters[charRef].objects.push_back(objects.back().get());
    return objects.back().get();
  }
  int Contact(const PVec3& centre, float radius) {
    return group.SphereContact(centre, radius, point, normal, touched, owners);
  }

  BoxCharRef* charRef;
  std::vector<std::unique_ptr<PObject>> objects;
  PVec3 point{};
  PVec3 normal{};
  PBaseArray<PObject> touched;
  PBaseArray<PObject> owners;
};

TEST_F(SphereContactTest, FaceAndEdgeContacts) {
  // The floor turned a quarter about y: it covers x 10..14, z -4..0.
  PObject* floor = AddFloor(Placement(PVec3{10, 0, 0}, kQuarter));
  ASSERT_EQ(Contact(PVec3{11, 0.5f, -1}, 1), 1);
  ExpectVec(point, PVec3{11, 0, -1});
  ExpectVec(normal, PVec3{0, 1, 0});
  ASSERT_EQ(touched.GetCount(), 1);
  EXPECT_EQ(touched[0], floor);
  EXPECT_EQ(owners[0], charRef);

  // Beyond the edge x = 10: the edge's nearest point.
  ASSERT_EQ(Contact(PVec3{9.5f, 0.5f, -1}, 1), 1);
  ExpectVec(point, PVec3{10, 0, -1});
  ExpectVec(normal, PVec3{0, 1, 0});
  EXPECT_EQ(Contact(PVec3{9.1f, 0.5f, -1}, 1), 0);

  // A triangle behind the centre never gives a contact.
  EXPECT_EQ(Contact(PVec3{11, -0.5f, -1}, 1), 0);
  EXPECT_EQ(touched.GetCount(), 0);
}

TEST_F(SphereContactTest, ARefusedContactLetsTheSearchGoOnAndTheWorldComesLast) {
  PObject* lower = AddFloor(Placement(PVec3{0, 0, 0}));
  PObject* upper = AddFloor(Placement(PVec3{0, 0.3f, 0}));
  source.world = ReadBackWorld({FloorSector(-5, 5, -5, 5, 0.6f)});
  ASSERT_EQ(Contact(PVec3{1, 0.8f, 1}, 1), 1);
  // The char ref's first floor wins over the nearer world floor.
  ExpectVec(point, PVec3{1, 0, 1});
  fake.refused.insert({charRef, lower});
  ASSERT_EQ(Contact(PVec3{1, 0.8f, 1}, 1), 1);
  ExpectVec(point, PVec3{1, 0.3f, 1});
  ASSERT_EQ(touched.GetCount(), 1);
  EXPECT_EQ(touched[0], upper);
  // Both refused: the world answers; nothing is listed.
  fake.refused.insert({charRef, upper});
  ASSERT_EQ(Contact(PVec3{1, 0.8f, 1}, 1), 1);
  ExpectVec(point, PVec3{1, 0.6f, 1});
  ExpectVec(normal, PVec3{0, 1, 0});
  EXPECT_EQ(touched.GetCount(), 0);
  RpWorld::Release(source.world);
  source.world = nullptr;
}

// The sphere's radius is taken into a scaled object's space: the edge test agrees with the
// distance in world units.
TEST_F(SphereContactTest, AScaledObjectKeepsTheWorldRadius) {
  AddFloor(Placement(PVec3{0, 0, 0}, 0.0f, 2.0f), 2);
  ASSERT_EQ(Contact(PVec3{-0.8f, 0.1f, 1}, 1), 1);
  ExpectVec(point, PVec3{0, 0, 1});
  EXPECT_EQ(Contact(PVec3{-1.5f, 0.3f, 1}, 1), 0);
  ASSERT_EQ(Contact(PVec3{3, 0.9f, 3}, 1), 1);
  ExpectVec(point, PVec3{3, 0, 3});
}

// The closest point of a triangle to p (by regions of the triangle).
PVec3 ClosestOnTriangle(const PVec3& p, const PVec3& a, const PVec3& b, const PVec3& c) {
  PVec3 ab, ac, ap;
  Vec3Sub(ab, b, a);
  Vec3Sub(ac, c, a);
  Vec3Sub(ap, p, a);
  const float d1 = Vec3Dot(ab, ap);
  const float d2 = Vec3Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) {
    return a;
  }
  PVec3 bp;
  Vec3Sub(bp, p, b);
  const float d3 = Vec3Dot(ab, bp);
  const float d4 = Vec3Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) {
    return b;
  }
  auto along = [](const PVec3& from, const PVec3& edge, float t) {
    PVec3 out;
    Vec3Scale(out, edge, t);
    Vec3Add(out, from, out);
    return out;
  };
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    return along(a, ab, d1 / (d1 - d3));
  }
  PVec3 cp;
  Vec3Sub(cp, p, c);
  const float d5 = Vec3Dot(ab, cp);
  const float d6 = Vec3Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) {
    return c;
  }
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    return along(a, ac, d2 / (d2 - d6));
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    PVec3 bc;
    Vec3Sub(bc, c, b);
    return along(b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  }
  const float denom = 1.0f / (va + vb + vc);
  PVec3 out = along(a, ab, vb * denom);
  return along(out, ac, vc * denom);
}

// With no char ref touched, the contact is the nearest point of the world's front-facing
// triangles within the radius: the same as a pass over every triangle of the city.
TEST_F(CollGroupTest, WorldSphereContactsAgreeWithABruteForcePass) {
  CityWorld city(4);
  source.world = city.world;
  std::mt19937 rng(5);
  int contacts = 0;
  for (int i = 0; i < 300; ++i) {
    const PVec3 centre{Uniform(rng, 0, 80), Uniform(rng, -0.5f, 12), Uniform(rng, 0, 80)};
    const float radius = Uniform(rng, 0.5f, 4);
    float best = PCollisionHit::kNoHit;
    PVec3 expected{};
    for (uint32_t t = 0; t < city.mesh.triangleCount; ++t) {
      PVec3 c[3];
      for (int k = 0; k < 3; ++k) {
        const float* v = &city.vertices[3 * city.indices[3 * t + k]];
        c[k] = PVec3{v[0], v[1], v[2]};
      }
      PVec3 e1, e2, n;
      Vec3Sub(e1, c[1], c[0]);
      Vec3Sub(e2, c[2], c[0]);
      Vec3Cross(n, e1, e2);
      Vec3Normalize(n, n);
      if (Vec3Dot(centre, n) - Vec3Dot(c[0], n) <= 0) {
        continue;
      }
      const PVec3 q = ClosestOnTriangle(centre, c[0], c[1], c[2]);
      PVec3 d;
      Vec3Sub(d, q, centre);
      const float distance = Vec3Length(d);
      if (distance <= radius && distance < best) {
        best = distance;
        expected = q;
      }
    }
    PVec3 point;
    PVec3 normal;
    PBaseArray<PObject> objects;
    PBaseArray<PObject> owners;
    const int found = group.SphereContact(centre, radius, point, normal, objects, owners);
    ASSERT_EQ(found == 1, best < PCollisionHit::kNoHit)
        << centre.x << "," << centre.y << "," << centre.z << " r " << radius;
    if (found == 1) {
      ++contacts;
      PVec3 d;
      Vec3Sub(d, point, centre);
      EXPECT_NEAR(Vec3Length(d), best, 1e-3f);
      EXPECT_NEAR(Vec3Length(normal), 1.0f, 1e-4f);
    }
  }
  EXPECT_GT(contacts, 50);
  source.world = nullptr;
}

// Random segments against the atomics of a character's objects, placed with turns and
// offsets: the same nearest fraction as a pass over every triangle in world space.
TEST_F(CollGroupTest, CharRefCastsAgreeWithABruteForcePass) {
  std::mt19937 rng(9);
  BoxCharRef* charRef = CharRef(PVec3{-50, -50, -50}, PVec3{50, 50, 50});
  PObject root;
  std::vector<float> worldVertices;
  std::vector<uint16_t> indices;
  for (int o = 0; o < 3; ++o) {
    MeshData data;
    for (int t = 0; t < 40; ++t) {
      const PVec3 base{Uniform(rng, -8, 8), Uniform(rng, -8, 8), Uniform(rng, -8, 8)};
      for (int k = 0; k < 3; ++k) {
        data.vertices.push_back(PVec3{base.x + Uniform(rng, -3, 3), base.y + Uniform(rng, -3, 3),
                                      base.z + Uniform(rng, -3, 3)});
      }
      data.triangles.push_back(Tri{uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2)});
    }
    auto* object = new PObject;
    const PMatrix placement =
        Placement(PVec3{Uniform(rng, -5, 5), 0, Uniform(rng, -5, 5)}, Uniform(rng, 0, 6));
    FillMeshObject(*object, data, placement, o != 1);
    root.AddChild(object);
    for (const PVec3& v : data.vertices) {
      PVec3 w;
      Vec3TransformPoint(w, v, placement);
      worldVertices.insert(worldVertices.end(), {w.x, w.y, w.z});
    }
  }
  for (size_t i = 0; i < worldVertices.size() / 3; ++i) {
    indices.push_back(uint16_t(i));
  }
  collide::MeshInterface mesh;
  mesh.triangleCount = uint32_t(indices.size() / 3);
  mesh.vertexCount = uint32_t(worldVertices.size() / 3);
  mesh.indices = indices.data();
  mesh.vertices = worldVertices.data();
  fake.characters[charRef] = {&root, {}};
  PBaseArray<PObject> list;
  list.Add(charRef);
  collide::CollisionFaces faces;
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    const PVec3 from{Uniform(rng, -25, 25), Uniform(rng, -25, 25), Uniform(rng, -25, 25)};
    // Ending among the triangles, so that most segments meet some.
    const PVec3 to{Uniform(rng, -12, 12), Uniform(rng, -12, 12), Uniform(rng, -12, 12)};
    PVec3 d;
    Vec3Sub(d, to, from);
    const float length = Vec3Length(d);
    Vec3Scale(d, d, 1.0f / length);
    collide::BruteRay(mesh, collide::Ray{{from.x, from.y, from.z}, {d.x, d.y, d.z}}, length, true,
                      true, faces);
    PCollisionRayInfo info;
    PCollisionHit hit;
    PVec3 point;
    PVec3 normal;
    const int got = GetCollisionMaster()->RayCastCharRefs(from, to, point, normal, info, hit, list);
    ASSERT_EQ(got == 1, !faces.empty()) << i;
    if (got == 1) {
      ++hits;
      EXPECT_NEAR(hit.t, faces.front().distance / length, 1e-4f) << i;
      EXPECT_NEAR(Vec3Length(normal), 1.0f, 1e-4f);
    }
  }
  EXPECT_GT(hits, 40);
}

// ---------------------------------------------------------------------------------------
// Collision meshes

TEST_F(CollGroupTest, CollisionMeshesAnswerOnlyCollisionQueries) {
  PObject owner;
  owner.CreateFrame();
  PCollisionMesh* mesh = PCollisionMesh::CreateNamed("hull");
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->IsOfType(PMesh::s_typeId));
  EXPECT_NE(mesh->AsMesh(), nullptr);
  RpGeometry* geometry = RpGeometry::Create(3, 1, kGeometryPositions);
  RpAtomic* atomic = RpAtomic::Create();
  RpAtomic::SetGeometry(atomic, geometry);
  RpGeometry::Release(geometry);
  RpAtomic::SetFlags(atomic, 0x6);
  mesh->SetAtomic(atomic);
  owner.SetShape(mesh);
  mesh->InitForObject(&owner);
  EXPECT_EQ(RpAtomic::GetFlags(atomic), RpAtomic::kFlagCollision);
  const uint32_t flags = mesh->GetRenderFlags();
  EXPECT_NE(flags & 0x2u, 0u);
  EXPECT_EQ(flags & (PShape::kRenderInMirror | PShape::kCastsShadows | PShape::kRenderInWorld), 0u);
  // The visibility never changes; preparing for collision leaves the flags.
  RpAtomic::SetFlags(atomic, 0);
  mesh->PrepareForCollision();
  EXPECT_EQ(RpAtomic::GetFlags(atomic), 0u);
  mesh->SetVisible(0);
  EXPECT_EQ(mesh->GetVisible(), 1);
  // The clone is a collision mesh of the same name.
  PNode* copy = mesh->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsOfType(PCollisionMesh::s_typeId));
  EXPECT_STREQ(copy->GetName(), "hull");
  delete copy;
  // Its attributes hide the mesh's; a collision group answers none either.
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(mesh), 0);
  PNode* made = factory.CreateNodeByTypeName("PCollGroup");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(factory.GetAttributeCount(made), 0);
  delete made;
}

}  // namespace
