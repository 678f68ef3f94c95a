/*
 * Keeps the day time in the game state and reaches the background colours through the running
 * action location, looking both up on each call. Without a game state the stored time reads as 0
 * and a store is dropped.
 */
#include "game/campaign/DayCycleCampaign.h"

#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "gamemodule/PLevelLocation.h"

namespace {

class PCampaignDayCycle : public IDayCycleCampaign {
 public:
  float GetStoredDayTime() override {
    const POstrelGameState* state = GetOstrelGameState();
    return state != nullptr ? state->GetDayCycleTime() : 0.0f;
  }
  void StoreDayTime(float seconds) override {
    if (POstrelGameState* state = GetOstrelGameState()) {
      state->SetDayCycleTime(seconds);
    }
  }
  // On false both colours are left as the caller passed them, so they may be used only after a
  // true result.
  bool GetActionBackgroundColours(PVec4& current, PVec4& initial) override {
    const PActionLevelLocation* location = ActionLocation();
    if (location == nullptr) {
      return false;
    }
    current = location->GetBackgroundColour();
    initial = location->GetInitialBackgroundColour();
    return true;
  }
  void SetActionBackgroundColour(const PVec4& colour) override {
    if (PActionLevelLocation* location = ActionLocation()) {
      location->SetBackgroundColour(colour);
    }
  }

 private:
  static PActionLevelLocation* ActionLocation() {
    return dynamic_cast<PActionLevelLocation*>(GetLevelLocation());
  }
};

}  // namespace

IDayCycleCampaign& DayCycleCampaignProvider() {
  static PCampaignDayCycle provider;
  return provider;
}
