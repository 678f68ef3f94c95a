/*
 * Stateless helpers for closest points, intersections and simple motion steps, built on the vector
 * functions of PMath. The other segment queries all go through ClosestPointOnSegment. Results are
 * written to reference parameters, and degenerate input such as parallel lines or a zero-length
 * segment is caught by a test before the division it would spoil.
 */
#include "core/PGeometry.h"

#include <cmath>

#include "core/PMath.h"

PVec3& ClosestPointOnSegment(PVec3& out, const PVec3& a, const PVec3& b, const PVec3& p) {
  PVec3 ab, ap;
  Vec3Sub(ab, b, a);
  Vec3Sub(ap, p, a);
  const float t = Vec3Dot(ap, ab);
  const float len2 = Vec3LengthSquared(ab);
  // t is the projection of p still multiplied by len2, so both ends are decided without dividing,
  // and a zero-length segment has t = 0 and takes a. For a = (0,0,0), b = (4,0,0), p = (1,3,0): t
  // = 4, len2 = 16, f = 0.25 and the point is (1,0,0).
  if (t <= 0.0f) {
    out = a;
  } else if (t >= len2) {
    out = b;
  } else {
    const float f = t / len2;
    out = PVec3{a.x + ab.x * f, a.y + ab.y * f, a.z + ab.z * f};
  }
  return out;
}

float ClosestPointOnSegmentEx(const PVec3& a, const PVec3& b, const PVec3& p, PVec3& point,
                              PVec3& delta) {
  ClosestPointOnSegment(point, a, b, p);
  Vec3Sub(delta, p, point);
  return Vec3LengthSquared(delta);
}

PVec3& ClosestPointOnSegmentDist(PVec3& out, float& distance, const PVec3& a, const PVec3& b,
                                 const PVec3& p) {
  ClosestPointOnSegment(out, a, b, p);
  // a is read after out was written, so out must not be the same object as a.
  distance = Vec3Distance(a, out);
  return out;
}

float DistancePointSegment(const PVec3& a, const PVec3& b, const PVec3& p) {
  PVec3 c;
  return Vec3Distance(ClosestPointOnSegment(c, a, b, p), p);
}

PVec2& ProjectPointOnLine2D(const PVec2& origin, const PVec2& direction, const PVec2& p,
                            PVec2& out) {
  const float len2 = Vec2Dot(direction, direction);
  if (len2 == 0.0f) {
    out = origin;  // the line is only its origin
    return out;
  }
  const PVec2 rel{p.x - origin.x, p.y - origin.y};
  const float f = Vec2Dot(direction, rel) / len2;
  out = PVec2{origin.x + direction.x * f, origin.y + direction.y * f};
  return out;
}

// True when v lies strictly beyond both ends e1, e2 on the same side.
static bool BeyondBothEnds(float v, float e1, float e2) {
  return (v < e1 && v < e2) || (v > e1 && v > e2);
}

int IntersectLines2D(const PVec2& a1, const PVec2& a2, const PVec2& b1, const PVec2& b2,
                     bool segmentA, bool segmentB, PVec2& out) {
  // The cross product of the two directions: 0 when they are parallel, and also when either line
  // has two equal points.
  const float den = (b1.y - b2.y) * (a1.x - a2.x) - (a1.y - a2.y) * (b1.x - b2.x);
  if (den == 0.0f) {
    return 0;
  }
  const float ca = a1.x * a2.y - a2.x * a1.y;
  const float cb = b2.y * b1.x - b1.y * b2.x;
  // Each line enters through its direction and the cross product of its two points. For
  // (0,0)-(2,2) and (0,2)-(2,0): den = -8, ca = 0, cb = -4, which gives the point (1,1).
  const float x = ((b1.x - b2.x) * ca - (a1.x - a2.x) * cb) / den;
  const float y = ((b1.y - b2.y) * ca - (a1.y - a2.y) * cb) / den;
  // The point is already on the line, so comparing coordinates with the ends is enough. A point
  // exactly at an end counts as a hit.
  if (segmentA && (BeyondBothEnds(x, a1.x, a2.x) || BeyondBothEnds(y, a1.y, a2.y))) {
    return 0;
  }
  if (segmentB && (BeyondBothEnds(x, b1.x, b2.x) || BeyondBothEnds(y, b1.y, b2.y))) {
    return 0;
  }
  out = PVec2{x, y};
  return 1;
}

bool PointInTriangle2D(const PVec2 triangle[3], const PVec2& p) {
  bool inside = false;
  // j trails i by one corner, so the edges visited are 0-2, 1-0 and 2-1.
  for (int i = 0, j = 2; i < 3; j = i++) {
    const PVec2& e0 = triangle[i];
    const PVec2& e1 = triangle[j];
    const float lo = e0.y < e1.y ? e0.y : e1.y;
    const float hi = e0.y < e1.y ? e1.y : e0.y;
    // The range includes its lower end but not its upper, so a corner where one edge ends and the
    // next continues upward is counted once. A horizontal edge has lo equal to hi and is skipped,
    // which keeps the division below from dividing by zero.
    if (!(lo <= p.y && p.y < hi)) {
      continue;
    }
    const float x = e0.x + (p.y - e0.y) * (e1.x - e0.x) / (e1.y - e0.y);
    // Counts the edges crossed to the right of p; an odd number means inside.
    if (p.x < x) {
      inside = !inside;
    }
  }
  return inside;
}

