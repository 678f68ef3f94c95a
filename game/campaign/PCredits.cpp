#include "game/campaign/PCredits.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PCredits) {
  static constexpr PClassDescription kDescription{.typeName = "Credits", .scratchGets = true};
};
PNODE_DEFINE(PCredits);

PNode* PCredits::Clone(PNode* target) {
  return PCloneFromRows<POstrelLevelLocation>(*this, target);
}

void PCredits::AddBuilding(PDNode* building) {
  if (building != nullptr && !m_buildings.Contains(building)) {
    m_buildings.Add(building);
  }
}

PNODE_DESCRIPTION(PCreditBlock) {
  using T = PCreditBlock;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_title, &T::m_title>("Title").Listed(0),
      Attr::StringList<&T::m_names, &T::m_names>("Names").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CreditBlock",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCreditBlock);

PNode* PCreditBlock::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }
