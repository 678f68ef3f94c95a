/*
 * Runs hand-worked cases through the geometry helpers: nearest points, intersections, reflection,
 * and a spring step. Many helpers both fill an output argument and return it, so a call can sit
 * directly inside the comparison; the intersection tests with a hit count compare the point only
 * after a hit. The degenerate rows fix what callers get for zero lengths, zero normals and
 * parallel lines, where a plain formula would divide by zero.
 */
#include "core/PGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MathExpect.h"

namespace {

TEST(PGeometry, ClosestPointOnSegment) {
  const PVec3 a{0, 0, 0}, b{4, 0, 0};
  const struct {
    PVec3 a, b, p, want;
  } cases[] = {
      {a, b, {-2, 1, 0}, a},                         // before a
      {a, b, {9, -1, 0}, b},                         // beyond b
      {a, b, {1, 3, 0}, {1, 0, 0}},                  // inside
      {a, b, {4, 2, 0}, b},                          // at b's end
      {{1, 1, 1}, {1, 1, 1}, {5, 5, 5}, {1, 1, 1}},  // zero length: its start
  };
  for (const auto& c : cases) {
    PVec3 out, point, delta;
    ExpectVec3Near(ClosestPointOnSegment(out, c.a, c.b, c.p), c.want);
    // The variants have to agree on one nearest point. For p = (1, 3, 0) that is (1, 0, 0): delta
    // runs from there to p as (0, 3, 0), the return value is the squared distance 9, and
    // DistancePointSegment gives 3.
    const float d2 = ClosestPointOnSegmentEx(c.a, c.b, c.p, point, delta);
    ExpectVec3Near(point, c.want);
    ExpectVec3Near(delta, PVec3{c.p.x - c.want.x, c.p.y - c.want.y, c.p.z - c.want.z});
    EXPECT_NEAR(d2, Vec3LengthSquared(delta), 1e-5f);
    EXPECT_NEAR(DistancePointSegment(c.a, c.b, c.p), std::sqrt(d2), 1e-5f);
    // This distance is measured from a to the nearest point, not from p, so the same case gives 1.
    // A start of -1 cannot pass for a result.
    float fromA = -1;
    ClosestPointOnSegmentDist(out, fromA, c.a, c.b, c.p);
    PVec3 rel;
    EXPECT_NEAR(fromA, Vec3Length(Vec3Sub(rel, c.want, c.a)), 1e-5f);
  }
}

TEST(PGeometry, ProjectPointOnLine2D) {
  PVec2 out;
  // The direction need not have unit length. The offset (4, 6) dotted with (2, 0) is 8; divided by
  // the squared length 4 it gives 2 steps of (2, 0) from (1, 1), which is (5, 1).
  ExpectVec2Near(ProjectPointOnLine2D(PVec2{1, 1}, PVec2{2, 0}, PVec2{5, 7}, out), PVec2{5, 1});
  ExpectVec2Near(ProjectPointOnLine2D(PVec2{0, 0}, PVec2{1, 1}, PVec2{2, 0}, out), PVec2{1, 1});
  // A zero direction leaves only the origin.
  ExpectVec2Near(ProjectPointOnLine2D(PVec2{3, 4}, PVec2{0, 0}, PVec2{5, 7}, out), PVec2{3, 4});
}

TEST(PGeometry, IntersectLines2D) {
  // Each flag limits the meeting point to that segment; without it the line runs on without end.
  // The lines x = y and x + y = 4 meet at (2, 2), which lies outside segment a but inside segment
  // b, so the same points give a hit or a miss depending on segA.
  const struct {
    PVec2 a1, a2, b1, b2;
    bool segA, segB;
    int hit;
    PVec2 at;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, 1, {1, 1}},
      {{0, 0}, {1, 1}, {0, 1}, {1, 2}, false, false, 0, {}},      // parallel
      {{0, 0}, {1, 1}, {0, 4}, {4, 0}, false, false, 1, {2, 2}},  // lines meet beyond a2
      {{0, 0}, {1, 1}, {0, 4}, {4, 0}, true, false, 0, {}},       // ... not on segment a
      {{0, 0}, {1, 1}, {0, 4}, {4, 0}, false, true, 1, {2, 2}},   // ... but on segment b
      {{0, 0}, {0, 4}, {-1, 1}, {-3, 1}, false, true, 0, {}},     // beyond both ends of b in x
      {{0, 0}, {4, 0}, {2, -1}, {2, 1}, true, true, 1, {2, 0}},
  };
  for (const auto& c : cases) {
    PVec2 out{-99, -99};
    EXPECT_EQ(IntersectLines2D(c.a1, c.a2, c.b1, c.b2, c.segA, c.segB, out), c.hit);
    if (c.hit) {
      ExpectVec2Near(out, c.at);
    }
  }
}

