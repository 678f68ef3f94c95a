#pragma once
#include "core/PInstalled.h"
#include "core/PQuat.h"
#include "core/PVector.h"

class PDNode;

// How the physics plays a surface pair's hit effect: the effect server (a node the material
// hit found in the level) plays one of its effects at a world pose. The effects subsystem
// installs its player (InstallPxHitEffects(&impl); nullptr restores the default); the default
// plays nothing. Main thread only.
class IPxHitEffects {
 public:
  virtual ~IPxHitEffects() = default;
  virtual void PlayEffectAtPose(PDNode* server, const PVec3& position, const PQuat& rotation) {}
};
inline IPxHitEffects& PxHitEffects() { return PInstalled<IPxHitEffects>::Get(); }
inline void InstallPxHitEffects(IPxHitEffects* effects) {
  PInstalled<IPxHitEffects>::Install(effects);
}
