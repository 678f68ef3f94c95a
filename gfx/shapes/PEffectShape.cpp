/*
 * Lets a behaviour take over the drawing of a shape. At pre-initialisation the behaviour looks up
 * its target object and links itself and that object's effect shape in both directions; Render
 * then picks between plain drawing and the linked behaviour.
 */
#include "gfx/shapes/PEffectShape.h"

#include "engine/PNodeDescription.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PEffectShape) {
  static constexpr PClassDescription kDescription{.typeName = "EffectShape", .chain = kChainEnd};
};
PNODE_DEFINE(PEffectShape);

PNODE_DESCRIPTION(PEffectBehaviour) {
  static constexpr PClassDescription kDescription{.typeName = "EffectBehaviour",
                                                  .chain = kChainEnd};
};
PNODE_DEFINE(PEffectBehaviour);

PEffectShape* CreatePEffectShape(const char* name) { return PEffectShape::CreateNamed(name); }
PEffectBehaviour* CreatePEffectBehaviour(const char* name) {
  return PEffectBehaviour::CreateNamed(name);
}

void PEffectShape::Render(void* pass) {
  if (m_drawAsShape != 0) {
    PShape::Render(pass);
  } else if (m_effectBehaviour != nullptr) {
    m_effectBehaviour->RenderEffect();
  }
}

void PEffectShape::SetDrawAsShape(int flag) {
  if (flag == m_drawAsShape) {
    return;
  }
  // Stored before the queues are updated, because IsCustomRendered answers from this field.
  m_drawAsShape = flag;
  UpdateRenderQueues();
}

// Each lookup is type-checked before its cast, and a failed one leaves the existing links
// untouched. If two behaviours name the same object, the later one replaces the earlier in the
// shape, while both keep their pointer to it.
void PEffectBehaviour::PreInitOnce(PDNode* group) {
  const char* target = GetTargetName();
  if (target == nullptr || group == nullptr || !group->IsOfType(PGroup::s_typeId)) {
    return;
  }
  PDNode* node = static_cast<PGroup*>(group)->GetObjectByName(target);
  if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return;
  }
  PShape* shape = static_cast<PObject*>(node)->GetShape();
  if (shape == nullptr || !shape->IsOfType(PEffectShape::s_typeId)) {
    return;
  }
  m_effectShape = static_cast<PEffectShape*>(shape);
  m_effectShape->SetEffectBehaviour(this);
}
