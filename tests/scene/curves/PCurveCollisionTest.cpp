/*
 * Checks how TestCurve finds the place on a curve nearest to a world point and writes it into a
 * PCurveHit. The record carries over from call to call: it starts with distances of 999999, and a
 * nearer curve replaces what it holds. A curve kept out by its flags, a hidden object or a missing
 * shape leaves it untouched.
 */
#include "scene/curves/PCurveCollision.h"

#include <gtest/gtest.h>

#include "CurveTestScene.h"

namespace {

using PCurveCollisionTest = CurveSceneTest;

TEST_F(PCurveCollisionTest, NearestSegmentInWorldSpace) {
  TestLayer layer;
  PObject* object = MakeObject(&layer, "lane", PVec3{0, 0, 5});
  PCurve* curve = HangCurve(object, {PVec3{0, 0, 0}, PVec3{10, 0, 0}, PVec3{10, 0, 10}});
  PCurveCollision collision;
  PCurveHit hit;
  PObject* charRef = MakeObject(&layer, "car", PVec3{0, 0, 0});
  // The object sits at z 5, so the point is (12, 0, 4) to the curve. That is 2 beside the second
  // segment, 4 when squared, and 4 of 10 along it. The ratio adds the first segment: 14 of 20.
  collision.TestCurve(charRef, object, hit, PVec3{12, 0, 9}, 1);  // near the second segment
  EXPECT_EQ(hit.transformed, 1);
  EXPECT_EQ(hit.segmentIndex, 1);
  EXPECT_FLOAT_EQ(hit.bestDistanceSquared, 4.0f);
  EXPECT_FLOAT_EQ(hit.fraction, 0.4f);
  EXPECT_FLOAT_EQ(hit.distanceRatio, (10.0f + 4.0f) / 20.0f);
  EXPECT_EQ(hit.segmentStart, &(*curve->GetPoints())[1]);
  EXPECT_EQ(hit.segmentEnd, &(*curve->GetPoints())[2]);
  EXPECT_EQ(hit.hitObject, object);
  EXPECT_EQ(hit.hitCharRef, charRef);
  EXPECT_FLOAT_EQ(hit.worldMatrix.m[14], 5.0f);
  PVec3 p;
  curve->GetWorldPointAtDistance(p, hit.distanceRatio * curve->GetLength());
  ExpectVec(p, 10, 0, 9);
}

TEST_F(PCurveCollisionTest, FiltersAndTwoCurvesWithOneRecord) {
  TestLayer layer;
  PObject* nearObject = MakeObject(&layer, "near", PVec3{0, 0, 0});
  PObject* farObject = MakeObject(&layer, "far", PVec3{0, 0, 0});
  PCurve* nearCurve = HangCurve(nearObject, {PVec3{0, 1, 0}, PVec3{10, 1, 0}});
  HangCurve(farObject, {PVec3{0, 0, 0}, PVec3{0, 0, 30}, PVec3{0, 5, 30}});
  PCurveCollision collision;
  const PVec3 point{4, 0, 0};

  struct Case {
    int flags;
    bool visible;
    bool tested;
  };
  // The value 2 as a whole keeps a curve out, not its bit: 3 has that bit set and is still tested.
  const Case cases[] = {
      {2, true, false}, {1, false, false}, {0, true, true}, {-3, true, true}, {3, true, true}};
  for (const Case& k : cases) {
    nearCurve->SetCurveFlags(k.flags);
    nearObject->SetVisible(k.visible ? 1 : 0);
    PCurveHit hit;
    collision.TestCurve(nullptr, nearObject, hit, point, 1);
    EXPECT_EQ(hit.transformed, k.tested ? 1 : 0) << k.flags;
    if (!k.tested) {
      EXPECT_EQ(hit.bestDistanceSquared, 999999.0f);
      EXPECT_EQ(hit.fraction, 999999.0f);
    }
  }
  nearCurve->SetCurveFlags(1);
  nearObject->SetVisible(1);

  // Whichever order, the record keeps the nearer curve and its ratio.
  for (bool nearFirst : {true, false}) {
    PCurveHit hit;
    PObject* order[2] = {nearFirst ? nearObject : farObject, nearFirst ? farObject : nearObject};
    // The near curve is 1 away, the far one 4, or 16 squared. With the near one first, the second
    // call must leave the ratio alone too.
    for (PObject* o : order) {
      collision.TestCurve(nullptr, o, hit, point, 1);
    }
    EXPECT_EQ(hit.hitObject, nearObject);
    EXPECT_FLOAT_EQ(hit.bestDistanceSquared, 1.0f);
    EXPECT_FLOAT_EQ(hit.distanceRatio, 0.4f);
  }

  PObject* bare = MakeObject(&layer, "bare", PVec3{0, 0, 0});  // no shape
  PCurveHit hit;
  collision.TestCurve(nullptr, bare, hit, point, 1);
  EXPECT_EQ(hit.transformed, 0);
}

}  // namespace
