#pragma once
#include "game/world/PActionItem.h"

// The action item that stops the army's arrival countdown of a mission.
class PArmyStopperItem : public PActionItem {
  PNODE_CLASS(PArmyStopperItem, PActionItem)

 public:
  PNode* Clone(PNode* target) override;
};
