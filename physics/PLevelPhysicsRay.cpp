/*
 * Casts a segment through a physics scene as a unit direction plus a length and copies the closest
 * hit into the engine's own struct; the overload without a scene uses the stored main-group
 * pointer.
 */
#include "physics/PLevelPhysicsRay.h"

#include "platform/px/PxPhysics.h"

namespace {

PxScene* g_mainGroupScene = nullptr;

constexpr PxU32 kTriggerQueryBit = 1u << 5;
constexpr PxU32 kHitFlags =
    PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eNORMAL | PxSceneQueryFlag::eDISTANCE;

}  // namespace

PxScene* GetMainGroupPhysicsScene() { return g_mainGroupScene; }

void SetMainGroupPhysicsScene(PxScene* scene) { g_mainGroupScene = scene; }

bool RayCastSegment(PxScene* scene, const PVec3& from, const PVec3& to, PPhysicsRayHitData& hit,
                    const PxSceneQueryFilterData* filter) {
  if (scene == nullptr) {
    return false;
  }
  PxSceneQueryFilterData data = filter != nullptr ? *filter : PxSceneQueryFilterData();
  // Only the local copy loses bit 5, the caller's filter stays as it was: a word0 of 0x21 goes out
  // as 0x01.
  data.data.word0 &= ~kTriggerQueryBit;
  const PVec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  PVec3 unit{};
  Vec3Normalize(unit, d);
  PxRaycastHit found;
  // From (0,0,0) to (3,0,4) the direction is (0.6, 0, 0.8) and the length 5.
  if (!scene->raycastSingle(PxVec3(from.x, from.y, from.z), PxVec3(unit.x, unit.y, unit.z),
                            Vec3Length(d), kHitFlags, found, data)) {
    return false;
  }
  // userData is a void*, so the cast is right only if a PNode* was stored there.
  hit.node =
      found.shape != nullptr ? static_cast<PNode*>(found.shape->getActor().userData) : nullptr;
  hit.distance = found.distance;
  hit.position = {found.impact.x, found.impact.y, found.impact.z};
  hit.normal = {found.normal.x, found.normal.y, found.normal.z};
  return true;
}

bool RayCastSegment(const PVec3& from, const PVec3& to, PPhysicsRayHitData& hit,
                    const PxSceneQueryFilterData* filter) {
  return RayCastSegment(g_mainGroupScene, from, to, hit, filter);
}
