#pragma once
#include "core/PString.h"
#include "game/world/PActionItem.h"

// An action item that switches a behaviour of its own entity, named by TargetBehaviourName.
class PBehaviourItem : public PActionItem {
  PNODE_CLASS(PBehaviourItem, PActionItem)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PBehaviourItem>;
  PString m_targetBehaviourName;
};
