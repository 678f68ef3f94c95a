/*
 * Lists the campaign's and the items' classes in one constant table and hands it out together with
 * the type list they belong to. Each entry is made by PModuleClass from kOstrelTypeList and a
 * class, which is why the header of each listed class is included here. To add a class, include
 * its header and put an entry in the table at its place in the order; the count follows by itself.
 */
#include "game/campaign/OstrelTypes.h"

#include <array>

#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionBriefing.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PRoutePointsEvent.h"
#include "game/campaign/PSocialHelper.h"
#include "game/world/PActionItem.h"
#include "game/world/PArmyStopperItem.h"
#include "game/world/PBehaviourItem.h"
#include "game/world/PItem.h"
#include "game/world/POstrelInventory.h"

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
    PModuleClass<kOstrelTypeList, PKWProfileCityData>(),
    PModuleClass<kOstrelTypeList, PKWProfilePreferences>(),
    PModuleClass<kOstrelTypeList, PKWProfileStat>(),
    PModuleClass<kOstrelTypeList, PKWProfile>(),
    PModuleClass<kOstrelTypeList, PKWProfileManager>(),
    PModuleClass<kOstrelTypeList, PSocialHelper>(),
    PModuleClass<kOstrelTypeList, PCustomItemLevel>(),
    PModuleClass<kOstrelTypeList, PActionItemPlacementInfo>(),
    PModuleClass<kOstrelTypeList, PKWProfileMissionData>(),
    PModuleClass<kOstrelTypeList, PKWProfileItem>(),
    PModuleClass<kOstrelTypeList, PItem>(),
    PModuleClass<kOstrelTypeList, PActionItem>(),
    PModuleClass<kOstrelTypeList, PMenuPointsHUD>(),
    PModuleClass<kOstrelTypeList, PRoutePointsEvent>(),
    PModuleClass<kOstrelTypeList, PMenuMissionBriefing>(),
    PModuleClass<kOstrelTypeList, PMissionLevelLocation>(),
    PModuleClass<kOstrelTypeList, POstrelInventory>(),
    PModuleClass<kOstrelTypeList, PArmyStopperItem>(),
    PModuleClass<kOstrelTypeList, PBehaviourItem>(),
};

}  // namespace

// Returns a view, not a copy: the pointers refer to objects of static lifetime, so the result may
// be kept. The count comes from the array's size, 30 for the present entries, and cannot drift
// from the table. The cast to int is explicit because narrowing from size_t is not allowed inside
// braces.
PModuleClasses GetOstrelClasses() {
  return {&kOstrelTypeList, kOstrelClasses.data(), int(kOstrelClasses.size())};
}
