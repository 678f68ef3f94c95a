/*
 * Forwards requests from curves to the group that holds an object. GroupOf finds the parent and
 * checks its type, so a null object, a missing parent or a parent that is no PGroup ends in null
 * or in nothing being done.
 */
#include "scene/curves/PCurveGroups.h"

#include "core/PMatrix.h"
#include "engine/PBehaviour.h"  // before PGroup.h, which needs it whole
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

PGroup* AsGroup(PDNode* node) {
  return node != nullptr && node->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(node) : nullptr;
}

PGroup* GroupOf(PObject* object) {
  return object != nullptr ? AsGroup(object->GetParentGroup()) : nullptr;
}

}  // namespace

namespace PCurveGroups {

PDNode* GetCharacter(PObject* object) {
  PGroup* group = GroupOf(object);
  return group != nullptr ? group->GetCharacter() : nullptr;
}

void RegisterCurveObject(PObject* object) {
  if (PGroup* group = GroupOf(object)) {
    group->RegisterCurveObject(object);
  }
}

void RegisterShapeObject(PObject* object) {
  if (PGroup* group = GroupOf(object)) {
    group->RegisterShapeObject(object);
  }
}

PObject* GetObjectByName(PDNode* group, const char* name) {
  PGroup* g = AsGroup(group);
  PDNode* node = g != nullptr && name != nullptr ? g->GetObjectByName(name) : nullptr;
  // A name may belong to another kind of node, so the type is checked before the cast.
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

const PMatrix* GetInverseRootMatrix(PObject* object) {
  PGroup* group = GroupOf(object);
  const float* m = group != nullptr ? group->GetInverseRootMatrix() : nullptr;
  // The group hands out bare floats, so the cast relies on PMatrix being exactly 16 of them; null
  // stays null.
  static_assert(sizeof(PMatrix) == 16 * sizeof(float), "matrix of 16 floats");
  return reinterpret_cast<const PMatrix*>(m);
}

}  // namespace PCurveGroups
