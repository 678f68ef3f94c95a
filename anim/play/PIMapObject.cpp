/*
 * Carries animated values into scene nodes. Binding stores a value pointer under a recognised
 * attribute name; Apply later reads what that pointer yields at that moment and passes it to the
 * target through the target's setters. Because the pointer is kept rather than the number, one
 * binding serves every later Apply. The target is looked up and type-checked on each Apply, so a
 * map without a fitting target does nothing. CreateMap picks the map class from a node type id.
 */
#include "anim/play/PIMapObject.h"

#include <strings.h>

#include "anim/PValuePtr.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeDescription.h"
#include "gfx/shapes/PIMapShapes.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"

namespace {

// Indexed by PIMapObject::Slot: the position of the matching name becomes the slot number, so this
// order has to follow the enum. Swapping the first two names would store a position value where
// Apply asks for a quaternion.
constexpr const char* kObjectAttributes[PIMapObject::kSlotCount] = {"Rotation", "Position", "Scale",
                                                                    "Visible"};

}  // namespace

PNODE_DESCRIPTION(PIMapObject) {
  static constexpr PClassDescription kDescription{.typeName = "IMapObject", .importMap = true};
};
PNODE_DEFINE(PIMapObject);

PNODE_DESCRIPTION(PIMapObjSwitch) {
  static constexpr PClassDescription kDescription{.typeName = "IMapObjSwitch", .importMap = true};
};
PNODE_DEFINE(PIMapObjSwitch);

PNODE_DESCRIPTION(PIMapBehaviour) {
  static constexpr PClassDescription kDescription{.typeName = "IMapBehaviour", .importMap = true};
};
PNODE_DEFINE(PIMapBehaviour);

namespace {

// The int a bound value points at, or null.
const int* BoundInt(PValuePtr* value) {
  return value != nullptr ? static_cast<const int*>(value->GetValueAddress()) : nullptr;
}

}  // namespace

void PIMapObject::BindAttribute(const char* name, PValuePtr* value) {
  if (name == nullptr) {
    return;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    if (strcasecmp(name, kObjectAttributes[i]) == 0) {
      m_slots[i] = value;
      return;
    }
  }
}

void PIMapObject::Apply(float) {
  PNode* node = GetTarget();
  if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return;
  }
  auto* object = static_cast<PObject*>(node);
  // Each part stands alone: an unbound slot, or a value that yields no quaternion, leaves the
  // object's rotation as it is and the next slots still run.
  if (PValuePtr* v = m_slots[kRotation]; v != nullptr && v->GetQuat() != nullptr) {
    object->SetRotation(*v->GetQuat());
  }
  if (PValuePtr* v = m_slots[kPosition]; v != nullptr && v->GetVec3() != nullptr) {
    object->SetPosition(*v->GetVec3());
  }
  if (PValuePtr* v = m_slots[kScale]; v != nullptr && v->GetVec3() != nullptr) {
    object->SetScale(*v->GetVec3());
  }
  if (PValuePtr* v = m_slots[kVisible]; v != nullptr && v->GetValueAddress() != nullptr) {
    // Any non-zero int counts as visible and is reduced to 1, so 5 becomes 1 and 0 stays 0.
    object->SetVisible(*static_cast<const int*>(v->GetValueAddress()) != 0 ? 1 : 0);
  }
}

void PIMapObjSwitch::BindAttribute(const char* name, PValuePtr* value) {
  if (name != nullptr && strcasecmp(name, "Which") == 0) {
    m_which = value;
    return;
  }
  PIMapObject::BindAttribute(name, value);
}

void PIMapObjSwitch::Apply(float dt) {
  PNode* node = GetTarget();
  const int* which = BoundInt(m_which);
  if (which != nullptr && node != nullptr && node->IsOfType(PObjSwitch::s_typeId)) {
    static_cast<PObjSwitch*>(node)->SetWhich(*which);
  }
  // Runs even when "Which" is unbound; the object part makes its own target check.
  PIMapObject::Apply(dt);
}

void PIMapBehaviour::BindAttribute(const char* name, PValuePtr* value) {
  if (name != nullptr && strcasecmp(name, "Active") == 0) {
    m_active = value;
  }
}

void PIMapBehaviour::Apply(float) {
  PNode* node = GetTarget();
  const int* active = BoundInt(m_active);
  if (active != nullptr && node != nullptr && node->IsOfType(PBehaviour::s_typeId)) {
    static_cast<PBehaviour*>(node)->SetActive(*active != 0);
  }
}

PIMap* PIMapCreatorTorvaEngine::CreateMap(int typeId) {
  // Ids are compared for equality, not by inheritance, so a type derived from PObject but not
  // named here goes on to CreateShapeInputMap.
  if (typeId == PBehaviour::s_typeId) {
    return PIMapBehaviour::CreateNamed("");
  }
  if (typeId == PObject::s_typeId) {
    return PIMapObject::CreateNamed("");
  }
  if (typeId == PObjSwitch::s_typeId) {
    return PIMapObjSwitch::CreateNamed("");
  }
  return CreateShapeInputMap(typeId);
}

PIMapCreatorTorvaEngine& GetEngineMapCreator() {
  // Built on the first call; each later call returns the same instance.
  static PIMapCreatorTorvaEngine creator;
  return creator;
}
