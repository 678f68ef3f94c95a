#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNode.h"
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"

// What stands in the streets: traffic lights, buildings, parking garages, empty-street
// notifiers, char-ref movers, radio senders and receivers, green islands and their trees.

// One traffic light.
PNODE_PLAIN_CLASS(PTrafficLight, PStateMachine, PStateMachine);

// The lights of one direction of a junction.
class PTrafficLightSet : public PStateMachine {
  PNODE_CLASS(PTrafficLightSet, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PTrafficLightSet>;
  float m_greenTime = 0.0f;
};

// A junction that switches its light sets in turn.
class PTrafficLightJunction : public PStateMachine {
  PNODE_CLASS(PTrafficLightJunction, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PTrafficLightJunction>;
  float m_deadTime = 0.0f;
};

// A building that gives points and coins as it is damaged and destroyed.
class POstrelBuilding : public PBehaviour {
  PNODE_CLASS(POstrelBuilding, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<POstrelBuilding>;
  float m_completeDestructionThreshold = 0.0f;
  int m_percentageDamagedPoints = 0;
  int m_completeDestructionPoints = 0;
  int m_percentageDamagedCoins = 0;
  int m_completeDestructionCoins = 0;
};

// Counts the cars that enter its triggers.
PNODE_PLAIN_CLASS(PParkingGarage, PStateMachine, PStateMachine);

// Tells when its street has stayed empty of cars for a while.
class PEmptyStreetNotifier : public PStateMachine {
  PNODE_CLASS(PEmptyStreetNotifier, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PEmptyStreetNotifier>;
  float m_emptyWaitTime = 5.0f;
};

// Sends a walking character to the end of a curve.
class PCharRefMover : public PStateMachine {
  PNODE_CLASS(PCharRefMover, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PCharRefMover>;
  PString m_curve;
  float m_velocity = 5.0f;
};

// Sends on its frequency.
class PRadioSender : public PStateMachine {
  PNODE_CLASS(PRadioSender, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PRadioSender>;
  int m_frequency = 0;
};

// Triggers its debris switches when a sender of its frequency comes near.
class PRadioReceiver : public PStateMachine {
  PNODE_CLASS(PRadioReceiver, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PRadioReceiver>;
  int m_frequency = -1;
  float m_triggerRadius = 10.0f;
};

// A patch on which trees grow.
PNODE_PLAIN_CLASS(PGreenIsland, PStateMachine, PStateMachine);

// A tree of a green island.
PNODE_PLAIN_CLASS(PGreenTree, PNode, PNode);
