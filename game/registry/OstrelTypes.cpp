/*
 * Connects the game's classes to their places in the game's type list and passes them to the
 * module registry. Two constant tables hold one row per class, one for the game's classes and one
 * for the import map, and two small getters wrap each table together with its type list.
 * RegisterOstrelTypes is the consumer: it binds both views, adds the script set for the classes,
 * and finally adds the creator of the game's input maps. The long include list is there because
 * each row names its class as a template argument. The rows follow the order of the names in
 * OstrelTypeNames.h, so a change to one list has to be made in the other as well.
 */
#include "game/registry/OstrelTypes.h"

#include <array>

#include "anim/maps/PIMapEngine.h"
#include "anim/PIMapRows.h"
#include "engine/PNodeDescription.h"
#include "game/campaign/PCredits.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionBriefing.h"
#include "game/campaign/PMenuMissionEndDialog.h"
#include "game/campaign/PMenuMissionOptions.h"
#include "game/campaign/PMenuMissionResults.h"
#include "game/campaign/PMenuMissionSelection.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/PMissionMenus.h"
#include "game/campaign/PMenuSurvivalMissionResults.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "game/campaign/PRoutePointsEvent.h"
#include "game/campaign/PSideMissions.h"
#include "game/campaign/PSocialHelper.h"
#include "game/campaign/PUpdater.h"
#include "game/frontend/PEarthDisplays.h"
#include "game/frontend/PSelectMenus.h"
#include "game/frontend/PFrontEndBrowsers.h"
#include "game/frontend/PFrontEndMenus.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PMainMenus.h"
#include "game/frontend/PMenuCampaignSelect.h"
#include "game/frontend/PKWMenuSpacebuckStore.h"
#include "game/frontend/PMenuCustomItemLevelSelect.h"
#include "game/frontend/PMenuHelp.h"
#include "game/frontend/PContextHUD.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PCoinRadar.h"
#include "game/frontend/PHUDItemTouch.h"
#include "game/frontend/PHUDs.h"
#include "game/frontend/PItemHUDs.h"
#include "game/frontend/PItemHighlighter.h"
#include "game/frontend/PMenuPlaceItemsHUD.h"
#include "game/frontend/PTextPopups.h"
#include "game/world/PActionItem.h"
#include "game/world/PArmyStopperItem.h"
#include "game/world/PAttributeSetterFloatByCharRefIndex.h"
#include "game/world/PBehaviourItem.h"
#include "game/world/PDayCycle.h"
#include "game/world/PDrops.h"
#include "game/world/PHazards.h"
#include "game/world/PItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/POstrelCameras.h"
#include "game/world/POstrelCharacters.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PStreetHelpers.h"

