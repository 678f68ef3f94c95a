#pragma once
// Writes the level "testCity" under a data root through the project's own writers: the level
// folder "levels/testCity/" with its worlds ("world.bwi" and
// "world.bsx", "world_C.bsx"), its texture dictionary
// ("world_textures.dic"), its scene file ("world.pra"), its layers ("layers/<name>.pbl" and the
// editor's "layers/<name>_cement.xml") and its building models ("characters/<name>.dfx" with
// "characters/<name>_textures.dic"), and the entity files under "resources/".
#include <array>
#include <string>

namespace citygen {

// The menu screen: the level "menuScreen" with its backdrop world ("menu.bwi", "menu.bsx"),
// its texture dictionary ("world_textures.dic"), its scene file "menu.pra" (the camera
// "menuCamera", a light and the char ref "mainMenu") and the packed characters "mainMenu" (a
// transform object and a menu item per button, styled "menuButton") and "menuButton" (the
// style: "stateSwitch" with the looks "enabled", "highlighted" and "pressed", "collisionMesh"
// and a caption text), each with its texture dictionary.
inline constexpr const char* kMenuLevel = "menuScreen";
inline constexpr const char* kMenuScene = "menu";
inline constexpr const char* kMenuName = "mainMenu";
inline constexpr const char* kMenuStyle = "menuButton";
inline constexpr const char* kMenuCamera = "menuCamera";
inline constexpr float kMenuCameraDistance = 4.0f;
inline constexpr const char* kTextureMenuEnabled = "menuEnabled";
inline constexpr const char* kTextureMenuHighlighted = "menuHighlighted";
inline constexpr const char* kTextureMenuPressed = "menuPressed";
inline constexpr const char* kTextureMenuBackdrop = "menuBackdrop";

// The city's screen layer "commonScreenLayer" ("layers/commonScreenLayer.pbl" and its editor form):
// the screen camera "cameraScreen" and the char refs of the menu helper's dialog, warning and
// cursor (below); the game's menus are the front end's, so the city shows none of its own.
inline constexpr const char* kCityScreenLayer = "commonScreenLayer";
inline constexpr const char* kScreenCamera = "cameraScreen";
// The menus' own tests put a menu over the city (WriteCityMenu): the char ref "cityMenu" of
// the menu character "mainMenu", which here also carries the menu character
// "cityMenuCharacter" that shows it.
inline constexpr const char* kCityMenu = "cityMenu";
inline constexpr const char* kCityMenuCharacter = "cityMenuCharacter";
// The city menu's slider (0..100, starting at 50) and its radio of three options, below the
// buttons.
inline constexpr const char* kCitySlider = "sliderVolume";
// The slider's style character: a bar from "markerStart" to "markerEnd" (kSliderHalfWidth
// either side of the slider's centre) with a "marker" on it.
inline constexpr const char* kSliderStyle = "menuSlider";
inline constexpr float kSliderHalfWidth = 0.8f;
inline constexpr float kSliderHalfHeight = 0.1f;
inline constexpr float kCitySliderY = -1.0f;
// The radio's options, a row at kCityRadioY kCityRadioSpacing apart around x = 0, take the
// style "menuRadio": the buttons' style kRadioScale as large.
inline constexpr const char* kCityRadio = "radioMode";
inline constexpr int kCityRadioSize = 3;
inline constexpr const char* kRadioStyle = "menuRadio";
inline constexpr float kRadioScale = 0.4f;
inline constexpr float kCityRadioY = -1.25f;
inline constexpr float kCityRadioSpacing = 1.0f;
// Beside the menu, the packed characters the menu helper and the level screens find: the hint
// dialog "menuDialog" (a panel, the texts "textHead" and "textMessage" and the buttons
// "btn0" (OK), "btn1" (yes) and "btn2" (no), styled "menuButton") and the menu cursor
// "menuCursor" (a small marker with the cursor behaviour), each shown by a char ref of its
// name in front of the menu.
inline constexpr const char* kDialogCharacter = "menuDialog";
inline constexpr const char* kCursorCharacter = "menuCursor";
inline constexpr const char* kTextureMenuDialog = "menuDialogPanel";
// The warning panel "menuWarning": a panel behind the texts "textHead" and "textMessage" and
// the icon switch "iconSwitch" (children "none" and "save"), in front of the dialog.
inline constexpr const char* kWarningCharacter = "menuWarning";
inline constexpr const char* kTextureMenuWarning = "menuWarningPanel";
inline constexpr float kWarningDepth = 0.7f;
// The warning is drawn by the menu helper's own camera (two units in front of the layer), so
// its panel (half extents, 0.1 behind the char ref), texts and icon (0.05 in front of it) fit
// that camera's view on a 4:3 screen.
inline constexpr float kWarningHalfWidth = 0.85f;
inline constexpr float kWarningHalfHeight = 0.4f;
inline constexpr float kWarningTextX = -0.8f;
inline constexpr float kWarningHeadY = 0.2f;
inline constexpr float kWarningMessageY = -0.08f;
inline constexpr float kWarningIconX = 0.65f;
inline constexpr float kWarningIconY = 0.2f;
inline constexpr float kDialogDepth = 0.5f;
struct SDialogButton {
  const char* name;
  const char* text;
  float x;  // the button's centre on the line y = kDialogButtonY of the dialog
};
inline constexpr float kDialogButtonY = -0.45f;
// The left end of the dialog's two text lines, and their heights.
inline constexpr float kDialogTextX = -1.7f;
inline constexpr float kDialogHeadY = 0.5f;
inline constexpr float kDialogMessageY = 0.15f;
// Half the height of a dialog text line's box (its glyphs' height follows the box).
inline constexpr float kDialogTextHalfHeight = 0.08f;
// Where a button's caption starts (left of the button's centre) and half the height of its
// box (its glyphs' height follows the box).
inline constexpr float kCaptionX = -0.6f;
inline constexpr float kCaptionHalfHeight = 0.1f;
// The colour of the dialog's and the warning's texts (their material's diffuse, RGB) and the
// colour of the buttons' captions.
inline constexpr unsigned char kPanelTextColour[3] = {240, 240, 225};
inline constexpr unsigned char kCaptionColour[3] = {20, 20, 30};
// btn0 (OK), btn1 (yes), btn2 (no).
const std::array<SDialogButton, 3>& GetDialogButtons();

struct SMenuButton {
  const char* name;
  const char* text;
  const char* event;  // the button's pressed event
  float y;            // the button's centre; every button is centred at x = 0 in the plane z = 0
};
using MenuButtons = std::array<SMenuButton, 3>;
// The buttons, top to bottom.
const MenuButtons& GetMenuButtons();

// "levels/menuScreen/".
std::string GetMenuLevelFolder();
// Writes the menu screen under dataRoot; false, with the failing file logged, when a file was
// not written.
bool WriteMenuScreen(const std::string& dataRoot);
// For the menus' tests, over a city written by WriteTestCity: the menu "mainMenu" with its
// slider and radio and the menu character kCityMenuCharacter, and the city's screen layer
// again with its char ref kCityMenu. False, with the failing file logged, when a file was not
// written.
bool WriteCityMenu(const std::string& dataRoot);

// The level folder below the data root: "levels/testCity/".
std::string GetLevelFolder();

// The layer the game state adds to every level but "main", "updater" and "test", in the data
// root's "layers/" where every level's search finds it: it holds the base bloom
// "bloomBaseEffect|bloom" that a mission switches on.
inline constexpr const char* kCommonLayer = "commonLayer";
bool WriteCommonLayer(const std::string& dataRoot);

// Writes every file under dataRoot (a folder name ending in "/"; folders are made). The node
// classes must be registered. False, with the failing file logged, when a file was not written.
// The game's city has buildingBodies: each building is a static physics body. Without them
// the buildings are plain meshes whose char infos ask for combined geometry.
bool WriteTestCity(const std::string& dataRoot, bool buildingBodies = true);

// The mission level "m1": the city again under "levels/m1/", its ground's materials textured
// "groundAsphalt", "pavementSidewalk01C" and "pavement01C", no level location of its own (the
// mission makes it), the layer "commonMissionLayer" with the failure marker "missionFailedRef"
// and the bloom "pauseBloom", and the empty layers the mission loads ("commonFXLayer",
// "itemLayer"; the screen layers "commonActionScreens", "commonSurvivalScreens",
// "commonOstrelMissionsScreens").
inline constexpr const char* kMissionLevel = "m1";
// The mission's score screens, models of the mission level: the points HUD of
// "commonActionScreens", the briefing and the plain in-game menu of
// "commonOstrelMissionsScreens", and the floating score's model of "commonFXLayer". The first
// three have companion entities; all share the two textures kScreenTextures.
inline constexpr const char* kPointsHud = "pointsHUD";
inline constexpr const char* kBriefing = "missionBriefing";
inline constexpr const char* kInGameMenu = "inGameMenu";
// The end of a mission, in "commonOstrelMissionsScreens" too: the results screen (a model with
// its companion entity), the end dialog, the pause menu and the mission selection (packed
// characters with their menu items).
inline constexpr const char* kResultsScreen = "missionResults";
inline constexpr const char* kEndDialog = "missionEndDialog";
inline constexpr const char* kPauseMenu = "missionPauseMenu";
inline constexpr const char* kSelectionScreen = "missionSelection";
inline constexpr const char* kScoreFXModel = "scoreFX";
// The marker over the item the player may use, with a plate for each item type's icon.
inline constexpr const char* kItemHighlighterModel = "itemHighlighter";
// The HUDs the missions play with, in "commonActionScreens" and "commonPuzzleScreens": the
// context buttons, the dialogs (with the action gameplay's drop hint "collectItemDrop") and
// the place-items HUD's title, timer and state texts.
inline constexpr const char* kContextHud = "contextHUD";
// The model of one context button, instanced 14 times by the context HUD.
inline constexpr const char* kContextHudOption = "contextHUDOption";
inline constexpr const char* kDialogHud = "dialogHUD";
// The texture of the debris icon, the dialog HUD's reward of debris.
inline constexpr const char* kDebrisIcon = "debrisIcon";
inline constexpr const char* kPlaceItemsHud = "placeItemsHUD";
inline constexpr const char* kScreenTextures[] = {"hudText", "hudBar"};
// The mission's destructible buildings, models of the mission level with companion entities and
// the textures "<model>_wall", "<model>_roof" and the shared "glowMarker"; the earthquake's
// effect model with its companion and its texture "<model>_dust"; the earthquake bomb's model
// has a companion entity too.
inline constexpr const char* kMissionBuildings[] = {"ostrelTower", "ostrelHall"};
inline constexpr const char* kQuakeFXModel = "earthquakeBombFX";
// The puff the missions' effect servers play (a joint breaking, an item used or picked up), a
// model of the data root with the texture "<model>_skin".
inline constexpr const char* kMissionPuffModel = "missionPuff";
// The lightning's flash of the server "lightFX|specialFXCharServer", a bare model of the data
// root with its companion (player and light helper), and the point light it carries, the layer
// object "<kLightningLightName>-1" of "commonFXLayer".
inline constexpr const char* kLightningFlashModel = "lightningFlash";
inline constexpr const char* kLightningLightName = "lightningLight";
bool WriteMissionLevel(const std::string& dataRoot);
// The test level "test": the menu's backdrop world, a scene of camera and lights, and the layer
// "test" with the level location "Test" and the camera object "startCam".
inline constexpr const char* kTestLevel = "test";
inline constexpr const char* kTestStartCamera = "startCam";
bool WriteTestLevel(const std::string& dataRoot);
// What the level editor loads into a level of its own, under the data root's "layers/" and
// "characters/": a new level's layer "newLevel" with the walkable area's four markers
// "walkabilityBoundaryRef<Up|Right|Down|Left>", the empty mission's layer
// "templateEmptyMission" with its ground, the editor's layer "cementLayer" with the camera
// object "playerCamera" and the editor camera, the layer "editorDefaultMissionElements", the
// screen layer "cementScreenLayer" (the screen camera and the hint dialog's char ref, with the
// dialog, the button style and the menu textures in the data root), the empty screen layer
// "commonScreenLayer", and the models of the editor's pieces, the marker and the ground.
inline constexpr const char* kCementLayer = "cementLayer";
inline constexpr const char* kCementScreenLayer = "cementScreenLayer";
inline constexpr const char* kDefaultMissionElementsLayer = "editorDefaultMissionElements";
inline constexpr const char* kCementCameraObject = "playerCamera";
// The editor cursor's model and the char ref that shows it.
inline constexpr const char* kCementCursorModel = "cementCursor";
inline constexpr const char* kWalkabilityMarkerModel = "walkabilityMarker";
inline constexpr const char* kCementGroundModel = "cementGround";
inline constexpr float kCementGroundHalfSize = 500.0f;
inline constexpr float kWalkableHalfSize = 40.0f;
bool WriteCementLevelContent(const std::string& dataRoot);
// The front end's level "main" (FrontEndWriter.h).
inline constexpr const char* kMainLevel = "main";
bool WriteMainLevel(const std::string& dataRoot);

}  // namespace citygen
