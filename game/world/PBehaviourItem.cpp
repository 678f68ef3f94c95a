#include "game/world/PBehaviourItem.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PBehaviourItem) {
  using T = PBehaviourItem;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_targetBehaviourName, &T::m_targetBehaviourName>("TargetBehaviourName")
          .Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "BehaviourItem",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PBehaviourItem);

PNode* PBehaviourItem::Clone(PNode* target) { return PCloneFromRows<PActionItem>(*this, target); }
