#pragma once
#include "core/PInstalled.h"
#include "core/PVector.h"

class PGroup;
class PLevelTraffic;
class PObject;

class PNullTrafficLevel;

// What traffic asks of the level and its views, installed by the level that owns the traffic
// manager. Without it traffic has no manager and does not move.
class ITrafficLevel {
 public:
  using Null = PNullTrafficLevel;  // the default while no provider is installed
  virtual ~ITrafficLevel() = default;
  // The current level's traffic manager, or null.
  virtual PLevelTraffic* GetLevelTraffic() = 0;
  // The group of the current level's layer of that name, or null.
  virtual PGroup* GetLayerGroup(const char* name) = 0;
  // The global character level-of-detail distance.
  virtual float GetCharacterLODDistance() = 0;
  // True when the char ref's character is in view.
  virtual bool IsCharacterInView(PObject* charRef) = 0;
  // The current camera's position; false without a camera.
  virtual bool GetCameraPosition(PVec3& out) = 0;
};
inline ITrafficLevel& TrafficLevel() { return PInstalled<ITrafficLevel>::Get(); }
inline void InstallTrafficLevel(ITrafficLevel* level) { PInstalled<ITrafficLevel>::Install(level); }

// The default ITrafficLevel, in place while no provider is installed.
class PNullTrafficLevel : public ITrafficLevel {
 public:
  PLevelTraffic* GetLevelTraffic() override { return nullptr; }
  PGroup* GetLayerGroup(const char* name) override { return nullptr; }
  float GetCharacterLODDistance() override { return 0.0f; }
  bool IsCharacterInView(PObject* charRef) override { return false; }
  bool GetCameraPosition(PVec3& out) override { return false; }
};
