#pragma once
#include "core/PVector.h"

class PNode;
class PxScene;
struct PxSceneQueryFilterData;

// A ray hit: the node of the hit shape's actor (its user data), the distance from the start,
// the impact point and the surface normal.
struct PPhysicsRayHitData {
  PNode* node = nullptr;
  float distance = 0.0f;
  PVec3 position{};
  PVec3 normal{};
};

// The physics scene of the main group's level: the level physics sets it when it makes its
// scene and clears it when it releases it; null while there is none.
PxScene* GetMainGroupPhysicsScene();
void SetMainGroupPhysicsScene(PxScene* scene);

// The closest hit along the segment from-to in the scene. Without filter data the default
// (all words 0, static and dynamic objects) is used; bit 5 of word 0 is always cleared. The
// direction is the unit vector of to - from ((1, 0, 0) for a length not above 1e-6), the
// distance |to - from|. No scene: no hit. hit is filled only on a hit.
bool RayCastSegment(PxScene* scene, const PVec3& from, const PVec3& to, PPhysicsRayHitData& hit,
                    const PxSceneQueryFilterData* filter);
// The same in the main group's level physics scene.
bool RayCastSegment(const PVec3& from, const PVec3& to, PPhysicsRayHitData& hit,
                    const PxSceneQueryFilterData* filter);
