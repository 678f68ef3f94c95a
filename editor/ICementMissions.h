#pragma once
#include "core/PInstalled.h"

class PCementLevel;
class PNode;
class PNullCementMissions;

// The game's missions as the level editor needs them: the default mission of a level record.
// The game installs its provider; the editor reaches the mission otherwise by class name and
// attribute names.
class ICementMissions {
 public:
  using Null = PNullCementMissions;  // the default while no provider is installed
  virtual ~ICementMissions() = default;
  // A new mission with default values for the record, owned by the caller; null when none.
  virtual PNode* CreateDefaultMission(PCementLevel* record) = 0;
};
inline ICementMissions& CementMissions() { return PInstalled<ICementMissions>::Get(); }

// The default ICementMissions: a node of the mission class made by name, named after the record
// (null while that class is not registered).
class PNullCementMissions : public ICementMissions {
 public:
  PNode* CreateDefaultMission(PCementLevel* record) override;
};
