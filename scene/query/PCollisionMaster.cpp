#include "scene/query/PCollisionMaster.h"

#include "render/rw/RpQueryShape.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"

namespace {

// Keeps the strictly nearer hit and lets the query go on.
void* NearestHitCallback(RpQueryShape* shape, RpWorldSector* sector, const PVec3* normal, float t,
                         void* data) {
  PCollisionHit& hit = *static_cast<PCollisionHit*>(data);
  if (hit.t > t) {
    hit.t = t;
    hit.normal = *normal;
    hit.triangleIndex = RpWorld::GetQueryTriangle();
    hit.sector = sector;
  }
  return shape;
}

void WriteHit(const PVec3& from, const PVec3& to, const PCollisionHit& hit, PVec3& point,
              PVec3& normal) {
  PVec3 d;
  Vec3Sub(d, to, from);
  Vec3Scale(d, d, hit.t);
  Vec3Add(point, from, d);
  normal = hit.normal;
}

}  // namespace

PCollisionMaster* GetCollisionMaster() {
  static PCollisionMaster master;
  return &master;
}

int PCollisionMaster::RayCast(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                              PCollisionRayInfo& info) {
  info.Reset();
  PCollisionHit hit;
  return RayCastWorld(from, to, point, normal, info, hit);
}

int PCollisionMaster::HitsWorld(const PVec3& from, const PVec3& to) {
  PCollisionRayInfo info;
  PVec3 point;
  PVec3 normal;
  return RayCast(from, to, point, normal, info);
}

int PCollisionMaster::RayCastWorld(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                                   PCollisionRayInfo& info, PCollisionHit& hit) {
  return RayCastRpWorld(CollisionWorldSource().GetCollisionRpWorld(), from, to, point, normal, info,
                        hit);
}

int PCollisionMaster::RayCastRpWorld(RpWorld* world, const PVec3& from, const PVec3& to,
                                     PVec3& point, PVec3& normal, PCollisionRayInfo& info,
                                     PCollisionHit& hit) {
  // Only a hit of this query names a sector.
  RpWorldSector* before = hit.sector;
  hit.sector = nullptr;
  if (world != nullptr) {
    RpQueryShape segment = RpQueryShape::Line(from, to);
    RpWorld::ForAllSectorIntersections(world, &segment, NearestHitCallback, &hit);
  }
  if (hit.sector == nullptr) {
    hit.sector = before;
    info.m_hitValue = 0;
    return 0;
  }
  if (RpUserDataArray* values = RpWorldSector::GetUserDataArray(hit.sector, 0)) {
    if (hit.triangleIndex >= 0 && hit.triangleIndex < RpUserDataArray::GetCount(values)) {
      info.m_hitValue = RpUserDataArray::GetInt(values, hit.triangleIndex);
    }
  }
  info.m_triangleIndex = hit.triangleIndex;
  WriteHit(from, to, hit, point, normal);
  return 1;
}
