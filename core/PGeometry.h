#pragma once
#include "core/PVector.h"

// Geometric queries for cameras, input, physics and game code.

// The point of segment a-b nearest p; a for a zero-length segment.
PVec3& ClosestPointOnSegment(PVec3& out, const PVec3& a, const PVec3& b, const PVec3& p);
// The same point into point; delta = p - point; returns |delta|^2.
float ClosestPointOnSegmentEx(const PVec3& a, const PVec3& b, const PVec3& p, PVec3& point,
                              PVec3& delta);
// The same point; distance = its distance from a.
PVec3& ClosestPointOnSegmentDist(PVec3& out, float& distance, const PVec3& a, const PVec3& b,
                                 const PVec3& p);
float DistancePointSegment(const PVec3& a, const PVec3& b, const PVec3& p);
// Foot of p on the line through origin along direction; origin for a zero direction.
PVec2& ProjectPointOnLine2D(const PVec2& origin, const PVec2& direction, const PVec2& p,
                            PVec2& out);
// Intersection of the lines a1-a2 and b1-b2: 0 when parallel, or when a line flagged as a segment
// has the point strictly beyond both of its ends in x or in y; else 1 and out.
int IntersectLines2D(const PVec2& a1, const PVec2& a2, const PVec2& b1, const PVec2& b2,
                     bool segmentA, bool segmentB, PVec2& out);
// Crossing test against the three edges.
bool PointInTriangle2D(const PVec2 triangle[3], const PVec2& p);
// Where the line of segment[0]-segment[1] meets the plane; the segment's end when it is parallel
// to the plane or already on it.
PVec3& IntersectLinePlane(PVec3& out, const PVec3 segment[2], const PVec3& normal,
                          const PVec3& planePoint);
// 1 and out at the smallest root t (which may be negative: a sphere behind the origin); 0 when
// there is no root or t is 0.
int IntersectRaySphere(const PVec3& origin, const PVec3& direction, const PVec3& centre,
                       float radius, PVec3& out);
// When velocity.normal < 0.001, removes the velocity's component along the normal.
void ReflectOffSurface(PVec3& velocity, const PVec3& normal);
// Where the lines p0 + s d0 and p1 + u d1 meet (the point of the first line nearest the second
// when they are skew); the midpoint of p0 and p1 when the directions are parallel.
PVec3& MeetingPointOfLines(PVec3& out, const PVec3& p0, const PVec3& d0, const PVec3& p1,
                           const PVec3& d1);
// One damped spring step of position about anchor, the anchor moving toward anchorTarget.
// weight is clamped to at most 1; the anchor's motion is limited to maxSpeed when that is > 0.
// out = the new position.
PVec3& SpringStep(PVec3& out, PVec3& position, const PVec3& anchor, const PVec3& anchorTarget,
                  float weight, float stiffness, float rest, float damping, float maxSpeed);
// The same step without a speed limit (camera code).
inline PVec3& SpringStep(PVec3& out, PVec3& position, const PVec3& anchor,
                         const PVec3& anchorTarget, float weight, float stiffness, float rest,
                         float damping) {
  return SpringStep(out, position, anchor, anchorTarget, weight, stiffness, rest, damping, 0.0f);
}
