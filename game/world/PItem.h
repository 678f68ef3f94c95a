#pragma once
#include "engine/PStateMachine.h"

// An item the player places in a level: whether it can be placed, its rotation step and the collision group it may touch.
class PItem : public PStateMachine {
  PNODE_CLASS(PItem, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PItem>;
  int m_placeable = 1;
  float m_rotationStep = 0.0f;
  int m_validIntersectGroup = 0;
};
