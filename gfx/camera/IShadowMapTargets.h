#pragma once
#include "core/PInstalled.h"

class PDNode;
class PLight;
class PNode;

class PNullShadowMapTargets;

// What lights ask of the shadow-map render target, which lives beside them: the one target
// of the process (null when none), its creation under a group, and its light list. The
// default has no target.
class IShadowMapTargets {
 public:
  using Null = PNullShadowMapTargets;  // the default while no provider is installed
  virtual ~IShadowMapTargets() = default;
  virtual PNode* GetTarget() = 0;
  // A new target of that name, added as a child of the group; it becomes the one target.
  virtual PNode* CreateTarget(const char* name, PDNode* group) = 0;
  virtual bool FindLight(PNode* target, PLight* light) = 0;
  virtual void AddLight(PNode* target, PLight* light) = 0;
  // The first match leaves, the rest closing up.
  virtual void RemoveLight(PNode* target, PLight* light) = 0;
};
inline IShadowMapTargets& ShadowMapTargets() { return PInstalled<IShadowMapTargets>::Get(); }

// The default IShadowMapTargets, in place while no provider is installed.
class PNullShadowMapTargets : public IShadowMapTargets {
 public:
  PNode* GetTarget() override { return nullptr; }
  PNode* CreateTarget(const char* name, PDNode* group) override { return nullptr; }
  bool FindLight(PNode* target, PLight* light) override { return false; }
  void AddLight(PNode* target, PLight* light) override {}
  void RemoveLight(PNode* target, PLight* light) override {}
};
