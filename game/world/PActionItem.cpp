#include "game/world/PActionItem.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PActionItem) {
  using T = PActionItem;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_selectable, &T::m_selectable>("Selectable").Listed(0),
      Attr::Int<&T::m_itemType, &T::m_itemType>("ItemType").Listed(1),
      Attr::String<&T::m_usedSound, &T::m_usedSound>("UsedSound").Listed(2),
      Attr::Bool<&T::m_isReusable, &T::m_isReusable>("IsReusable").Listed(3),
      Attr::Int<&T::m_defaultCost, &T::m_defaultCost>("DefaultCost").Listed(4),
      Attr::Bool<&T::m_placeUnderUFO, &T::m_placeUnderUFO>("PlaceUnderUFO").Listed(5),
      Attr::Bool<&T::m_addToInventory, &T::m_addToInventory>("AddToInventory").Listed(6),
      Attr::Float<&T::m_autoZoomDist, &T::m_autoZoomDist>("AutoZoomDist").Listed(7),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionItem",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionItem);

PNode* PActionItem::Clone(PNode* target) { return PCloneFromRows<PItem>(*this, target); }
