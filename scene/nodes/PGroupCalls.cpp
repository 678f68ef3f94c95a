/*
 * Forwards calls made on a parent node to the PGroup behind it. Each function passes its node
 * through AsGroup and reaches the group only when that yields one; otherwise queries return a
 * fallback and registrations do nothing. No state is kept here.
 */
#include "scene/nodes/PGroupCalls.h"

#include "gfx/PMaterial.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PShape.h"

namespace PGroupCalls {

namespace {

// The type test has to come before the static_cast, which checks nothing itself. While PGroup's
// type id is 0, no node counts as a group.
PGroup* AsGroup(PDNode* node) {
  return node != nullptr && PGroup::s_typeId != 0 && node->IsOfType(PGroup::s_typeId)
             ? static_cast<PGroup*>(node)
             : nullptr;
}

}  // namespace

PDirtyFlagList* DirtyFlagList(PDNode* group) {
  PGroup* g = AsGroup(group);
  return g != nullptr ? g->GetDirtyFlagList() : nullptr;
}

IRenderQueueContainer& RenderQueueContainer(PDNode* group) {
  PGroup* g = AsGroup(group);
  IRenderQueueContainer* container = g != nullptr ? g->GetRenderQueueContainer() : nullptr;
  // The default also stands in when a real group returns no container, so the reference always has
  // an object.
  return container != nullptr ? *container : DefaultRenderQueueContainer();
}

PMaterial* GetMaterialByName(PDNode* group, const char* name) {
  PGroup* g = AsGroup(group);
  return g != nullptr ? g->GetMaterialByName(name) : nullptr;
}

bool AdoptMaterial(PDNode* group, PMaterial* material) {
  PGroup* g = AsGroup(group);
  if (g == nullptr || material == nullptr) {
    return false;
  }
  g->AddMaterial(material);
  // Success is read back from the group's list, so a material that was already listed also gives
  // true.
  return g->GetMaterials().IndexOf(material) >= 0;
}

PDNode* GetCharacter(PDNode* group) {
  PGroup* g = AsGroup(group);
  return g != nullptr ? g->GetCharacter() : nullptr;
}

PObject* CharacterRootObject(PDNode* group) {
  PGroup* g = AsGroup(group);
  return g != nullptr ? g->GetCharacterRootObject() : nullptr;
}

PObject* CharacterCharRef(PDNode* group) {
  PGroup* g = AsGroup(group);
  return g != nullptr ? g->GetCharacterCharRef() : nullptr;
}

bool CharacterRenderPriority(PDNode* group, int& priority) {
  PGroup* g = AsGroup(group);
  // Without a group, priority is left untouched.
  return g != nullptr && g->GetCharacterRenderPriority(priority);
}

void RegisterBillboard(PDNode* group, PObject* object) {
  if (PGroup* g = AsGroup(group)) {
    g->RegisterBillboard(object);
  }
}

void RegisterShapeObject(PDNode* group, PObject* object) {
  PGroup* g = AsGroup(group);
  if (g != nullptr) {
    g->RegisterShapeObject(object);
  }
}

void AddShape(PDNode* group, PShape* shape) {
  PGroup* g = AsGroup(group);
  // A shape already listed keeps its place.
  if (g != nullptr && !g->GetShapes().Contains(shape)) {
    g->GetShapes().Add(shape);
  }
}

void RefileVisibleShape(PDNode* group, PShape* shape, bool singleMaterial, bool visible) {
  PGroup* g = AsGroup(group);
  if (g == nullptr) {
    return;
  }
  PNodeHandleArray<PShape>& list =
      singleMaterial ? g->GetVisibleSingleMaterialShapes() : g->GetVisibleMultiMaterialShapes();
  // Removing first prevents a double entry and moves a visible shape to the end: refiling A in A,
  // B, C gives B, C, A. The other list is not touched, so a shape that changes kind must also be
  // refiled under its old kind with visible false.
  list.Remove(shape);
  if (visible) {
    list.Add(shape);
  }
}

}  // namespace PGroupCalls
