/*
 * Holds two constant tables of class names in which the position of a name is the information:
 * registration ties the game's classes to the positions of the first table, and the one import map
 * to the second. The tables contain no pointers to classes, so this header needs none of the class
 * headers. Because order carries the meaning, inserting, removing or swapping a row in the middle
 * shifts what later rows stand for. Both tables are inline, so every source file that includes
 * them shares one copy.
 */
#pragma once

// The game's classes in registration order, registered after the level editor's
// (PTypeLists.h). Data only: the game's registration binds its classes to these positions.
// The module holds 144 ids; the last two are reserved ("Unknown": found by no name, create
// nothing) until their classes are known, so the import maps keep their ids.
inline constexpr const char* kOstrelTypeNames[] = {
    "PMissionItem", "POstrelMission", "POstrelCity", "POstrelMissionManager",
    "POstrelStoreItem", "POstrelCheatMenu", "PMenuSaveLoad",
    "PAttributeSetterFloatByCharRefIndex", "PMenuCredits", "POstrelLevelLocation",
    "PUpdaterGameState", "PUpdaterLevelLocation", "PUpdaterMenu", "PContentDescriptor",
    "PKWProfileCityData", "PKWProfilePreferences", "PKWProfileStat", "PKWProfile",
    "PKWProfileManager", "POstrelGameState", "PWalkableBox", "POstrelModelCharacter",
    "PPedestrian", "PPlayerCharacter", "PWalkingPlayerCharacter", "PHoveringPlayerCharacter",
    "PUFOCharacter", "PUFOBarrier", "PTest", "PKWMenuSplash", "PKWMenuProfileSelect",
    "PKWMenuNewProfile", "PKWMenuMain", "PKWMenuOptions", "PKWMenuCitySelect",
    "PKWMenuMissionSelect", "PMain", "POstrelCursor", "POstrelActionCursor", "POstrelCamera",
    "PPlaceItemsGameplay", "PPlaceItemsAction", "PPlaceItemsPuzzle", "PItem", "PActionItem",
    "PItemController", "PCarController", "PEngineStarter", "PCharRefController",
    "PCraneController", "PUFOItemController", "PUFOBallController", "PUFODebrisBallController",
    "PUFOMagnetController", "PRollingBallController", "PDebrisBall", "PEarthquakeBomb",
    "PMissileLauncher", "PMissile", "PTrafficLight", "PTrafficLightSet",
    "PTrafficLightJunction", "PMenuPointsHUD", "PMenuPlaceItemsHUD", "PRoutePointsEvent",
    "POstrelBuilding", "PMenuMissionOptions", "PMenuMissionSelection", "PMenuMissionBriefing",
    "PMenuMissionResults", "PMissionLevelLocation", "PPuzzleLevelLocation",
    "PActionLevelLocation", "PMenuMissionEndDialog", "PContextHUDOption", "PContextHUD",
    "PDrop", "PCoin", "PItemDrop", "PItemBox", "PEmptyStreetNotifier", "PCharRefMover",
    "POstrelInventory", "PRadialMenuHUD", "PParkingGarage", "PCoinRadar", "PItemHighlighter",
    "PContextDialog", "PDialogHUD", "PGreenIsland", "PScoreParam", "PHUDItem", "PHUDItemTouch",
    "PKWCementLevelLocation", "PRadioSender", "PRadioReceiver", "PCharacterGhost",
    "PLockedFreeplayItem", "PCredits", "PCreditBlock", "PXRayHelper", "PMenuLeaderboards",
    "PMenuHelp", "PLeaderboard", "PCarControllerHUD", "PDayCycleManager", "PDayCycleEffect",
    "PDayCycleRain", "PDayCycleLightning", "PDayCycleFog", "PSocialHelper", "PCustomItemLevel",
    "PActionItemPlacementInfo", "PMenuCustomItemLevelSelect", "PKWMenuProfileSelectPS3",
    "PKWMenuCityInfo", "PAnimatedTextToolTip", "PKWMenuSpacebuckStore", "PHUDTouch",
    "PKWProfileMissionData", "PKWProfileItem", "PArmyStopperItem", "POstrelCampaign",
    "PMenuCampaignSelect", "PBehaviourItem", "PAsteroidHail", "PCarMagnet", "PCarSwarm",
    "PSideMission", "PSpeedDemon", "PZombieKiller", "PParkingBoy", "PGreenTree",
    "PSurvivalLevelLocation", "POstrelSurvivalCity", "PMenuSurvivalMissionResults",
    "PActionCamera", "PActionCameraTarget", "PActionCameraCanvas", "PMainEarthDisplay",
    "PMainEarthDisplayMobile", "PKWMenuMissionSelectEarth", "Unknown", "Unknown",
};
// The length comes from the rows: 142 named classes plus the 2 reserved ones make 144. With 8-byte
// pointers that is 1152 / 8 = 144. A forgotten comma also stops the build here, since C++ joins
// neighbouring string literals into one and the count drops to 143. Only the length is checked:
// two swapped names still pass, so compare the order by hand. A new class fits by taking over a
// reserved row, which leaves the length as it is.
static_assert(sizeof(kOstrelTypeNames) / sizeof(kOstrelTypeNames[0]) == 144);

// The import map of PAttributeSetterFloatByCharRefIndex, registered last of all.
inline constexpr const char* kOstrelImportMapTypeNames[] = {
    "PIMapAttributeSetterFloatByCharRefIndex",
};
// Pins the second table to one row, matching the single row of the import map table in
// OstrelTypes.cpp. A further import map needs a row in both places and a new number here.
static_assert(sizeof(kOstrelImportMapTypeNames) / sizeof(kOstrelImportMapTypeNames[0]) == 1);
