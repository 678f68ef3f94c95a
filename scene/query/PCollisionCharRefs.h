#pragma once
#include "scene/query/ICollisionCharRefs.h"
#include "core/PInstalled.h"

class PObject;

// Hands out, for a char ref, the object that stands for it in collision. Behaviours that keep
// a substitute collision object implement it.
class PCustomCollisionObjectsContainer {
 public:
  virtual ~PCustomCollisionObjectsContainer() = default;
  // The default has none.
  virtual PObject* GetCustomCollisionObject(PObject* charRef) { return nullptr; }
};
