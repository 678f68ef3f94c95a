#pragma once
#include "engine/PStateMachine.h"

// The place-items gameplay and its action and puzzle variants.

// The gameplay in which the player places items in a level.
class PPlaceItemsGameplay : public PStateMachine {
  PNODE_CLASS(PPlaceItemsGameplay, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
};

// The place-items gameplay of action missions.
class PPlaceItemsAction : public PPlaceItemsGameplay {
  PNODE_CLASS(PPlaceItemsAction, PPlaceItemsGameplay)

 public:
  PNode* Clone(PNode* target) override;
};

// The place-items gameplay of puzzle missions.
class PPlaceItemsPuzzle : public PPlaceItemsGameplay {
  PNODE_CLASS(PPlaceItemsPuzzle, PPlaceItemsGameplay)

 public:
  PNode* Clone(PNode* target) override;
};
