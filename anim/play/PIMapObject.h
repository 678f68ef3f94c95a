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

// The input map of object switches: an animated "Which" selects the child through the
// switch's SetWhich; then the object map's part.
class PIMapObjSwitch : public PIMapObject {
  PNODE_CLASS(PIMapObjSwitch, PIMapObject)

 public:
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;
  PValuePtr* GetWhich() const { return m_which; }

 private:
  PValuePtr* m_which = nullptr;
};

// The input map of behaviours: an animated "Active" goes to the behaviour's SetActive.
class PIMapBehaviour : public PIMap {
  PNODE_CLASS(PIMapBehaviour, PIMap)

 public:
  // "Active" (ignoring case) takes the value pointer; other names are ignored.
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;
  PValuePtr* GetActive() const { return m_active; }

 private:
  PValuePtr* m_active = nullptr;
};

// The engine's map creator: the map of each engine node type whose map is built (behaviours,
// objects, object switches, shapes, plane shapes and the effect behaviours), null for any
// other type.
class PIMapCreatorTorvaEngine : public PIMapCreato {
 public:
  PIMap* CreateMap(int typeId) override;
};

// The creator registered with the input-mapper master at start-up.
PIMapCreatorTorvaEngine& GetEngineMapCreator();
