#pragma once
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"
#include "scene/nodes/PBoundingBox.h"

// The place-items gameplay and its action and puzzle variants.

// The gameplay in which the player places items in a level. One lives at a time, reached
// through GetPlaceItemsGameplay.
class PPlaceItemsGameplay : public PStateMachine {
  PNODE_CLASS(PPlaceItemsGameplay, PStateMachine)

 public:
  PPlaceItemsGameplay();
  ~PPlaceItemsGameplay() override;
  PNode* Clone(PNode* target) override;
};

// The live place-items gameplay, or null.
PPlaceItemsGameplay* GetPlaceItemsGameplay();

// The place-items gameplay of action missions: its walkable rectangle bounds the camera, the
// buildings and the collecting.
class PPlaceItemsAction : public PPlaceItemsGameplay {
  PNODE_CLASS(PPlaceItemsAction, PPlaceItemsGameplay)

 public:
  PNode* Clone(PNode* target) override;
  const PBoundingBox& GetWalkableRectangle() const { return m_walkableRectangle; }

 protected:
  PBoundingBox m_walkableRectangle;
};

// The place-items gameplay of puzzle missions.
PNODE_PLAIN_CLASS(PPlaceItemsPuzzle, PPlaceItemsGameplay, PPlaceItemsGameplay);
