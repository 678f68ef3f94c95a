#pragma once
#include "core/PString.h"
#include "game/world/PItem.h"

// An item the player uses in an action mission: its type, cost, sound and how it is offered.
class PActionItem : public PItem {
  PNODE_CLASS(PActionItem, PItem)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PActionItem>;
  int m_selectable = 1;
  int m_itemType = 0;
  PString m_usedSound;
  int m_isReusable = 0;
  int m_defaultCost = 0;
  int m_placeUnderUFO = 0;
  int m_addToInventory = 1;
  float m_autoZoomDist = 0.0f;
};
