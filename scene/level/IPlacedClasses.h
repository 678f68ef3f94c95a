#pragma once
#include "core/PInstalled.h"

class PNullPlacedClasses;

// The classes the level editor places: what the records of a level that players made or
// downloaded may create. The editor installs its list; the default admits the scene's layers,
// objects, shapes, meshes, materials and textures.
class IPlacedClasses {
 public:
  using Null = PNullPlacedClasses;  // the default while no provider is installed
  virtual ~IPlacedClasses() = default;
  virtual bool MayCreate(const char* className) = 0;
};
inline IPlacedClasses& PlacedClasses() { return PInstalled<IPlacedClasses>::Get(); }
inline void InstallPlacedClasses(IPlacedClasses* classes) {
  PInstalled<IPlacedClasses>::Install(classes);
}

// The default IPlacedClasses, in place while no provider is installed.
class PNullPlacedClasses : public IPlacedClasses {
 public:
  bool MayCreate(const char* className) override;
};
