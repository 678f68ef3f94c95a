#include "game/world/PAttributeSetterFloatByCharRefIndex.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAttributeSetterFloatByCharRefIndex) {
  using T = PAttributeSetterFloatByCharRefIndex;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_charRefIndexStart, &T::m_charRefIndexStart>("CharRefIndexStart").Listed(0),
      Attr::Int<&T::m_charRefIndexEnd, &T::m_charRefIndexEnd>("CharRefIndexEnd").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterFloatByCharRefIndex",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PAttributeSetterFloatByCharRefIndex);

PNode* PAttributeSetterFloatByCharRefIndex::Clone(PNode* target) {
  return PCloneFromRows<PAttributeSetterFloat>(*this, target);
}
