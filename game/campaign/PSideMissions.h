#pragma once
#include "core/PString.h"
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"

// Side missions: the base with its dialogs' text keys and reward, and its kinds.

// A side mission: its text keys and the reward item it gives.
class PSideMission : public PStateMachine {
  PNODE_CLASS(PSideMission, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PSideMission>;
  PString m_textKeyPath;
  int m_rewardItem = 2;
  int m_rewardItemQuantity = 1;
};

// Completes when a car has been driven for DriveTime seconds.
class PSpeedDemon : public PSideMission {
  PNODE_CLASS(PSpeedDemon, PSideMission)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PSpeedDemon>;
  int m_driveTime = 10;
};

// Completes when every zombie is killed.
PNODE_PLAIN_CLASS(PZombieKiller, PSideMission, PSideMission);

// Completes when the nearest parking lot's street is empty.
PNODE_PLAIN_CLASS(PParkingBoy, PSideMission, PSideMission);