PVec3& IntersectLinePlane(PVec3& out, const PVec3 segment[2], const PVec3& normal,
                          const PVec3& planePoint) {
  const PVec3& end = segment[1];
  PVec3 d, toPlane;
  Vec3Sub(d, end, segment[0]);
  Vec3Normalize(d, d);
  const float nd = Vec3Dot(normal, d);
  const float k = Vec3Dot(normal, Vec3Sub(toPlane, planePoint, end));
  if (nd != 0.0f && k != 0.0f) {
    // Steps from the segment's end along the unit direction; the normal's length cancels because
    // it is in both k and nd. For (0,0,5)-(0,0,1) and the plane z = 0 with normal (0,0,1): nd =
    // -1, k = -1, f = 1, giving (0,0,0). The result may lie outside the segment.
    const float f = k / nd;
    out = PVec3{end.x + d.x * f, end.y + d.y * f, end.z + d.z * f};
  } else {
    out = end;
  }
  return out;
}

int IntersectRaySphere(const PVec3& origin, const PVec3& direction, const PVec3& centre,
                       float radius, PVec3& out) {
  PVec3 d, w;
  Vec3Normalize(d, direction);
  Vec3Sub(w, origin, centre);
  // Coefficients of t^2 + 2(w.d)t + |w|^2 - r^2, constant term first; the leading 1 relies on d
  // having unit length. From (0,0,-5) along +z at a sphere of radius 2 around zero they are 21,
  // -10, 1, with roots 3 and 7, so the hit is (0,0,-2).
  const double c[3] = {
      static_cast<double>(Vec3LengthSquared(w)) - static_cast<double>(radius) * radius,
      2.0 * static_cast<double>(Vec3Dot(w, d)), 1.0};
  double roots[2];
  const int n = SolveQuadratic(c, roots);
  if (n == 0) {
    return 0;
  }
  const double t = MinOfDoubles(roots, n);
  if (t == 0.0) {
    return 0;
  }
  const float f = static_cast<float>(t);
  out = PVec3{origin.x + d.x * f, origin.y + d.y * f, origin.z + d.z * f};
  return 1;
}

void ReflectOffSurface(PVec3& velocity, const PVec3& normal) {
  // Written as a negation so that a NaN product also returns and leaves the velocity alone.
  if (!(Vec3Dot(velocity, normal) < 0.001f)) {
    return;
  }
  const float len = Vec3Length(normal);
  if (len == 0.0f) {
    return;  // no surface direction to remove
  }
  const PVec3 inward{-normal.x / len, -normal.y / len, -normal.z / len};
  // The length of the velocity's part along inward. Velocity (3,-4,0) with normal (0,2,0) gives
  // along = 4 and becomes (3,0,0): the sliding part stays and nothing bounces back.
  const float along = std::cos(AngleBetween(inward, velocity)) * Vec3Length(velocity);
  velocity = PVec3{velocity.x - inward.x * along, velocity.y - inward.y * along,
                   velocity.z - inward.z * along};
}

PVec3& MeetingPointOfLines(PVec3& out, const PVec3& p0, const PVec3& d0In, const PVec3& p1,
                           const PVec3& d1In) {
  PVec3 d0, d1, diff;
  Vec3Normalize(d0, d0In);
  Vec3Normalize(d1, d1In);
  const PVec3 mid{(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f};
  // For unit vectors this length is about the angle in radians, so lines within roughly 0.6
  // degrees count as parallel; their meeting point would be very far off.
  if (Vec3Length(Vec3Sub(diff, d0, d1)) < 0.01f) {
    out = mid;
    return out;
  }
  // Law of sines in the triangle p0, p1, X: |p0 X| = |p1 - p0| sin(angle at p1) / sin(angle at X),
  // both sines as cross-product lengths; the sign says on which side of p0 X lies.
  PVec3 e, ed1, d0d1;
  Vec3Sub(e, p1, p0);
  Vec3Cross(ed1, e, d1);
  Vec3Cross(d0d1, d0, d1);
  const float sin2 = Vec3LengthSquared(d0d1);
  if (sin2 < 1e-12f) {
    out = mid;  // opposite directions: the lines never meet
    return out;
  }
  // With p0 = (0,0,0), d0 = (1,0,0), p1 = (3,4,0), d1 = (0,1,0): ed1 = (0,0,3), d0d1 = (0,0,1), s
  // = 3 and the point is (3,0,0).
  const float s = Vec3Dot(ed1, d0d1) / sin2;
  out = PVec3{p0.x + d0.x * s, p0.y + d0.y * s, p0.z + d0.z * s};
  return out;
}

PVec3& SpringStep(PVec3& out, PVec3& position, const PVec3& anchor, const PVec3& anchorTarget,
                  float weight, float stiffness, float rest, float damping, float maxSpeed) {
  if (weight > 1.0f) {
    weight = 1.0f;
  }
  PVec3 delta, v;
  Vec3Sub(delta, position, anchor);
  const float dist = Vec3Length(delta);
  // v is the anchor's movement in this step. The anchor itself is not changed here.
  Vec3Scale(v, Vec3Sub(v, anchorTarget, anchor), weight);
  if (maxSpeed > 0.0f) {
    const float speed = Vec3Length(v);
    if (speed > maxSpeed) {
      Vec3Scale(v, v, maxSpeed / speed);
    }
  }
  // With position exactly on the anchor there is no direction to push in, so it stays put and the
  // division by zero is avoided.
  if (dist != 0.0f) {
    // A positive k pushes away from the anchor, a negative one pulls toward it. With a still
    // anchor, dist 3, rest 2, stiffness 0.5 and weight 1, k = -0.5 and the distance becomes 2.5.
    const float k = (Vec3Dot(v, delta) / dist) * damping + (rest - dist) * stiffness;
    const float f = k * weight;
    position = PVec3{position.x + delta.x / dist * f, position.y + delta.y / dist * f,
                     position.z + delta.z / dist * f};
  }
  out = position;
  return out;
}
