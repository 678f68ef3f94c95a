#include "game/campaign/DayCycleCampaign.h"

#include "game/campaign/POstrelGameState.h"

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
};

}  // namespace

IDayCycleCampaign& DayCycleCampaignProvider() {
  static PCampaignDayCycle provider;
  return provider;
}
