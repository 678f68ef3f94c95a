/*
 * Checks how a box grows from points, other boxes and a stream, and when it counts as empty. The
 * corners and the sphere are separate state: adding a point moves the corners only, and
 * UpdateSphere has to follow before the box counts as filled.
 */
#include "scene/nodes/PBoundingBox.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/LogCapture.h"
#include "render/stream/PStream.h"

namespace {

void ExpectVec(const PVec3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// The order matters: SetPoint starts the box at one corner, AddPoint stretches it to the other,
// and without the final UpdateSphere the radius stays 0 and Merge skips the box.
PBoundingBox Box(PVec3 min, PVec3 max) {
  PBoundingBox box;
  box.SetPoint(min);
  box.AddPoint(max);
  box.UpdateSphere();
  return box;
}

TEST(PBoundingBoxTest, MergeSkipsABoxWithoutSphere) {
  PBoundingBox box = Box({0, 0, 0}, {1, 1, 1});
  PBoundingBox noSphere;
  noSphere.SetPoint({5, 5, 5});
  noSphere.AddPoint({6, 6, 6});  // corners set, radius still 0
  box.Merge(noSphere);
  ExpectVec(box.GetMax(), 1, 1, 1);

  // An empty target takes the merged box's corners as they are, with no origin mixed in.
  PBoundingBox empty;
  empty.Merge(Box({2, 2, 2}, {3, 3, 3}));
  EXPECT_FALSE(empty.IsEmpty());
  ExpectVec(empty.GetMin(), 2, 2, 2);
}

TEST(PBoundingBoxTest, AddPointOnAClearedBoxKeepsTheOrigin) {
  PBoundingBox box;
  box.Clear();
  // AddPoint only widens, so the origin left by Clear stays as a corner; SetPoint is the call that
  // starts a box at a point.
  box.AddPoint({1, 2, 3});
  ExpectVec(box.GetMin(), 0, 0, 0);
  ExpectVec(box.GetMax(), 1, 2, 3);
  EXPECT_TRUE(box.IsEmpty());
}

TEST(PBoundingBoxTest, OverlapTests) {
  const PBoundingBox a = Box({0, 0, 0}, {1, 1, 1});
  const PBoundingBox touching = Box({1, 0, 0}, {2, 1, 1});
  const PBoundingBox apart = Box({1.5f, 0, 0}, {2, 1, 1});
  // Bounds are inclusive: faces meeting at x = 1 overlap, and a gap of 0.5 does not.
  EXPECT_TRUE(a.Intersects(touching));
  EXPECT_FALSE(a.Intersects(apart));
  EXPECT_TRUE(a.IsInside(a));
  EXPECT_FALSE(Box({0, 0, 0}, {2, 1, 1}).IsInside(a));
  EXPECT_TRUE(a.Contains({1, 1, 1}));
  EXPECT_FALSE(a.Contains({1, 2, 1}));
  // Each of these leaves one axis out: the point's y of 2 does not matter for XZ, nor its z of 2
  // for XY.
  EXPECT_TRUE(a.ContainsXZ({1, 2, 1}));
  EXPECT_TRUE(a.ContainsXY({1, 1, 2}));
  EXPECT_FALSE(a.ContainsXZ({2, 0, 0}));
}

TEST(PBoundingBoxTest, StreamReadOrdersTheCorners) {
  PStream out;
  out.OpenWriteMemory();
  out.WriteVec3({1, 1, 1});
  // The larger corner comes first, so the read has to sort them, and it also has to set the sphere
  // itself.
  out.WriteVec3({0, 0, 0});
  PStream in;
  in.OpenReadMemory(out.GetMemory().data, out.GetMemory().size);
  PBoundingBox box;
  box.ReadFromStream(&in);
  ExpectVec(box.GetMin(), 0, 0, 0);
  ExpectVec(box.GetMax(), 1, 1, 1);
  ExpectVec(box.GetCentre(), 0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(box.IsEmpty());
  in.Close();
  out.Close();
}

// A corner that is not finite leaves the box as it was, with a logged error.
TEST(PBoundingBoxTest, StreamReadRefusesCornersThatAreNotFinite) {
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    PStream out;
    out.OpenWriteMemory();
    out.WriteVec3({1, 1, 1});
    out.WriteVec3({0, bad, 0});
    PStream in;
    in.OpenReadMemory(out.GetMemory().data, out.GetMemory().size);
    PBoundingBox box = Box({-2, -2, -2}, {2, 2, 2});
    LogCapture log;
    box.ReadFromStream(&in);
    ExpectVec(box.GetMin(), -2, -2, -2);
    ExpectVec(box.GetMax(), 2, 2, 2);
    // The bytes were all there; only their values were refused.
    EXPECT_FALSE(in.HasError());
    EXPECT_TRUE(log.Contains("'bounding box' is not a finite number")) << log.Text();
    in.Close();
    out.Close();
  }
}

TEST(PBoundingBoxTest, MergeTransformedTakesAllEightCorners) {
  PMatrix m;
  MatrixRotationY(m, 3.14159265f / 4.0f);
  m.GetPos() = PVec3{10, 0, 0};
  PBoundingBox box;
  box.MergeTransformed(m, Box({-1, -1, -1}, {1, 1, 1}));
  // A turn of 45 degrees puts corners at 1.414 on both the x and z axes. Transforming just the
  // minimum and maximum corners would reach only one of those axes, so one of the next two checks
  // would fail.
  const float r = 1.41421356f;
  EXPECT_NEAR(box.GetMin().x, 10 - r, 1e-5f);
  EXPECT_NEAR(box.GetMax().z, r, 1e-5f);
  EXPECT_NEAR(box.GetCentre().x, 10, 1e-5f);
  EXPECT_GT(box.GetRadius(), 0.0f);
}

}  // namespace
