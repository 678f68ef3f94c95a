#pragma once
#include "core/PInstalled.h"

class PDNode;
class PNullBuildingCampaign;

// What the buildings reach of the campaign above them: the kind of the running level location
// and the building lists the credits and the points HUD keep. The game master installs the
// campaign's provider at start-up. Main thread only.
class IBuildingCampaign {
 public:
  using Null = PNullBuildingCampaign;  // the default while no provider is installed
  virtual ~IBuildingCampaign() = default;

  // The running level location is the credits; the building joins the credits' list.
  virtual bool IsCreditsLocation() = 0;
  virtual void AddCreditsBuilding(PDNode* building) = 0;
  // The running level location is an action level location.
  virtual bool IsActionLocation() = 0;
  // The building joins the target list of the points HUD of the running action level location;
  // false, and nothing changes, without such a location or without its points HUD.
  virtual bool AddTargetBuilding(PDNode* building) = 0;
  // The building is on the target list of the running action level location's points HUD.
  virtual bool IsTargetBuilding(PDNode* building) = 0;
  // The running level location is a mission level location.
  virtual bool IsMissionLocation() = 0;
};
inline IBuildingCampaign& BuildingCampaign() { return PInstalled<IBuildingCampaign>::Get(); }

// The default IBuildingCampaign: no level location, no lists.
class PNullBuildingCampaign : public IBuildingCampaign {
 public:
  bool IsCreditsLocation() override { return false; }
  void AddCreditsBuilding(PDNode* building) override {}
  bool IsActionLocation() override { return false; }
  bool AddTargetBuilding(PDNode* building) override { return false; }
  bool IsTargetBuilding(PDNode* building) override { return false; }
  bool IsMissionLocation() override { return false; }
};
