#include "game/world/PStreetHelpers.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PTrafficLight, PStateMachine, "TrafficLight");

PNODE_DESCRIPTION(PTrafficLightSet) {
  using T = PTrafficLightSet;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_greenTime, &T::m_greenTime>("GreenTime").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TrafficLightSet",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PTrafficLightSet);

PNode* PTrafficLightSet::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PTrafficLightJunction) {
  using T = PTrafficLightJunction;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_deadTime, &T::m_deadTime>("DeadTime").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "TrafficLightJunction",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PTrafficLightJunction);

PNode* PTrafficLightJunction::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(POstrelBuilding) {
  using T = POstrelBuilding;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_completeDestructionThreshold, &T::m_completeDestructionThreshold>(
          "CompleteDestructionThreshold")
          .Listed(0),
      Attr::Int<&T::m_percentageDamagedPoints, &T::m_percentageDamagedPoints>(
          "PercentageDamagedPoints")
          .Listed(1),
      Attr::Int<&T::m_completeDestructionPoints, &T::m_completeDestructionPoints>(
          "CompleteDestructionPoints")
          .Listed(2),
      Attr::Int<&T::m_percentageDamagedCoins, &T::m_percentageDamagedCoins>(
          "PercentageDamagedCoins")
          .Listed(3),
      Attr::Int<&T::m_completeDestructionCoins, &T::m_completeDestructionCoins>(
          "CompleteDestructionCoins")
          .Listed(4),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelBuilding",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelBuilding);

PNode* POstrelBuilding::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

PNODE_PLAIN_DEFINE(PParkingGarage, PStateMachine, "ParkingGarage");

PNODE_DESCRIPTION(PEmptyStreetNotifier) {
  using T = PEmptyStreetNotifier;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_emptyWaitTime, &T::m_emptyWaitTime>("EmptyWaitTime").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "EmptyStreetNotifier",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PEmptyStreetNotifier);

PNode* PEmptyStreetNotifier::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PCharRefMover) {
  using T = PCharRefMover;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_curve, &T::m_curve>("Curve").Listed(0),
      Attr::Float<&T::m_velocity, &T::m_velocity>("Velocity").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharRefMover",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCharRefMover);

PNode* PCharRefMover::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PRadioSender) {
  using T = PRadioSender;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_frequency, &T::m_frequency>("Frequency").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RadioSender",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRadioSender);

PNode* PRadioSender::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PRadioReceiver) {
  using T = PRadioReceiver;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_frequency, &T::m_frequency>("Frequency").Listed(0),
      Attr::Float<&T::m_triggerRadius, &T::m_triggerRadius>("TriggerRadius").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RadioReceiver",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRadioReceiver);

PNode* PRadioReceiver::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_PLAIN_DEFINE(PGreenIsland, PStateMachine, "GreenIsland");

PNODE_PLAIN_DEFINE(PGreenTree, PNode, "GreenTree");
