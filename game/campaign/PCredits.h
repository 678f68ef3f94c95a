#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "engine/PNodePlain.h"
#include "scene/nodes/PNodeHandleArray.h"

// The credits level location and its pages.

// The credits level location.
class PCredits : public POstrelLevelLocation {
  PNODE_CLASS(PCredits, POstrelLevelLocation)

 public:
  PNode* Clone(PNode* target) override;
  // The level's buildings add themselves as they come up.
  void AddBuilding(PDNode* building);
  PNodeHandleArray<PDNode>& GetBuildings() { return m_buildings; }

 private:
  PNodeHandleArray<PDNode> m_buildings;
};

// One page of the credits: a heading and its lines.
class PCreditBlock : public PBehaviour {
  PNODE_CLASS(PCreditBlock, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PCreditBlock>;
  PString m_title;
  PStringArray m_names;
};
