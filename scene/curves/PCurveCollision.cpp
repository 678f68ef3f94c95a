/*
 * Walks the segments of one curve in world space and folds the nearest into a PCurveHit. The
 * caller passes the same hit from curve to curve, so its bestDistanceSquared is the bar the next
 * curve must beat.
 */
#include "scene/curves/PCurveCollision.h"

#include "scene/nodes/PObject.h"
#include "render/paths/PCurvePoints.h"
#include "scene/curves/PCurve.h"

void PCurveCollision::TestCurve(PObject* charRef, PObject* curveObject, PCurveHit& hit,
                                const PVec3& point, int filter) {
  if (curveObject == nullptr || curveObject->GetVisible() == 0) {
    return;
  }
  PShape* shape = curveObject->GetShape();
  if (shape == nullptr || !shape->IsOfType(PCurve::s_typeId)) {
    return;
  }
  PCurve& curve = static_cast<PCurve&>(*shape);
  const int flags = curve.GetCurveFlags();
  // Flags of 0 or below bypass the filter. Flags 4 with filter 3 share no bit and are rejected.
  if (flags >= 1 && (flags & filter) == 0) {
    return;
  }
  const PCurvePoints& geometry = curve.GetGeometry();
  const PMatrix matrix = curveObject->GetWorldMatrix();
  int best = -1;
  float bestFraction = 0.0f;
  const int n = geometry.GetCount();
  for (int i = 0; i + 1 < n; ++i) {
    PVec3 start, end;
    Vec3TransformPoint(start, geometry.GetPoint(i), matrix);
    Vec3TransformPoint(end, geometry.GetPoint(i + 1), matrix);
    float t = 0.0f;
    const float d = ClosestPointOnSegment(start, end, point, t);
    if (d < hit.bestDistanceSquared) {
      hit.segmentIndex = i;
      hit.bestDistanceSquared = d;
      hit.segmentStart = &geometry.GetPoint(i);
      hit.segmentEnd = &geometry.GetPoint(i + 1);
      hit.fraction = t;
      hit.worldMatrix = matrix;
      hit.transformed = 1;
      hit.hitObject = curveObject;
      hit.hitCharRef = charRef;
      best = i;
      bestFraction = t;
    }
  }
  // Updated only when this curve improved the hit. With c0 10, c1 14, fraction 0.5 and length 20
  // the ratio is 12 / 20 = 0.6.
  if (best >= 0) {
    const float c0 = geometry.GetCumulative(best);
    const float c1 = geometry.GetCumulative(best + 1);
    const float length = geometry.GetLength();
    hit.distanceRatio = length > 0.0f ? (c0 + (c1 - c0) * bestFraction) / length : 0.0f;
  }
}
