#include "game/world/PDrops.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PDrop, PStateMachine, "Drop");

PNODE_DESCRIPTION(PCoin) {
  using T = PCoin;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_points, &T::m_points>("Points").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Coin",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCoin);

PNode* PCoin::Clone(PNode* target) { return PCloneFromRows<PDrop>(*this, target); }

PNODE_DESCRIPTION(PItemDrop) {
  using T = PItemDrop;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_manualSpawn, &T::m_manualSpawn>("ManualSpawn").Listed(0),
      Attr::Int<&T::m_itemType, &T::m_itemType>("ItemType").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ItemDrop",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemDrop);

PNode* PItemDrop::Clone(PNode* target) { return PCloneFromRows<PDrop>(*this, target); }

PNODE_DESCRIPTION(PItemBox) {
  using T = PItemBox;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_itemType, &T::m_itemType>("ItemType").Listed(0),
      Attr::Int<&T::m_numItems, &T::m_numItems>("NumItems").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ItemBox",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemBox);

PNode* PItemBox::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }
