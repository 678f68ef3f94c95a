#pragma once
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelRecords.h"
#include "scene/nodes/PObject.h"

// The puzzle, action and survival level locations of missions.

// The level location of puzzle missions.
class PPuzzleLevelLocation : public PMissionLevelLocation {
  PNODE_CLASS(PPuzzleLevelLocation, PMissionLevelLocation)

 public:
  PNode* Clone(PNode* target) override;
};

// The level location of action missions.
class PActionLevelLocation : public PMissionLevelLocation {
  PNODE_CLASS(PActionLevelLocation, PMissionLevelLocation)

 public:
  PNode* Clone(PNode* target) override;
};

// The level location of survival runs.
class PSurvivalLevelLocation : public PActionLevelLocation {
  PNODE_CLASS(PSurvivalLevelLocation, PActionLevelLocation)

 public:
  PNode* Clone(PNode* target) override;
};