namespace {

// In the game's registration order.
constexpr std::array kOstrelClasses = {
    PModuleClass<kOstrelTypeList, PMissionItem>(),
    PModuleClass<kOstrelTypeList, POstrelMission>(),
    PModuleClass<kOstrelTypeList, POstrelCity>(),
    PModuleClass<kOstrelTypeList, POstrelMissionManager>(),
    PModuleClass<kOstrelTypeList, POstrelStoreItem>(),
    PModuleClass<kOstrelTypeList, POstrelCheatMenu>(),
    PModuleClass<kOstrelTypeList, PMenuSaveLoad>(),
    PModuleClass<kOstrelTypeList, PAttributeSetterFloatByCharRefIndex>(),
    PModuleClass<kOstrelTypeList, PMenuCredits>(),
    PModuleClass<kOstrelTypeList, POstrelLevelLocation>(),
    PModuleClass<kOstrelTypeList, PUpdaterGameState>(),
    PModuleClass<kOstrelTypeList, PUpdaterLevelLocation>(),
    PModuleClass<kOstrelTypeList, PUpdaterMenu>(),
    PModuleClass<kOstrelTypeList, PContentDescriptor>(),
    PModuleClass<kOstrelTypeList, PKWProfileCityData>(),
    PModuleClass<kOstrelTypeList, PKWProfilePreferences>(),
    PModuleClass<kOstrelTypeList, PKWProfileStat>(),
    PModuleClass<kOstrelTypeList, PKWProfile>(),
    PModuleClass<kOstrelTypeList, PKWProfileManager>(),
    PModuleClass<kOstrelTypeList, POstrelGameState>(),
    PModuleClass<kOstrelTypeList, PWalkableBox>(),
    PModuleClass<kOstrelTypeList, POstrelModelCharacter>(),
    PModuleClass<kOstrelTypeList, PPedestrian>(),
    PModuleClass<kOstrelTypeList, PPlayerCharacter>(),
    PModuleClass<kOstrelTypeList, PWalkingPlayerCharacter>(),
    PModuleClass<kOstrelTypeList, PHoveringPlayerCharacter>(),
    PModuleClass<kOstrelTypeList, PUFOCharacter>(),
    PModuleClass<kOstrelTypeList, PUFOBarrier>(),
    PModuleClass<kOstrelTypeList, PTest>(),
    PModuleClass<kOstrelTypeList, PKWMenuSplash>(),
    PModuleClass<kOstrelTypeList, PKWMenuProfileSelect>(),
    PModuleClass<kOstrelTypeList, PKWMenuNewProfile>(),
    PModuleClass<kOstrelTypeList, PKWMenuMain>(),
    PModuleClass<kOstrelTypeList, PKWMenuOptions>(),
    PModuleClass<kOstrelTypeList, PKWMenuCitySelect>(),
    PModuleClass<kOstrelTypeList, PKWMenuMissionSelect>(),
    PModuleClass<kOstrelTypeList, PMain>(),
    PModuleClass<kOstrelTypeList, POstrelCursor>(),
    PModuleClass<kOstrelTypeList, POstrelActionCursor>(),
    PModuleClass<kOstrelTypeList, POstrelCamera>(),
    PModuleClass<kOstrelTypeList, PPlaceItemsGameplay>(),
    PModuleClass<kOstrelTypeList, PPlaceItemsAction>(),
    PModuleClass<kOstrelTypeList, PPlaceItemsPuzzle>(),
    PModuleClass<kOstrelTypeList, PItem>(),
    PModuleClass<kOstrelTypeList, PActionItem>(),
    PModuleClass<kOstrelTypeList, PItemController>(),
    PModuleClass<kOstrelTypeList, PCarController>(),
    PModuleClass<kOstrelTypeList, PEngineStarter>(),
    PModuleClass<kOstrelTypeList, PCharRefController>(),
    PModuleClass<kOstrelTypeList, PCraneController>(),
    PModuleClass<kOstrelTypeList, PUFOItemController>(),
    PModuleClass<kOstrelTypeList, PUFOBallController>(),
    PModuleClass<kOstrelTypeList, PUFODebrisBallController>(),
    PModuleClass<kOstrelTypeList, PUFOMagnetController>(),
    PModuleClass<kOstrelTypeList, PRollingBallController>(),
    PModuleClass<kOstrelTypeList, PDebrisBall>(),
    PModuleClass<kOstrelTypeList, PEarthquakeBomb>(),
    PModuleClass<kOstrelTypeList, PMissileLauncher>(),
    PModuleClass<kOstrelTypeList, PMissile>(),
    PModuleClass<kOstrelTypeList, PTrafficLight>(),
    PModuleClass<kOstrelTypeList, PTrafficLightSet>(),
    PModuleClass<kOstrelTypeList, PTrafficLightJunction>(),
    PModuleClass<kOstrelTypeList, PMenuPointsHUD>(),
    PModuleClass<kOstrelTypeList, PMenuPlaceItemsHUD>(),
    PModuleClass<kOstrelTypeList, PRoutePointsEvent>(),
    PModuleClass<kOstrelTypeList, POstrelBuilding>(),
    PModuleClass<kOstrelTypeList, PMenuMissionOptions>(),
    PModuleClass<kOstrelTypeList, PMenuMissionSelection>(),
    PModuleClass<kOstrelTypeList, PMenuMissionBriefing>(),
    PModuleClass<kOstrelTypeList, PMenuMissionResults>(),
    PModuleClass<kOstrelTypeList, PMissionLevelLocation>(),
    PModuleClass<kOstrelTypeList, PPuzzleLevelLocation>(),
    PModuleClass<kOstrelTypeList, PActionLevelLocation>(),
    PModuleClass<kOstrelTypeList, PMenuMissionEndDialog>(),
    PModuleClass<kOstrelTypeList, PContextHUDOption>(),
    PModuleClass<kOstrelTypeList, PContextHUD>(),
    PModuleClass<kOstrelTypeList, PDrop>(),
    PModuleClass<kOstrelTypeList, PCoin>(),
    PModuleClass<kOstrelTypeList, PItemDrop>(),
    PModuleClass<kOstrelTypeList, PItemBox>(),
    PModuleClass<kOstrelTypeList, PEmptyStreetNotifier>(),
    PModuleClass<kOstrelTypeList, PCharRefMover>(),
    PModuleClass<kOstrelTypeList, POstrelInventory>(),
    PModuleClass<kOstrelTypeList, PRadialMenuHUD>(),
    PModuleClass<kOstrelTypeList, PParkingGarage>(),
    PModuleClass<kOstrelTypeList, PCoinRadar>(),
    PModuleClass<kOstrelTypeList, PItemHighlighter>(),
    PModuleClass<kOstrelTypeList, PContextDialog>(),
    PModuleClass<kOstrelTypeList, PDialogHUD>(),
    PModuleClass<kOstrelTypeList, PGreenIsland>(),
    PModuleClass<kOstrelTypeList, PScoreParam>(),
    PModuleClass<kOstrelTypeList, PHUDItem>(),
    PModuleClass<kOstrelTypeList, PHUDItemTouch>(),
    PModuleClass<kOstrelTypeList, PKWCementLevelLocation>(),
    PModuleClass<kOstrelTypeList, PRadioSender>(),
    PModuleClass<kOstrelTypeList, PRadioReceiver>(),
    PModuleClass<kOstrelTypeList, PCharacterGhost>(),
    PModuleClass<kOstrelTypeList, PLockedFreeplayItem>(),
    PModuleClass<kOstrelTypeList, PCredits>(),
    PModuleClass<kOstrelTypeList, PCreditBlock>(),
    PModuleClass<kOstrelTypeList, PXRayHelper>(),
    PModuleClass<kOstrelTypeList, PMenuLeaderboards>(),
    PModuleClass<kOstrelTypeList, PMenuHelp>(),
    PModuleClass<kOstrelTypeList, PLeaderboard>(),
    PModuleClass<kOstrelTypeList, PCarControllerHUD>(),
    PModuleClass<kOstrelTypeList, PDayCycleManager>(),
    PModuleClass<kOstrelTypeList, PDayCycleEffect>(),
    PModuleClass<kOstrelTypeList, PDayCycleRain>(),
    PModuleClass<kOstrelTypeList, PDayCycleLightning>(),
    PModuleClass<kOstrelTypeList, PDayCycleFog>(),
    PModuleClass<kOstrelTypeList, PSocialHelper>(),
    PModuleClass<kOstrelTypeList, PCustomItemLevel>(),
    PModuleClass<kOstrelTypeList, PActionItemPlacementInfo>(),
    PModuleClass<kOstrelTypeList, PMenuCustomItemLevelSelect>(),
    PModuleClass<kOstrelTypeList, PKWMenuProfileSelectPS3>(),
    PModuleClass<kOstrelTypeList, PKWMenuCityInfo>(),
    PModuleClass<kOstrelTypeList, PAnimatedTextToolTip>(),
    PModuleClass<kOstrelTypeList, PKWMenuSpacebuckStore>(),
    PModuleClass<kOstrelTypeList, PHUDTouch>(),
    PModuleClass<kOstrelTypeList, PKWProfileMissionData>(),
    PModuleClass<kOstrelTypeList, PKWProfileItem>(),
    PModuleClass<kOstrelTypeList, PArmyStopperItem>(),
    PModuleClass<kOstrelTypeList, POstrelCampaign>(),
    PModuleClass<kOstrelTypeList, PMenuCampaignSelect>(),
    PModuleClass<kOstrelTypeList, PBehaviourItem>(),
    PModuleClass<kOstrelTypeList, PAsteroidHail>(),
    PModuleClass<kOstrelTypeList, PCarMagnet>(),
    PModuleClass<kOstrelTypeList, PCarSwarm>(),
    PModuleClass<kOstrelTypeList, PSideMission>(),
    PModuleClass<kOstrelTypeList, PSpeedDemon>(),
    PModuleClass<kOstrelTypeList, PZombieKiller>(),
    PModuleClass<kOstrelTypeList, PParkingBoy>(),
    PModuleClass<kOstrelTypeList, PGreenTree>(),
    PModuleClass<kOstrelTypeList, PSurvivalLevelLocation>(),
    PModuleClass<kOstrelTypeList, POstrelSurvivalCity>(),
    PModuleClass<kOstrelTypeList, PMenuSurvivalMissionResults>(),
    PModuleClass<kOstrelTypeList, PActionCamera>(),
    PModuleClass<kOstrelTypeList, PActionCameraTarget>(),
    PModuleClass<kOstrelTypeList, PActionCameraCanvas>(),
    PModuleClass<kOstrelTypeList, PMainEarthDisplay>(),
    PModuleClass<kOstrelTypeList, PMainEarthDisplayMobile>(),
    PModuleClass<kOstrelTypeList, PKWMenuMissionSelectEarth>(),
};

// The import map has its own type list, so it takes up no place among the game's classes:
// PAttributeSetterFloatByCharRefIndex sits at position 7 of the class table, counted from 0, while
// its map sits at position 0 here. Like the class table, this array takes its element type and
// length from its rows, so it needs at least one row, and each further row must yield the same
// type as the first.
constexpr std::array kOstrelImportMaps = {
    PModuleClass<kOstrelImportMapTypeList, PIMapAttributeSetterFloatByCharRefIndex>(),
};

}  // namespace

