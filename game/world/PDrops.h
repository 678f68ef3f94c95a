#pragma once
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"

// Drops, coins and item boxes.

// Something dropped in the level for the player to pick up.
PNODE_PLAIN_CLASS(PDrop, PStateMachine, PStateMachine);

// A coin worth its points.
class PCoin : public PDrop {
  PNODE_CLASS(PCoin, PDrop)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PCoin>;
  int m_points = 1000;
};

// A drop that gives an item of its type.
class PItemDrop : public PDrop {
  PNODE_CLASS(PItemDrop, PDrop)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PItemDrop>;
  int m_manualSpawn = 0;
  int m_itemType = 0;
};

// A box that holds items of one type.
class PItemBox : public PStateMachine {
  PNODE_CLASS(PItemBox, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PItemBox>;
  int m_itemType = 0;
  int m_numItems = 1;
};
