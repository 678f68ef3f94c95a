#pragma once
#include "anim/PIMap.h"

// The input map of scene objects: animated "Rotation", "Position", "Scale" and "Visible"
// values go into the object through its own setters.
class PIMapObject : public PIMap {
  PNODE_CLASS(PIMapObject, PIMap)

 public:
  // The attribute of that name (compared ignoring case) takes the value pointer; later
  // bindings of a name replace earlier ones; other names are ignored.
  void BindAttribute(const char* name, PValuePtr* value) override;
  // Every bound attribute, in table order, into the target object.
  void Apply(float dt) override;

  enum Slot { kRotation, kPosition, kScale, kVisible, kSlotCount };
  PValuePtr* GetBound(int slot) const { return m_slots[slot]; }

 private:
  PValuePtr* m_slots[kSlotCount] = {};
};

// The engine's map creator: the map of each engine node type whose map is built (objects,
// shapes, plane shapes and the effect behaviours), null for any other type.
class PIMapCreatorTorvaEngine : public PIMapCreato {
 public:
  PIMap* CreateMap(int typeId) override;
};

// The creator registered with the input-mapper master at start-up.
PIMapCreatorTorvaEngine& GetEngineMapCreator();
