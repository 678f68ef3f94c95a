#include "game/world/PItem.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PItem) {
  using T = PItem;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_placeable, &T::m_placeable>("Placeable").Listed(0),
      Attr::Float<&T::m_rotationStep, &T::m_rotationStep>("RotationStep").Listed(1),
      Attr::Int<&T::m_validIntersectGroup, &T::m_validIntersectGroup>("ValidIntersectGroup")
          .Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Item",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItem);

PNode* PItem::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }
