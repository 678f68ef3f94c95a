#include "game/campaign/PSideMissions.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PSideMission) {
  using T = PSideMission;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_textKeyPath, &T::m_textKeyPath>("TextKeyPath").Listed(0),
      Attr::Int<&T::m_rewardItem, &T::m_rewardItem>("RewardItem").Listed(1),
      Attr::Int<&T::m_rewardItemQuantity, &T::m_rewardItemQuantity>("RewardItemQuantity").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "SideMission",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PSideMission);

PNode* PSideMission::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PSpeedDemon) {
  using T = PSpeedDemon;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_driveTime, &T::m_driveTime>("DriveTime").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "SpeedDemon",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PSpeedDemon);

PNode* PSpeedDemon::Clone(PNode* target) { return PCloneFromRows<PSideMission>(*this, target); }

PNODE_PLAIN_DEFINE(PZombieKiller, PSideMission, "ZombieKiller");

PNODE_PLAIN_DEFINE(PParkingBoy, PSideMission, "ParkingBoy");
