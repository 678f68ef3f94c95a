/*
 * Switches a sibling behaviour on and off. PostInitOnce looks the target up once by name, after
 * which Drop and ResetTransform act through the stored handle, so a later change of the name has
 * no effect until PostInitOnce runs again.
 */
#include "game/world/PBehaviourItem.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "scene/entities/PEntity.h"

PNODE_DESCRIPTION(PBehaviourItem) {
  using T = PBehaviourItem;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "TargetBehaviourName", &T::GetTargetBehaviourName,
                     &T::SetTargetBehaviourName, &T::m_targetName, &T::m_targetName>()
          .Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "BehaviourItem", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PBehaviourItem);

PNode* PBehaviourItem::Clone(PNode* target) { return PCloneFromRows<PActionItem>(*this, target); }

void PBehaviourItem::PostInitOnce(PDNode* group) {
  PActionItem::PostInitOnce(group);
  m_target = nullptr;
  PDNode* entity = GetBehaviourEntity();
  if (entity == nullptr || !entity->IsOfType(PEntity::s_typeId)) {
    return;
  }
  // The first exact name match wins. Without one the handle stays empty: Drop does nothing,
  // ResetTransform does only the base's part, and CanBeDropped is false.
  for (PBehaviour* behaviour : static_cast<PEntity*>(entity)->GetBehaviours()) {
    if (behaviour != nullptr && std::strcmp(behaviour->GetName(), m_targetName.c_str()) == 0) {
      m_target = behaviour;
      return;
    }
  }
}

void PBehaviourItem::Drop(bool restore) {
  if (PBehaviour* target = m_target.Get()) {
    target->SetActive(true);
  }
}

void PBehaviourItem::ResetTransform() {
  PActionItem::ResetTransform();
  if (PBehaviour* target = m_target.Get()) {
    target->SetActive(false);
  }
}
