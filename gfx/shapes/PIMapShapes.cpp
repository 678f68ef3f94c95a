/*
 * Carries animated values into shapes, planes and warp effects. BindAttribute matches a name to a
 * slot and keeps the value pointer; Apply later reads the bound pointers and calls the target's
 * setters. The target's type is checked on each Apply, so a map whose target is missing or of
 * another type does nothing for that class's attributes.
 */
#include "gfx/shapes/PIMapShapes.h"

#include <strings.h>

#include "anim/PValuePtr.h"
#include "engine/PNodeDescription.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "scene/nodes/PShape.h"

namespace {

// The order must match the Slot enumeration and the setter table in Apply, since one index serves
// all three. A name moved here alone would drive another attribute's setter.
constexpr const char* kShapeAttributes[PIMapShape::kSlotCount] = {
    "AlphaPriority", "RenderPriority",   "RenderWireframe", "IsAlphaMesh",    "IsSelfEmissive",
    "IsDecalMesh",   "ModulateMatColor", "Lighted",         "Prelighted",     "RenderInMirror",
    "RenderInWorld", "CastsShadows",     "ReceiveShadows",  "CastsShadowsLow"};

// The stored integer of a boolean or integer value pointer.
int BoolValue(PValuePtr* value) {
  // Any nonzero integer becomes 1, so 5 gives 1; a null address gives 0. The value pointer itself
  // must not be null.
  const void* at = value->GetValueAddress();
  return at != nullptr && *static_cast<const int*>(at) != 0 ? 1 : 0;
}

template <class T>
T* TargetAs(PIMap& map) {
  PNode* node = map.GetTarget();
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

}  // namespace

PNODE_DESCRIPTION(PIMapShape) {
  static constexpr PClassDescription kDescription{.typeName = "IMapShape", .importMap = true};
};
PNODE_DEFINE(PIMapShape);

PNODE_DESCRIPTION(PIMapShapePlane) {
  static constexpr PClassDescription kDescription{.typeName = "IMapShapePlane", .importMap = true};
};
PNODE_DEFINE(PIMapShapePlane);

PNODE_DESCRIPTION(PIMapEffectBehaviour) {
  static constexpr PClassDescription kDescription{.typeName = "IMapEffectBehaviour",
                                                  .importMap = true};
};
PNODE_DEFINE(PIMapEffectBehaviour);

PNODE_DESCRIPTION(PIMapWarpEffectBehaviour) {
  static constexpr PClassDescription kDescription{.typeName = "IMapWarpEffectBehaviour",
                                                  .importMap = true};
};
PNODE_DEFINE(PIMapWarpEffectBehaviour);

void PIMapShape::BindAttribute(const char* name, PValuePtr* value) {
  if (name == nullptr) {
    return;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    // Case is ignored, so "alphapriority" lands in slot 0. Binding a null value empties the slot,
    // and Apply then passes over it.
    if (strcasecmp(name, kShapeAttributes[i]) == 0) {
      m_slots[i] = value;
      return;
    }
  }
}

void PIMapShape::Apply(float) {
  PShape* shape = TargetAs<PShape>(*this);
  if (shape == nullptr) {
    return;
  }
  using IntSetter = void (PShape::*)(int);
  // Table order; the two priorities are integers, the rest booleans.
  static constexpr IntSetter kSetters[kSlotCount] = {
      &PShape::SetAlphaPriority,    &PShape::SetRenderPriority, &PShape::SetRenderWireframe,
      &PShape::SetIsAlphaMesh,      &PShape::SetIsSelfEmissive, &PShape::SetIsDecalMesh,
      &PShape::SetModulateMatColor, &PShape::SetLighted,        &PShape::SetPrelighted,
      &PShape::SetRenderInMirror,   &PShape::SetRenderInWorld,  &PShape::SetCastsShadows,
      &PShape::SetReceiveShadows,   &PShape::SetCastsShadowsLow};
  for (int i = 0; i < kSlotCount; ++i) {
    PValuePtr* v = m_slots[i];
    // An unbound attribute keeps whatever the shape already holds.
    if (v == nullptr) {
      continue;
    }
    // A priority of 7 must arrive as 7, while BoolValue would flatten it to 1.
    const bool integer = i == kAlphaPriority || i == kRenderPriority;
    (shape->*kSetters[i])(integer ? v->GetInt() : BoolValue(v));
  }
}

void PIMapShapePlane::BindAttribute(const char* name, PValuePtr* value) {
  // The name is consumed here and not offered to the base, whose table does not hold it.
  if (name != nullptr && strcasecmp(name, "UseDiffuseMaterial") == 0) {
    m_useDiffuseMaterial = value;
    return;
  }
  PIMapShape::BindAttribute(name, value);
}

void PIMapShapePlane::Apply(float dt) {
  if (PShapePlane* plane = TargetAs<PShapePlane>(*this); plane != nullptr && m_useDiffuseMaterial) {
    // Stores and recomputes the corner colours.
    plane->SetUseDiffuseMaterial(BoolValue(m_useDiffuseMaterial));
  }
  // Runs even when the target is not a plane, so a plain shape still receives the shared
  // attributes.
  PIMapShape::Apply(dt);
}

void PIMapWarpEffectBehaviour::BindAttribute(const char* name, PValuePtr* value) {
  // Other names are dropped without asking the base map.
  if (name != nullptr && strcasecmp(name, "Tension") == 0) {
    m_tension = value;
  }
}

void PIMapWarpEffectBehaviour::Apply(float) {
  if (PWarpEffectBehaviour* warp = TargetAs<PWarpEffectBehaviour>(*this);
      warp != nullptr && m_tension != nullptr) {
    warp->SetTension(m_tension->GetFloat());
  }
}
