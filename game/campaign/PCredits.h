#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "engine/PNodePlain.h"

// The credits level location and its pages.

// The credits level location.
PNODE_PLAIN_CLASS(PCredits, POstrelLevelLocation, POstrelLevelLocation);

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
