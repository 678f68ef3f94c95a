#pragma once
#include "core/PInstalled.h"
#include "core/PQuat.h"
#include "core/PVector.h"

class PDNode;
class POCharRef;
class PSharedCharacterServer;

class PNullPxHitEffects;

// How the physics plays a surface pair's hit effect: the effect server (a node the material
// hit found in the level) plays one of its effects at a world pose. The effects subsystem
// installs its player (InstallPxHitEffects(&impl); nullptr restores the default); the default
// plays nothing. Main thread only.
class IPxHitEffects {
 public:
  using Null = PNullPxHitEffects;  // the default while no provider is installed
  virtual ~IPxHitEffects() = default;
  virtual void PlayEffectAtPose(PDNode* server, const PVec3& position, const PQuat& rotation) = 0;
  // The same for a script: the char ref of the effect started, null when the server is no
  // special-effect server or none was free.
  virtual POCharRef* PlayEffectAtPoseForRef(PSharedCharacterServer* server, const PVec3& position,
                                            const PQuat& rotation) = 0;
};
inline IPxHitEffects& PxHitEffects() { return PInstalled<IPxHitEffects>::Get(); }
inline void InstallPxHitEffects(IPxHitEffects* effects) {
  PInstalled<IPxHitEffects>::Install(effects);
}

// The default IPxHitEffects, in place while no provider is installed.
class PNullPxHitEffects : public IPxHitEffects {
 public:
  void PlayEffectAtPose(PDNode* server, const PVec3& position, const PQuat& rotation) override {}
  POCharRef* PlayEffectAtPoseForRef(PSharedCharacterServer* server, const PVec3& position,
                                    const PQuat& rotation) override {
    return nullptr;
  }
};