TEST(PGeometry, PointInTriangle2D) {
  // The slanted edge is x + y = 4: (0.1, 3.8) sums to 3.9 and is inside, (3, 3) sums to 6 and is
  // outside. No case lies exactly on an edge.
  const PVec2 tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  const struct {
    PVec2 p;
    bool inside;
  } cases[] = {{{1, 1}, true},       {{3, 3}, false}, {{-1, 1}, false},     {{1, -0.5f}, false},
               {{0.1f, 3.8f}, true}, {{2, 5}, false}, {{3.9f, 0.05f}, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(PointInTriangle2D(tri, c.p), c.inside) << c.p.x << " " << c.p.y;
  }
  // Winding does not matter.
  const PVec2 flipped[3] = {{0, 4}, {4, 0}, {0, 0}};
  EXPECT_TRUE(PointInTriangle2D(flipped, PVec2{1, 1}));
}

TEST(PGeometry, IntersectLinePlane) {
  const PVec3 up{0, 1, 0}, origin{0, 0, 0};
  PVec3 out;
  // The two points define an endless line, not a segment: this one drops from y = 5 to y = 4 and
  // still meets the plane at y = 0.
  const PVec3 falling[2] = {{1, 5, 1}, {1, 4, 1}};
  ExpectVec3Near(IntersectLinePlane(out, falling, up, origin), PVec3{1, 0, 1});
  const PVec3 slanted[2] = {{0, 2, 0}, {1, 1, 0}};
  ExpectVec3Near(IntersectLinePlane(out, slanted, up, origin), PVec3{2, 0, 0});
  // A parallel line has no meeting point, and the result is then its second point.
  const PVec3 parallel[2] = {{0, 3, 0}, {5, 3, 0}};
  ExpectVec3Near(IntersectLinePlane(out, parallel, up, origin), PVec3{5, 3, 0});
  const PVec3 onPlane[2] = {{0, 3, 0}, {2, 0, 0}};
  ExpectVec3Near(IntersectLinePlane(out, onPlane, up, origin), PVec3{2, 0, 0});
}

TEST(PGeometry, IntersectRaySphere) {
  const PVec3 centre{0, 0, 0};
  // The direction need not be normalized: from z = -5 with step 2 the roots are 2 and 3, and the
  // smaller one gives z = -1. From z = 5 the roots are -6 and -4, so a hit does not mean that the
  // sphere lies ahead. A smallest root of 0 counts as a miss.
  const struct {
    PVec3 origin, direction;
    int hit;
    PVec3 at;
  } cases[] = {
      {{0, 0, -5}, {0, 0, 2}, 1, {0, 0, -1}},  // front face
      {{0, 0, 5}, {0, 0, 1}, 1, {0, 0, -1}},   // sphere behind: the smallest, negative root
      {{1, 0, -5}, {0, 0, 1}, 1, {1, 0, 0}},   // tangent: one root
      {{3, 0, -5}, {0, 0, 1}, 0, {}},          // miss
      {{0, 0, -1}, {0, 0, 1}, 0, {}},          // smallest root exactly 0
  };
  for (const auto& c : cases) {
    PVec3 out{-9, -9, -9};
    EXPECT_EQ(IntersectRaySphere(c.origin, c.direction, centre, 1.0f, out), c.hit);
    if (c.hit) {
      ExpectVec3Near(out, c.at, 1e-4f);
    }
  }
}

TEST(PGeometry, ReflectOffSurface) {
  // Only the part of v that goes into the surface is removed, so v slides along it and does not
  // bounce. For (3, -4, 0) and normal (0, 2, 0) the dot product is -8; divided by the squared
  // length 4 it is -2, and taking away -2 times the normal leaves (3, 0, 0).
  const struct {
    PVec3 v, n, want;
  } cases[] = {
      {{1, -1, 0}, {0, 1, 0}, {1, 0, 0}},
      {{3, -4, 0}, {0, 2, 0}, {3, 0, 0}},  // a longer normal removes the same part
      {{1, 1, 0}, {0, 1, 0}, {1, 1, 0}},   // moving away: unchanged
      {{0, -2, 0}, {0, 1, 0}, {0, 0, 0}},
      {{1, -1, 0}, {0, 0, 0}, {1, -1, 0}},  // no normal: unchanged
      {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    PVec3 v = c.v;
    ReflectOffSurface(v, c.n);
    ExpectVec3Near(v, c.want, 1e-5f);
  }
}

TEST(PGeometry, MeetingPointOfLines) {
  // The directions give lines, not rays, and need no unit length. In the last row the first line
  // is followed 5/3 of its direction forward and the second 4 steps backward, to (1, 7, 3).
  // Parallel lines give the midpoint between the two start points.
  const struct {
    PVec3 p0, d0, p1, d1, want;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {-1, 1, 0}, {1, 1, 0}},
      {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}},    // meeting behind p1
      {{0, 0, 0}, {-2, -2, 0}, {2, 0, 0}, {-1, 1, 0}, {1, 1, 0}},  // and behind p0
      {{0, 0, 0}, {0, 0, 1}, {4, 0, 0}, {0, 0, 1}, {2, 0, 0}},     // parallel: the midpoint
      {{0, 0, 0}, {0, 0, 1}, {4, 0, 0}, {0, 0, -1}, {2, 0, 0}},    // opposite: the midpoint
      {{1, 2, 3}, {0, 3, 0}, {5, 7, 3}, {1, 0, 0}, {1, 7, 3}},
  };
  for (const auto& c : cases) {
    PVec3 out;
    ExpectVec3Near(MeetingPointOfLines(out, c.p0, c.d0, c.p1, c.d1), c.want, 1e-4f);
  }
}

