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

// The switch's map: "Which" (int) through the switch's SetWhich; then the object's.
class PIMapObjSwitch : public PIMapObject {
  PNODE_CLASS(PIMapObjSwitch, PIMapObject)
  PIMAP_ROWS(1)
};

// The level-of-detail switch's map: the switch's, with no attribute of its own.
class PIMapObjLOD : public PIMapObjSwitch {
  PNODE_CLASS(PIMapObjLOD, PIMapObjSwitch)
};

// The char ref's map: "InitialVisibility" (stored) and "FadeAwayFactor"; then the object's.
class PIMapOCharRef : public PIMapObject {
  PNODE_CLASS(PIMapOCharRef, PIMapObject)
  PIMAP_ROWS(2)
};