// Returns a small view by value: the type list, the first row and the number of rows. Nothing is
// copied out of the table, and the caller has nothing to free, because the rows have static
// storage and last as long as the program. They are constants built at compile time, so the view
// can be asked for early in start-up, before other static objects have been constructed, and each
// call gives the same pointers.
PModuleClasses GetOstrelClasses() {
  // The count is that of the rows built here, not that of the name list: 142 rows against 144
  // names, as the two reserved "Unknown" entries have no class and therefore no row. Code walking
  // the rows must use this count, since reading on to 144 would run two rows past the end of the
  // table. Taking it from size() keeps it right when a row is added.
  return {&kOstrelTypeList, kOstrelClasses.data(), int(kOstrelClasses.size())};
}

// The same kind of view for the import map, kept apart from the classes so that
// RegisterOstrelTypes can bind it as a separate, later step. It too points into static storage and
// stays valid for the whole run.
PModuleClasses GetOstrelImportMaps() {
  // The list and the rows must belong together: the rows name kOstrelImportMapTypeList as their
  // template argument, so that list is the one to return with them. Pairing these rows with the
  // list of the classes would set position 0 of the wrong list against the map. The count is 1
  // here.
  return {&kOstrelImportMapTypeList, kOstrelImportMaps.data(), int(kOstrelImportMaps.size())};
}

// Runs four steps in a fixed order. The two binding calls come first, classes before import map,
// which keeps the map behind all the game's classes. The script set is then added from the same
// class view that was bound, and only from that one: the import map is bound but gets no script
// set here. The input map creator comes last, and its place among the creators of the other
// modules depends on when this function is called, so moving the call changes that order too.
void RegisterOstrelTypes() {
  // Binds the 142 rows against the game's type list. It has to stay ahead of the import map, which
  // is registered last of all; putting another binding in front of it would change the order that
  // the ids rest on.
  BindModuleClasses(GetOstrelClasses());
  // Binds the single map row against its own list. The map belongs to
  // PAttributeSetterFloatByCharRefIndex, a class bound by the call above.
  BindModuleClasses(GetOstrelImportMaps());
  // A class of the list not built has its module functions but no method table.
  RegisterModuleScriptSet(GetOstrelClasses());
  // The game's input maps, asked after the engine's, physics', game framework's and editor's.
  AddInputMapCreator(GetOstrelMapCreator());
}
