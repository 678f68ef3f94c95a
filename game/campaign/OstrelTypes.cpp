#include "game/campaign/OstrelTypes.h"

#include <array>

#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"

namespace {

// In the game's registration order.
constexpr std::array kOstrelClasses = {
    PModuleClass<kOstrelTypeList, PMissionItem>(),
    PModuleClass<kOstrelTypeList, POstrelMission>(),
    PModuleClass<kOstrelTypeList, POstrelCity>(),
    PModuleClass<kOstrelTypeList, POstrelMissionManager>(),
    PModuleClass<kOstrelTypeList, POstrelStoreItem>(),
    PModuleClass<kOstrelTypeList, POstrelLevelLocation>(),
    PModuleClass<kOstrelTypeList, POstrelGameState>(),
    PModuleClass<kOstrelTypeList, PTest>(),
    PModuleClass<kOstrelTypeList, PScoreParam>(),
    PModuleClass<kOstrelTypeList, PLockedFreeplayItem>(),
    PModuleClass<kOstrelTypeList, POstrelCampaign>(),
};

}  // namespace

PModuleClasses GetOstrelClasses() {
  return {&kOstrelTypeList, kOstrelClasses.data(), int(kOstrelClasses.size())};
}
