#pragma once
#include "core/PMatrix.h"
#include "core/PVector.h"

class PObject;

// The best answer of curve tests so far, carried by the caller across the curves it tests.
struct PCurveHit {
  // Where the best segment starts and ends, in the curve's own point array (object space).
  const PVec3* segmentStart = nullptr;
  const PVec3* segmentEnd = nullptr;
  // Distance along the curve of the nearest point, divided by the curve's length.
  float distanceRatio = 0.0f;
  float bestDistanceSquared = 999999.0f;
  // Position of the nearest point on the best segment, 0 at its start, 1 at its end.
  float fraction = 999999.0f;
  int segmentIndex = 0;
  // The owning object's world matrix at the best hit (the segment points need it).
  PMatrix worldMatrix{};
  // 1 once a hit was recorded.
  int transformed = 0;
  // The hit curve object and the char ref that was passed with it.
  PObject* hitObject = nullptr;
  PObject* hitCharRef = nullptr;
};

// Where a point lies relative to one curve object at a time, in world space: the nearest
// segment, the nearest point on it, its squared distance and how far along the curve it is.
// Stateless; callers make one around a query. Main thread only.
class PCurveCollision {
 public:
  PCurveCollision() = default;
  virtual ~PCurveCollision() = default;

  // Improves the hit when a segment of the object's curve is nearer to the point than the
  // hit's best. Nothing for a hidden object, one without a curve shape, or curve flags of 1
  // or more that share no bit with the filter.
  void TestCurve(PObject* charRef, PObject* curveObject, PCurveHit& hit, const PVec3& point,
                 int filter);
};
