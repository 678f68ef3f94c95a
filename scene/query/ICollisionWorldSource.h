#pragma once
#include "core/PInstalled.h"

class PLevelOctreeSceneManager;
class RpWorld;

class PNullCollisionWorldSource;

// The level's collision world and char-ref octree as the segment queries and group fills see
// them. The level installs it; the default has neither, so nothing is hit or gathered.
class ICollisionWorldSource {
 public:
  using Null = PNullCollisionWorldSource;  // the default while no provider is installed
  virtual ~ICollisionWorldSource() = default;
  virtual RpWorld* GetCollisionRpWorld() = 0;
  virtual PLevelOctreeSceneManager* GetLevelOctree() = 0;
};
inline ICollisionWorldSource& CollisionWorldSource() {
  return PInstalled<ICollisionWorldSource>::Get();
}
inline void InstallCollisionWorldSource(ICollisionWorldSource* source) {
  PInstalled<ICollisionWorldSource>::Install(source);
}

// The default ICollisionWorldSource, in place while no provider is installed.
class PNullCollisionWorldSource : public ICollisionWorldSource {
 public:
  RpWorld* GetCollisionRpWorld() override { return nullptr; }
  PLevelOctreeSceneManager* GetLevelOctree() override { return nullptr; }
};
