#include "anim/play/PIMapObject.h"

#include <strings.h>

#include "anim/PIMapRows.h"
#include "anim/PValuePtr.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"

namespace {

constexpr const char* kObjectAttributes[PIMapObject::kSlotCount] = {"Rotation", "Position", "Scale",
                                                                    "Visible"};

}  // namespace

PNODE_DESCRIPTION(PIMapObject) {
  static constexpr PClassDescription kDescription{.typeName = "IMapObject", .importMap = true};
};
PNODE_DEFINE(PIMapObject);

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
    object->SetVisible(*static_cast<const int*>(v->GetValueAddress()) != 0 ? 1 : 0);
  }
}

PIMAP_DESCRIBE(PIMapObjSwitch, "IMapObjSwitch");

PIMAP_DESCRIBE(PIMapObjLOD, "IMapObjLOD");

PIMAP_DESCRIBE(PIMapOCharRef, "IMapOCharRef");

const PIMapRow PIMapObjSwitch::kRows[] = {
    pimap::Int<PObjSwitch, &PObjSwitch::SetWhich>("Which"),
};
PIMAP_ROWS_DEFINE(PIMapObjSwitch, PObjSwitch)

const PIMapRow PIMapOCharRef::kRows[] = {
    pimap::Bool<POCharRef, &POCharRef::SetInitialVisibility>("InitialVisibility"),
    pimap::Float<POCharRef, &POCharRef::SetFadeAwayFactor>("FadeAwayFactor"),
};
PIMAP_ROWS_DEFINE(PIMapOCharRef, POCharRef)
