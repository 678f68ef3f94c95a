/*
 * Answers the buildings' questions about the running level location, which is fetched and
 * type-checked again on each call, so no pointer is kept across a level change. With another kind
 * of location, or none, queries give false and additions are dropped. Target buildings are held by
 * the points HUD, not here.
 */
#include "game/campaign/BuildingCampaign.h"

#include "game/campaign/PCredits.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "gamemodule/PLevelLocation.h"

namespace {

// T must derive from PLevelLocation and carry its own s_typeId, since the static_cast relies on
// the IsOfType test before it.
template <class T>
T* RunningLocation() {
  PLevelLocation* location = GetLevelLocation();
  return location != nullptr && location->IsOfType(T::s_typeId) ? static_cast<T*>(location)
                                                                : nullptr;
}

class PCampaignBuildings : public IBuildingCampaign {
 public:
  bool IsCreditsLocation() override { return RunningLocation<PCredits>() != nullptr; }
  void AddCreditsBuilding(PDNode* building) override {
    if (PCredits* credits = RunningLocation<PCredits>()) {
      credits->AddBuilding(building);
    }
  }
  bool IsActionLocation() override { return RunningLocation<PActionLevelLocation>() != nullptr; }
  bool AddTargetBuilding(PDNode* building) override {
    PMenuPointsHUD* hud = PointsHUD();
    if (hud == nullptr) {
      return false;
    }
    hud->AddBuilding(building);
    return true;
  }
  bool IsTargetBuilding(PDNode* building) override {
    PMenuPointsHUD* hud = PointsHUD();
    return hud != nullptr && hud->HasBuilding(building);
  }
  bool IsMissionLocation() override { return RunningLocation<PMissionLevelLocation>() != nullptr; }

 private:
  // The cast is unchecked, so the kPointsHUD menu must be a PMenuPointsHUD or null.
  static PMenuPointsHUD* PointsHUD() {
    PActionLevelLocation* location = RunningLocation<PActionLevelLocation>();
    return location != nullptr
               ? static_cast<PMenuPointsHUD*>(location->GetMenu(PMissionLevelLocation::kPointsHUD))
               : nullptr;
  }
};

}  // namespace

IBuildingCampaign& BuildingCampaignProvider() {
  static PCampaignBuildings provider;
  return provider;
}
