#pragma once
#include "anim/PIMap.h"

// The input map of shapes: animated render switches and priorities go into the target shape,
// through its setters except "RenderWireframe" and "ReceiveShadows", which are stored.
class PIMapShape : public PIMap {
  PNODE_CLASS(PIMapShape, PIMap)

 public:
  enum Slot {
    kAlphaPriority,
    kRenderPriority,
    kRenderWireframe,
    kIsAlphaMesh,
    kIsSelfEmissive,
    kIsDecalMesh,
    kModulateMatColor,
    kLighted,
    kPrelighted,
    kRenderInMirror,
    kRenderInWorld,
    kCastsShadows,
    kReceiveShadows,
    kCastsShadowsLow,
    kSlotCount
  };

  // The attribute of that name (ignoring case) takes the value pointer; a later binding of a
  // name replaces the earlier one; other names are ignored.
  void BindAttribute(const char* name, PValuePtr* value) override;
  // Every bound attribute, in table order, into a target that is a shape.
  void Apply(float dt) override;

  PValuePtr* GetBound(int slot) const { return m_slots[slot]; }

 private:
  PValuePtr* m_slots[kSlotCount] = {};
};

// The plane shape's map: "UseDiffuseMaterial" is stored and the corner colours recomputed;
// then the shape attributes.
class PIMapShapePlane : public PIMapShape {
  PNODE_CLASS(PIMapShapePlane, PIMapShape)

 public:
  // Its own name first, then the shape's names.
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;

 private:
  PValuePtr* m_useDiffuseMaterial = nullptr;
};

// The effect behaviour's map: it binds and applies nothing.
class PIMapEffectBehaviour : public PIMap {
  PNODE_CLASS(PIMapEffectBehaviour, PIMap)
};

// The warp effect's map: "Tension" goes into the warp through its setter.
class PIMapWarpEffectBehaviour : public PIMapEffectBehaviour {
  PNODE_CLASS(PIMapWarpEffectBehaviour, PIMapEffectBehaviour)

 public:
  void BindAttribute(const char* name, PValuePtr* value) override;
  void Apply(float dt) override;

 private:
  PValuePtr* m_tension = nullptr;
};
