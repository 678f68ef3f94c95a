#pragma once
#include "game/world/PActionItem.h"

// An action item that stops the army: its use suppresses the mission's army countdown, so the
// time limit no longer runs out. Usable while the countdown runs unsuppressed; where no
// mission level location runs there is no countdown and it cannot be used. Main thread only.
class PArmyStopperItem : public PActionItem {
  PNODE_CLASS(PArmyStopperItem, PActionItem)

 public:
  PNode* Clone(PNode* target) override;
  // The army countdown suppressed; nothing else of an item's use.
  void Use() override;
  bool CanBeDropped() override;
};