TEST(PGeometry, SpringStep) {
  const PVec3 anchor{0, 0, 0};
  // In the first row the spring has length 2 and rest length 1, so stiffness 0.5 pulls it in by
  // 0.5 to 1.5; weight 0.5 halves that pull to 1.75. Damping carries over the anchor's motion
  // along the spring: 10 units move 2 to 12, and a maxSpeed of 1 cuts that to 3. A maxSpeed of 0
  // sets no limit.
  const struct {
    PVec3 position, anchorTarget;
    float weight, stiffness, rest, damping, maxSpeed;
    PVec3 want;
  } cases[] = {
      {{2, 0, 0}, anchor, 1, 0.5f, 1, 0, 0, {1.5f, 0, 0}},  // pulled toward the rest length
      {{2, 0, 0}, anchor, 3, 0.5f, 1, 0, 0, {1.5f, 0, 0}},  // weight clamped to 1
      {{2, 0, 0}, anchor, 0.5f, 0.5f, 1, 0, 0, {1.75f, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, 1, 0.5f, 1, 1, 0, {0, 0, 0}},  // on the anchor: unchanged
      {{2, 0, 0}, {10, 0, 0}, 1, 0, 0, 1, 0, {12, 0, 0}},   // the anchor's motion drags it
      {{2, 0, 0}, {10, 0, 0}, 1, 0, 0, 1, 1, {3, 0, 0}},    // ... limited to maxSpeed
      {{0, 3, 0}, {10, 0, 0}, 1, 0, 0, 1, 0, {0, 3, 0}},    // motion across the spring
  };
  for (const auto& c : cases) {
    // The step moves position in place and also stores the result in out, so both are compared.
    PVec3 position = c.position, out{-1, -1, -1};
    SpringStep(out, position, anchor, c.anchorTarget, c.weight, c.stiffness, c.rest, c.damping,
               c.maxSpeed);
    ExpectVec3Near(out, c.want);
    ExpectVec3Near(position, c.want);
  }
  // Each call changes its position, so the two calls need separate copies. Leaving out the last
  // argument must match passing 0 exactly, hence the zero tolerance.
  PVec3 a{2, 0, 0}, b{2, 0, 0}, outA, outB;
  SpringStep(outA, a, anchor, PVec3{10, 0, 0}, 1, 0.5f, 1, 0.1f);
  SpringStep(outB, b, anchor, PVec3{10, 0, 0}, 1, 0.5f, 1, 0.1f, 0.0f);
  ExpectVec3Near(outA, outB, 0.0f);
}

}  // namespace
