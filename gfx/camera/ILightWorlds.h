#pragma once
#include "core/PInstalled.h"

class PLight;
class PNode;

class PNullLightWorlds;

// What the level light asks of a level's render world: lights join and leave it. The
// default does nothing.
class ILightWorlds {
 public:
  using Null = PNullLightWorlds;  // the default while no provider is installed
  virtual ~ILightWorlds() = default;
  virtual void AddLight(PNode* world, PLight* light) = 0;
  virtual void RemoveLight(PNode* world, PLight* light) = 0;
};
inline ILightWorlds& LightWorlds() { return PInstalled<ILightWorlds>::Get(); }

// The default ILightWorlds, in place while no provider is installed.
class PNullLightWorlds : public ILightWorlds {
 public:
  void AddLight(PNode* world, PLight* light) override {}
  void RemoveLight(PNode* world, PLight* light) override {}
};
