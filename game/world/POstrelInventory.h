#pragma once
#include "engine/PStateMachine.h"
#include "game/world/IOstrelInventory.h"

// The player's inventory of items and coins in a mission.
class POstrelInventory : public PStateMachine, public IOstrelInventory {
  PNODE_CLASS(POstrelInventory, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};
