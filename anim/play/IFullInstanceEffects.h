#pragma once
#include "core/PInstalled.h"

class PBehaviour;
class PNode;
class PObject;

class PNullFullInstanceEffects;

// What full-instance crash animations ask of the special-effect triggers that start their
// effects. The effects subsystem installs its answers; the default knows no trigger, so no
// effect starts. Main thread only.
class IFullInstanceEffects {
 public:
  using Null = PNullFullInstanceEffects;  // the default while no provider is installed
  virtual ~IFullInstanceEffects() = default;
  // The behaviour when it is a special-effect trigger, else null.
  virtual PBehaviour* AsEffectTrigger(PBehaviour* behaviour) = 0;
  // The trigger's source object becomes the char ref, then the trigger is set to first and
  // then to second.
  virtual void PulseTrigger(PBehaviour* trigger, PObject* charRef, int first, int second) = 0;
  // The square of the trigger's camera range.
  virtual float GetSquaredRange(PBehaviour* trigger) = 0;
  // Every effect instance of the trigger that plays for the node ends.
  virtual void StopEffectsForObject(PBehaviour* trigger, PNode* node) = 0;
};
inline IFullInstanceEffects& FullInstanceEffects() {
  return PInstalled<IFullInstanceEffects>::Get();
}
inline void InstallFullInstanceEffects(IFullInstanceEffects* effects) {
  PInstalled<IFullInstanceEffects>::Install(effects);
}

// The default IFullInstanceEffects, in place while no provider is installed.
class PNullFullInstanceEffects : public IFullInstanceEffects {
 public:
  PBehaviour* AsEffectTrigger(PBehaviour* behaviour) override { return nullptr; }
  void PulseTrigger(PBehaviour* trigger, PObject* charRef, int first, int second) override {}
  float GetSquaredRange(PBehaviour* trigger) override { return 0.0f; }
  void StopEffectsForObject(PBehaviour* trigger, PNode* node) override {}
};
