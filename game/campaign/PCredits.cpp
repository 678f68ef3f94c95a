#include "game/campaign/PCredits.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PCredits, POstrelLevelLocation, "Credits");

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
