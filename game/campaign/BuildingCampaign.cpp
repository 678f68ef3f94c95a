#include "game/campaign/BuildingCampaign.h"

#include "game/campaign/PCredits.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "gamemodule/PLevelLocation.h"

namespace {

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
    PActionLevelLocation* location = RunningLocation<PActionLevelLocation>();
    auto* hud =
        location != nullptr
            ? static_cast<PMenuPointsHUD*>(location->GetMenu(PMissionLevelLocation::kPointsHUD))
            : nullptr;
    if (hud == nullptr) {
      return false;
    }
    hud->AddBuilding(building);
    return true;
  }
};

}  // namespace

IBuildingCampaign& BuildingCampaignProvider() {
  static PCampaignBuildings provider;
  return provider;
}
