#pragma once
#include <cstdint>

#include "core/PVector.h"
#include "render/rw/RwCore.h"

class RpAtomic;
class RpWorldSector;

// The shape of a geometric query of the Rw layer: six floats and a type. Other type values are
// ignored by every query.
struct RpQueryShape {
  enum Type : int32_t { kLine = 1, kSphere = 3, kBox = 4 };

  // line: start, end; sphere: centre, radius; box: upper corner, lower corner.
  float body[6];
  int32_t type;

  static RpQueryShape Line(const PVec3& start, const PVec3& end) {
    return RpQueryShape{{start.x, start.y, start.z, end.x, end.y, end.z}, kLine};
  }
  static RpQueryShape Sphere(const PVec3& centre, float radius) {
    return RpQueryShape{{centre.x, centre.y, centre.z, radius, 0.0f, 0.0f}, kSphere};
  }
  static RpQueryShape Box(const RwBBox& box) {
    return RpQueryShape{
        {box.upper.x, box.upper.y, box.upper.z, box.lower.x, box.lower.y, box.lower.z}, kBox};
  }

  PVec3 Start() const { return PVec3{body[0], body[1], body[2]}; }
  PVec3 End() const { return PVec3{body[3], body[4], body[5]}; }
  PVec3 Centre() const { return Start(); }
  float Radius() const { return body[3]; }
  RwBBox BoxValue() const {
    return RwBBox{PVec3{body[0], body[1], body[2]}, PVec3{body[3], body[4], body[5]}};
  }
};

// A hit of a world query: the sector, the triangle's unit normal and the value (the fraction
// of a line, the signed distance of a sphere's centre, 0 for a box). Null stops the query.
using RpSectorIntersectionCallback = void* (*)(RpQueryShape* shape, RpWorldSector* sector,
                                               const PVec3* normal, float value, void* data);
// A hit of an atomic query, in the atomic's space. Null stops the query.
using RpAtomicIntersectionCallback = void* (*)(RpQueryShape* shape, const PVec3* normal,
                                               float value, void* data);
// An atomic near a box: (shape, no sector, the atomic, -1, data). Null stops the walk.
using RpAtomicInBoxCallback = void* (*)(RpQueryShape* shape, RpWorldSector* sector,
                                        RpAtomic* atomic, float value, void* data);
