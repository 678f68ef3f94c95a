#pragma once
#include "core/PBaseArray.h"
#include "core/PInstalled.h"

class PBoundingBox;
class PDNode;
class PObject;
class PProxymitySensor;
class RpClump;

class PNullProximityLevel;

// What proximity sensors ask of the level they lie in, installed by the level's contents
// provider. The default knows no layers, no level objects and no collision world.
class IProximityLevel {
 public:
  using Null = PNullProximityLevel;  // the default while no provider is installed
  virtual ~IProximityLevel() = default;
  // True when the group is a layer of the current level.
  virtual bool IsLayer(PDNode* group) = 0;
  // The current level's object of that name, or null.
  virtual PObject* GetLevelObjectByName(const char* name) = 0;
  // The clump joins (leaves) the current level's collision world; nothing without one.
  virtual void AddToCollisionWorld(RpClump* clump) = 0;
  virtual void RemoveFromCollisionWorld(RpClump* clump) = 0;
  // Appends the sensors whose sphere in the current level's collision world touches the box.
  virtual void FindSensors(const PBoundingBox& box, PBaseArray<PProxymitySensor>& out) = 0;
};
inline IProximityLevel& ProximityLevel() { return PInstalled<IProximityLevel>::Get(); }
inline void InstallProximityLevel(IProximityLevel* level) {
  PInstalled<IProximityLevel>::Install(level);
}

// The default IProximityLevel, in place while no provider is installed.
class PNullProximityLevel : public IProximityLevel {
 public:
  bool IsLayer(PDNode* group) override { return false; }
  PObject* GetLevelObjectByName(const char* name) override { return nullptr; }
  void AddToCollisionWorld(RpClump* clump) override {}
  void RemoveFromCollisionWorld(RpClump* clump) override {}
  void FindSensors(const PBoundingBox& box, PBaseArray<PProxymitySensor>& out) override {}
};
