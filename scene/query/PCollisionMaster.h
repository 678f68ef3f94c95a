#pragma once
#include "scene/query/ICollisionWorldSource.h"
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PMatrix.h"
#include "core/PVector.h"
#include "scene/nodes/PBoundingBox.h"

class PCollGroup;
class PLevelOctreeSceneManager;
class PObject;
class RpWorld;
class RpWorldSector;

// The caller's result of a segment query.
class PCollisionRayInfo {
 public:
  virtual ~PCollisionRayInfo() = default;
  // Clears the hit object, the hit value and the triangle index.
  void Reset() {
    m_hitObject = nullptr;
    m_hitValue = 0;
    m_triangleIndex = 0;
  }

  // Every object whose hit improved the result; no query empties it.
  PBaseArray<PObject> m_hitObjects;
  PObject* m_hitObject = nullptr;
  // For a world hit: the hit sector's first user-data integer at the triangle; else 0.
  int32_t m_hitValue = 0;
  int32_t m_triangleIndex = 0;
  int m_nearestAcrossShapes = 1;
};

// The working record of one query or of a series: each query takes only hits nearer than t.
struct PCollisionHit {
  static constexpr float kNoHit = 3.4028235e38f;

  float t = kNoHit;
  PVec3 normal{};
  PVec3 localNormal{};
  RpWorldSector* sector = nullptr;
  int32_t triangleIndex = 0;
  PMatrix worldMatrix{};
};

// The scene's segment queries against the level's collision world. Stateless; the out point
// and normal are written only on a hit.
class PCollisionMaster {
 public:
  virtual ~PCollisionMaster() = default;

  // A fresh hit record and ray info against the collision world.
  int RayCast(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
              PCollisionRayInfo& info);
  int HitsWorld(const PVec3& from, const PVec3& to);
  // 1 when the collision world gives a hit nearer than hit.t.
  int RayCastWorld(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                   PCollisionRayInfo& info, PCollisionHit& hit);
  // The same against a given world (none: no hit).
  static int RayCastRpWorld(RpWorld* world, const PVec3& from, const PVec3& to, PVec3& point,
                            PVec3& normal, PCollisionRayInfo& info, PCollisionHit& hit);
  // 1 when an atomic of the visible objects below the characters' root objects of the
  // visible char refs is hit nearer than hit.t on entry (collision bits switched on for the
  // test and put back). Every improving object is appended to the ray info's hit objects;
  // with its nearest-across-shapes flag at 0 each shape is tested from a fresh t.
  int RayCastCharRefs(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                      PCollisionRayInfo& info, PCollisionHit& hit,
                      const PBaseArray<PObject>& charRefs);
  // The same over the characters' object lists for the char refs, only atomics whose
  // collision bit is set, and only hits the char ref accepts under the collision code; a
  // refused hit leaves the record as it was.
  int RayCastGroup(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                   PCollisionRayInfo& info, PCollisionHit& hit, const PBaseArray<PObject>& charRefs,
                   int collisionCode);
  // Refills the group's lists: with curves, the level's curve objects in its query box; then
  // every visible char ref of the octree entries in the box whose user flags meet the
  // group's mask, each once. Returns the group's list of all char refs.
  const PBaseArray<PObject>& CollectGroup(PCollGroup& group, int withCurves);
  const PBaseArray<PObject>& CollectGroupWithCurves(PCollGroup& group) {
    return CollectGroup(group, 1);
  }
};

PCollisionMaster* GetCollisionMaster();

// The box around two points: a, then b added; its sphere updated.
PBoundingBox BoxAroundPoints(const PVec3& a, const PVec3& b);
