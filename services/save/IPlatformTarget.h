#pragma once
#include "core/PInstalled.h"

class PNullPlatformTarget;

// What the save folder and the Steam layer read of the settings' platform target.
struct PlatformTargetInfo {
  int target;              // 0 or 1: the PC
  bool nonPcEverSet;       // a platform target other than the PC was ever given
  const char* fileSuffix;  // "_ps3", "_360", "_android", "_ios" or ""
};

// The settings' platform target, answered by the engine's settings.
class IPlatformTarget {
 public:
  using Null = PNullPlatformTarget;  // the default while no provider is installed
  virtual ~IPlatformTarget() = default;
  virtual PlatformTargetInfo Target() = 0;
};
inline PlatformTargetInfo GetPlatformTarget() {
  return PInstalled<IPlatformTarget>::Get().Target();
}
inline void InstallPlatformTarget(IPlatformTarget* target) {
  PInstalled<IPlatformTarget>::Install(target);
}

// The default IPlatformTarget: the PC.
class PNullPlatformTarget : public IPlatformTarget {
 public:
  PlatformTargetInfo Target() override { return {0, false, ""}; }
};
