// The play-through: the game's application object run in this process, headless, started in a
// mission, on a fixed step. Between turns a script of the player's input (pointer positions,
// mouse buttons, keys) is pushed as window events, and the run's state is read; after the run
// the log is read. The game's process-wide objects and its interpreter start once per process:
// one run per process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/QuitFlag.h"
#include "core/PLogOutput.h"
#include "core/PackTestFiles.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/world/PActionItem.h"
#include "game/world/PDrops.h"
#include "game/world/PHazards.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/frontend/PContextHUD.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PItemHUDs.h"
#include "game/world/PStreetHelpers.h"
#include "game/world/POstrelCharacters.h"
#include "game/world/PInventoryItem.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PUFOCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PBoundingBox.h"
#include "game/world/POstrelInventory.h"
#include "engine/PSettings.h"
#include "gamemodule/PLevelLocation.h"
#include "gamemodule/PMenuCharacter.h"
#include "gamemodule/PMusicPlayer.h"
#include "gfx/PMaterial.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/text/P3DText.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemStyle.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/GameRun.h"
#include "support/MissionRun.h"
#include "support/TestEnv.h"

// The window stays until the process ends, and with it the driver's own allocations.
extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 2600;  // the automated run's bound; the run quits well before
// How long the play-through watches the buildings fall after the last item.
constexpr int kCollapseTurns = 300;
// How long the completed mission waits for a crushed pedestrian's ghost (its body comes to rest
// first, at the latest 10 s after its death) before the results are called up.
constexpr int kGhostTurns = 900;
constexpr int kWidth = gamerun::kWidth;
constexpr int kHeight = gamerun::kHeight;
constexpr const char* kMission = "m1";

// One input of the script: at a turn counted from the step that queued it.
struct SInput {
  enum Kind { kPointer, kButtonDown, kButtonUp, kKeyDown, kKeyUp } kind;
  int x = 0;  // pointer position in window pixels
  int y = 0;
  int code = SDL_BUTTON_LEFT;  // mouse button or SDL key code
};

void Push(const SInput& input) {
  static int lastX = 0, lastY = 0;
  SDL_Event event{};
  switch (input.kind) {
    case SInput::kPointer:
      event.type = SDL_MOUSEMOTION;
      event.motion.x = input.x;
      event.motion.y = input.y;
      event.motion.xrel = input.x - lastX;
      event.motion.yrel = input.y - lastY;
      lastX = input.x;
      lastY = input.y;
      break;
    case SInput::kButtonDown:
    case SInput::kButtonUp:
      event.type = input.kind == SInput::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.button = Uint8(input.code);
      event.button.state = input.kind == SInput::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = lastX;
      event.button.y = lastY;
      break;
    case SInput::kKeyDown:
    case SInput::kKeyUp:
      event.type = input.kind == SInput::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = input.kind == SInput::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.sym = input.code;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(input.code);
      break;
  }
  SDL_PushEvent(&event);
}

// What the turns saw.
struct SRun : gamerun::SSteps {
  int enteredTurn = -1;  // the mission's level location runs
  std::string currentMission;
  int playMode = 0;
  std::vector<std::string> missingLayers;
  int roads = 0;                     // materials of the texture "groundAsphalt"
  int projectedRoads = 0;            // of them, those with texture projection on
  bool hudInitialized = false;       // the points HUD of "commonActionScreens"
  std::string hudPoints;             // its "pointsText"
  bool scoreServerFound = false;     // its floating score's server
  int pointerX = -1, pointerY = -1;  // controller 0's pointer after the injected move
  bool pressSeen = false;            // the button set down read as a press
  bool releaseSeen = false;
  PLevelLocation* firstLocation = nullptr;
  int reloadedTurn = -1;  // a new level location of the mission after the forced reload
  int quitTurn = -1;
  float musicBefore = 0.0f;  // the music's fade when it was suspended
  float musicAfter = 1.0f;   // and three turns later
  // The item templates of "itemLayer" the inventory found, bound to a char ref and hidden.
  std::vector<std::string> boundHiddenTemplates;
  PActionItem* barrel = nullptr;  // the barrel the placement test puts down
  int barrelInBuilding = -1;      // its placement test inside a building (1: free)
  int barrelOnStreet = -1;        // and on a street crossing
  // The gameplay view: the gameplay camera owns the current camera once the gameplay starts;
  // the cursor under an injected pointer, the point the test finds under the pointer and the
  // heights the cursor may stand at (the ground, the roofs near it); the UFO's horizontal
  // distance to the cursor then and a while later.
  std::string currentCamera;
  bool gameplayCameraOwnsIt = false;
  PVec3 cursorAt{-1.0f, -1.0f, -1.0f};
  PVec3 groundUnderPointer{-2.0f, -2.0f, -2.0f};
  std::vector<float> standHeights;
  float ufoDistanceBefore = -1.0f;
  float ufoDistanceAfter = -1.0f;
  float ufoHeight = -1.0f;
  // The contract signed: the action location's placement with the gameplay placing and the
  // barrel's slot on the context HUD's first button.
  int placementTurn = -1;
  int gameplayState = -1;
  bool itemOnContextButton = false;
  // The play: the camera turned with its rotate axis, each item placed with the pointer and a
  // click, and what followed.
  float cameraTurned = 0.0f;
  int placed = 0;               // the items that left the inventory
  float worstPlacement = 0.0f;  // the farthest a used item lay from its target point
  int target = 0;               // the item being placed (0-2 barrels, 3 the bomb)
  PVec3 targetPoint{0.0f, 0.0f, 0.0f};
  int stockBefore = 0;
  bool completed = false;
  int destroyed = 0;
  int brokenJoints = 0;  // of both buildings
  int buildings = 0;
  int total = 0;
  int highestCombo = -1;
  PActionItem* inHand = nullptr;  // the item the click is to use
  // The first barrel chosen on the item HUD, the bomb in hand before: Space opens the radial
  // menu, the pointer goes to the barrels' entry, a left click closes the menu and makes it
  // the item in hand.
  // 0 Space down, 1 up, 2 waiting for the menu, 3 pointed, 4 clicked, 5 done.
  int radialPhase = 0;
  int radialPhaseTurn = 0;
  bool radialOpened = false;      // the inventory's radial menu enabled, the game paused
  bool radialEntryLit = false;    // the barrels' entry highlighted under the pointer
  bool radialClosed = false;      // the click closed it, the game resumed
  bool radialChoseItem = false;   // its selection the item in hand and on context button 0
  bool radialClickSpent = false;  // the closing click placed nothing
  bool combinerIsCharRef = false;
  // The end of the mission: its states as they came, the results' total, the level after the
  // end dialog.
  std::vector<std::string> missionStates;
  std::string resultsTotal;    // the results screen's "txtTotalPoints"
  int completedTurn = -1;      // MISSION_COMPLETED reached
  int resultsCalledTurn = -1;  // the click that calls up the results
  int resultsTurn = -1;        // the results screen enabled
  int endDialogTurn = -1;      // the end dialog enabled
  int mainTurn = -1;           // the level "main" runs
  // The debris pick-up (84, the right button) held from the first broken joint until the
  // results show: the pulled debris that reached the UFO and the inventory's coin gifts.
  int holdTurn = -1;
  int releaseTurn = -1;
  int debrisArrived = 0;
  int coinGifts = 0;
  std::vector<PPxActor*> pulled;
  int mostTracked = 0;  // the most fallen pieces the gameplay tracked at once
  int mostPulled = 0;   // and pulled at once
  // The item box on the first building: the joints it watches, and the drops it released.
  int boxJoints = 0;
  int boxHeld = 0;
  int boxReleased = 0;
  bool boxOpened = false;
  // The dialog HUD: each dialog fully shown, as "<first|replay>:<name>" (the level as first
  // loaded, or again after the forced reload), the first one's text, list index and turns.
  std::vector<std::string> dialogsShown;
  std::string dialogOn;  // the dialog shown now
  std::string firstDialog;
  std::string firstDialogText;
  int firstDialogIndex = -1;
  int firstDialogShownTurn = -1;
  int firstDialogClosedTurn = -1;
  // The context HUD in the placement: shown, its first button's option shown at the start
  // anchor; the click's use waiting on that button for the physics step.
  bool contextShown = false;
  float contextFromAnchor = -1.0f;
  bool usePending = false;
};
SRun g_run;
gamerun::SCoinCounter g_coins;

PController* Controller() { return GetControllerMaster()->GetController(0); }

void CheckMissionLevel() {
  POstrelMissionManager* manager = GetMissionManager();
  POstrelMission* mission = manager != nullptr ? manager->GetCurrentMission() : nullptr;
  g_run.currentMission = mission != nullptr ? mission->GetName() : "";
  g_run.playMode = manager != nullptr ? manager->GetPlayMode() : 0;
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  for (const char* layer : {"commonFXLayer", "commonMissionLayer", "itemLayer"}) {
    if (level->GetLayerByName(layer) == nullptr) {
      g_run.missingLayers.push_back(layer);
    }
  }
  PMenuCharacter* hud = GetLevelLocation()->GetMenuCharacterByType(PMenuPointsHUD::s_typeId);
  if (hud != nullptr && hud->GetCharacter() != nullptr) {
    g_run.hudInitialized = hud->IsInitialized();
    PSpecialFXTrigger* trigger = static_cast<PMenuPointsHUD*>(hud)->GetScoreFXTrigger();
    g_run.scoreServerFound = trigger != nullptr && trigger->GetServer() != nullptr;
    auto* text = dynamic_cast<PObject*>(hud->GetCharacter()->GetObjectByName("pointsText"));
    PShape* shape = text != nullptr ? text->GetShape() : nullptr;
    if (shape != nullptr && shape->IsOfType(P3DText::s_typeId)) {
      g_run.hudPoints = static_cast<P3DText*>(shape)->GetText();
    }
  }
  for (const char* screen :
       {"commonActionScreens", "commonSurvivalScreens", "commonOstrelMissionsScreens"}) {
    if (level->GetLevelScreens()->GetScreenGroupByName(screen) == nullptr) {
      g_run.missingLayers.push_back(screen);
    }
  }
  // The road surfaces of the game's level location on the level's materials.
  if (auto* characters = dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters())) {
    for (int c = 0; c < characters->GetCharacters().GetCount(); ++c) {
      PCharacter* character = characters->GetCharacters().Get(c);
      if (character == nullptr) {
        continue;
      }
      for (PMaterial* material : character->GetMaterials()) {
        if (material != nullptr && std::string(material->GetTextureName()) == "groundAsphalt") {
          g_run.projectedRoads += material->GetProjection() != 0 ? 1 : 0;
          g_run.roads += 1;
        }
      }
    }
  }
}

// The templates of "itemLayer" as the mission's inventory holds them, and the barrel the
// placement test moves: the selected one in stock, else a new one of the template.
void CheckItems() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  if (inventory == nullptr) {
    return;
  }
  for (const char* name : {"PlaceableExplosiveBarrel", "EarthquakeBombItem", "ArmyStopperItem"}) {
    PActionItem* item = inventory->GetItemTemplateByName(name);
    if (item != nullptr && item->GetCharRef() != nullptr && item->GetCharRef()->GetVisible() == 0) {
      g_run.boundHiddenTemplates.push_back(name);
    }
  }
  PInventoryItem* slot = inventory->GetSlot(PActionItem::kExplosiveBarrel);
  g_run.barrel = slot != nullptr ? slot->GetFirstItem() : nullptr;
  if (g_run.barrel == nullptr) {
    g_run.barrel = inventory->SpawnItemByName("PlaceableExplosiveBarrel");
  }
}

// The barrel, held, over the ground point of the named object of the level.
bool HoldBarrelAt(const char* objectName) {
  PDNode* node = GetGlobalMainGroup()->GetLevel()->GetObjectByName(objectName);
  if (g_run.barrel == nullptr || node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return false;
  }
  const PVec3 at = static_cast<PObject*>(node)->GetWorldPositionValue();
  g_run.barrel->Grab();
  g_run.barrel->SetGrabbedVisible(true);
  g_run.barrel->SetPlacedPosition(PVec3{at.x, 0.0f, at.z});
  return true;
}

// Where the ray through the pointer's pixel meets the ground, and the heights the cursor may
// stand at there: 0, and the top of every char ref whose box reaches over the point.
void FindGroundUnderPointer(int x, int y) {
  PCamera* camera = GetCameraMaster()->GetCurrentCamera();
  if (camera == nullptr) {
    return;
  }
  PVec3 near{}, far{};
  camera->ScreenToWorld(PVec2{float(x), float(y)}, 10.0f, near);
  camera->ScreenToWorld(PVec2{float(x), float(y)}, 20.0f, far);
  const float t = -near.y / (far.y - near.y);
  g_run.groundUnderPointer =
      PVec3{near.x + (far.x - near.x) * t, 0.0f, near.z + (far.z - near.z) * t};
  g_run.standHeights = {0.0f};
  auto* characters =
      dynamic_cast<PLevelCharacters*>(GetGlobalMainGroup()->GetLevel()->GetLevelCharacters());
  const float reach = 1.0f;  // the cursor's box is no wider than this
  for (int i = 0; characters != nullptr && i < characters->GetCharRefs().GetCount(); ++i) {
    POCharRef* charRef = characters->GetCharRefs().Get(i);
    PBoundingBox* box = charRef != nullptr ? charRef->GetWorldBoundingBox() : nullptr;
    const PVec3& p = g_run.groundUnderPointer;
    if (box != nullptr && box->GetRadius() > 0.0f && p.x >= box->GetMin().x - reach &&
        p.x <= box->GetMax().x + reach && p.z >= box->GetMin().z - reach &&
        p.z <= box->GetMax().z + reach) {
      g_run.standHeights.push_back(box->GetMax().y);
    }
  }
}

float UFODistanceToCursor() {
  PUFOCharacter* ufo = GetUFOCharacter();
  POstrelCursor* cursor =
      GetPlaceItemsGameplay() != nullptr ? GetPlaceItemsGameplay()->GetCursor() : nullptr;
  if (ufo == nullptr || ufo->GetCharRef() == nullptr || cursor == nullptr) {
    return -1.0f;
  }
  const PVec3 at = ufo->GetCharRef()->GetWorldPositionValue();
  const PVec3& to = cursor->GetPosition();
  return std::hypot(at.x - to.x, at.z - to.z);
}

float CameraYaw() {
  POstrelCamera* camera = GetOstrelCamera();
  return camera != nullptr ? camera->GetRotation().value : 0.0f;
}

PMenuPointsHUD* PointsHUD() {
  PLevelLocation* location = GetLevelLocation();
  PMenuCharacter* hud =
      location != nullptr ? location->GetMenuCharacterByType(PMenuPointsHUD::s_typeId) : nullptr;
  return static_cast<PMenuPointsHUD*>(hud);
}

int TargetType() {
  return g_run.target < 3 ? PActionItem::kExplosiveBarrel : PActionItem::kEarthquakeBomb;
}

PActionItem* FirstOfStock(int type) {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PInventoryItem* slot = inventory != nullptr ? inventory->GetSlot(type) : nullptr;
  return slot != nullptr ? slot->GetFirstItem() : nullptr;
}

int StockOf(int type) {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PInventoryItem* slot = inventory != nullptr ? inventory->GetSlot(type) : nullptr;
  return slot != nullptr ? slot->GetStock().GetCount() : 0;
}

// The target buildings of the level, in the characters' order.
std::vector<POstrelBuilding*> Buildings() {
  std::vector<POstrelBuilding*> out;
  auto* characters = dynamic_cast<PLevelCharacters*>(GetCurrentLevel()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    PBehaviour* node = character != nullptr
                           ? character->GetDependencyNodeByType(POstrelBuilding::s_typeId)
                           : nullptr;
    // The green island's shed stands beyond the walkable area: no target of the mission.
    const bool shed = character->GetCharRef() != nullptr &&
                      std::string(character->GetCharRef()->GetName()).rfind("islandShed", 0) == 0;
    if (node != nullptr && !shed) {
      out.push_back(static_cast<POstrelBuilding*>(node));
    }
  }
  return out;
}

// The street beside a target building: two barrels at the first one's two sides, one at the
// second's side facing the first, the bomb half way between them; in hand, with the pointer
// on its point of the screen.
bool AimAtTarget() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PCamera* camera = GetCameraMaster()->GetCurrentCamera();
  const std::vector<POstrelBuilding*> buildings = Buildings();
  if (inventory == nullptr || camera == nullptr || buildings.size() < 2 ||
      buildings[0]->GetCharRef() == nullptr || buildings[1]->GetCharRef() == nullptr) {
    return false;
  }
  const PVec3 first = buildings[0]->GetCharRef()->GetWorldPositionValue();
  const PVec3 second = buildings[1]->GetCharRef()->GetWorldPositionValue();
  const float dx = second.x - first.x;
  const float dz = second.z - first.z;
  const float length = std::max(std::hypot(dx, dz), 1e-3f);
  const float ux = dx / length;
  const float uz = dz / length;
  // From each building's centre: its half footprint and a barrel's half width out.
  constexpr float kBeside = 4.2f;
  switch (g_run.target) {
    case 0:
      g_run.targetPoint = PVec3{first.x + ux * kBeside, 0.0f, first.z + uz * kBeside};
      break;
    case 1:
      g_run.targetPoint = PVec3{first.x - ux * kBeside, 0.0f, first.z - uz * kBeside};
      break;
    case 2:
      g_run.targetPoint = PVec3{second.x - ux * kBeside, 0.0f, second.z - uz * kBeside};
      break;
    default:
      g_run.targetPoint = PVec3{(first.x + second.x) * 0.5f, 0.0f, (first.z + second.z) * 0.5f};
      break;
  }
  // The item in hand: the first barrel was chosen on the radial menu.
  if (g_run.target > 0) {
    inventory->SetSelectedOption(inventory->GetSlot(TargetType()));
  }
  PVec2 screen{};
  camera->WorldToScreen(g_run.targetPoint, screen);
  Push({SInput::kPointer, int(screen.x), int(screen.y)});
  return true;
}

void WatchPoints() {
  const std::vector<POstrelBuilding*> buildings = Buildings();
  g_run.buildings = int(buildings.size());
  g_run.destroyed = 0;
  g_run.brokenJoints = 0;
  for (POstrelBuilding* building : buildings) {
    g_run.destroyed += building->GetDamagedFraction() >= 1.0f ? 1 : 0;
    g_run.brokenJoints += building->GetBrokenJointCount();
  }
  PMenuPointsHUD* points = PointsHUD();
  if (points != nullptr) {
    g_run.total = points->GetTotal();
    g_run.highestCombo = std::max(g_run.highestCombo, points->GetComboLevelIndex());
  }
  PLevelLocation* location = GetLevelLocation();
  const int state = location != nullptr ? location->GetStateIndex() : -1;
  g_run.completed = g_run.completed || state == PMissionLevelLocation::COMPLETION_CUTSCENE ||
                    state == PMissionLevelLocation::MISSION_COMPLETED;
}

PItemBox* FindItemBox() {
  auto* characters = dynamic_cast<PLevelCharacters*>(GetCurrentLevel()->GetLevelCharacters());
  for (int c = 0; characters != nullptr && c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    PBehaviour* node =
        character != nullptr ? character->GetDependencyNodeByType(PItemBox::s_typeId) : nullptr;
    if (node != nullptr) {
      return static_cast<PItemBox*>(node);
    }
  }
  return nullptr;
}

// The street life from the placement on: each pedestrian's first box, whether it went on to
// another and whether it died; the ghosts that rose.
struct SStreetLife {
  PWalkableBox* firstBox = nullptr;
  bool walked = false;
  bool dead = false;
};
std::map<PPedestrian*, SStreetLife> g_street;
std::set<PCharacterGhost*> g_ghosts;

void WatchPedestrians() {
  for (PWalkableBox* box : PWalkableBox::GetBoxList()) {
    for (PPedestrian* pedestrian : box->GetPedestrians()) {
      SStreetLife& life = g_street[pedestrian];
      if (life.firstBox == nullptr) {
        life.firstBox = box;
      }
      life.walked = life.walked || box != life.firstBox;
      const int state = pedestrian->GetStateIndex();
      life.dead = life.dead || (state >= POstrelModelCharacter::MODEL_DEAD &&
                                state <= POstrelModelCharacter::MODEL_FADE_OUT);
    }
  }
  // The ghosts are the characters of the effects the ghost server plays.
  PGroup* fx = GetCurrentLevel()->GetLayerByName(POstrelModelCharacter::kFXLayer);
  auto* server = fx != nullptr ? dynamic_cast<PSpecialFXCharServer*>(
                                     fx->FindNodeByPath(POstrelModelCharacter::kGhostServer))
                               : nullptr;
  for (int i = 0; server != nullptr && i < server->GetBehaviours().GetCount(); ++i) {
    auto* effect = dynamic_cast<PSpecialFXBehaviour*>(server->GetBehaviours().Get(i));
    POCharRef* charRef = effect != nullptr ? effect->GetCharRef() : nullptr;
    PCharacter* character = charRef != nullptr ? charRef->GetCharacter() : nullptr;
    auto* ghost = character != nullptr
                      ? dynamic_cast<PCharacterGhost*>(character->GetDependencyNodeByName("ghost"))
                      : nullptr;
    if (ghost != nullptr && ghost->GetActive()) {
      g_ghosts.insert(ghost);
    }
  }
}

// Whether a crushed pedestrian still lies dead, its ghost yet to rise.
bool AGhostIsDue() {
  for (const auto& [pedestrian, life] : g_street) {
    if (life.dead && pedestrian->GetStateIndex() == POstrelModelCharacter::MODEL_DEAD) {
      return true;
    }
  }
  return false;
}

// From the first broken joint of the buildings the right button is held; the debris it pulls
// flies to the UFO, and each piece arriving hidden is a coin of the inventory.
void WatchCollecting() {
  if (PItemBox* box =
          GetLevelLocation() != nullptr && GetCurrentLevel() != nullptr ? FindItemBox() : nullptr) {
    g_run.boxJoints = std::max(g_run.boxJoints, box->GetWatchedJointCount());
    g_run.boxHeld = std::max(g_run.boxHeld, box->GetHeldCount());
    g_run.boxReleased = std::max(g_run.boxReleased, box->GetReleasedCount());
    g_run.boxOpened = g_run.boxOpened || box->GetStateIndex() == PItemBox::OPENED;
  }
  if (g_run.holdTurn < 0 && g_run.step >= 17 && g_run.step <= 20) {
    int broken = 0;
    for (POstrelBuilding* building : Buildings()) {
      broken += building->GetBrokenJointCount();
    }
    if (broken > 0) {
      g_run.holdTurn = g_run.turn;
      Push({SInput::kButtonDown, 0, 0, SDL_BUTTON_RIGHT});
      g_coins.Listen(POstrelInventory::GetGlobal());
    }
  }
  if (g_run.holdTurn < 0 || g_run.releaseTurn >= 0) {
    return;
  }
  g_run.coinGifts = g_coins.gifts;
  auto* action = dynamic_cast<PPlaceItemsAction*>(GetPlaceItemsGameplay());
  // Once every item is placed, every few turns the pointer goes over the first piece of debris
  // inside the collect area, as a player would chase it: where pieces land varies between runs.
  PCamera* camera = GetCameraMaster()->GetCurrentCamera();
  if (action != nullptr && camera != nullptr && g_run.step >= 20 &&
      (g_run.turn - g_run.holdTurn) % 8 == 4) {
    for (const auto& record : action->GetDroppedActors()) {
      if (record->actor.Get() != nullptr && record->source.Get() != nullptr &&
          record->outside == 0) {
        PVec2 screen{};
        camera->WorldToScreen(record->position, screen);
        Push({SInput::kPointer, int(screen.x), int(screen.y)});
        break;
      }
    }
  }
  if (action != nullptr) {
    g_run.mostTracked = std::max(g_run.mostTracked, int(action->GetDroppedActors().size()));
    g_run.mostPulled = std::max(g_run.mostPulled, action->GetPulledActors().GetCount());
  }
  std::vector<PPxActor*> now;
  if (action != nullptr) {
    PBaseArray<PPxActor>& list = action->GetPulledActors();
    for (int i = 0; i < list.GetCount(); ++i) {
      now.push_back(list[i]);
    }
  }
  for (PPxActor* actor : g_run.pulled) {
    if (std::find(now.begin(), now.end(), actor) == now.end() && actor->GetVisible() == 0) {
      ++g_run.debrisArrived;
    }
  }
  g_run.pulled = now;
  if (g_run.step >= 22) {
    g_run.releaseTurn = g_run.turn;
    Push({SInput::kButtonUp, 0, 0, SDL_BUTTON_RIGHT});
  }
}

// The dialog the dialog HUD shows, recorded once each time it is fully shown; its closing.
void WatchDialogs() {
  PDialogHUD* hud = PDialogHUD::GetCurrent();
  PContextDialog* first = hud != nullptr ? hud->GetFirstQueued() : nullptr;
  const bool shown = first != nullptr && hud->GetStateIndex() == PMenuCharacter::ENABLED;
  if (shown && g_run.dialogOn != first->GetName()) {
    g_run.dialogOn = first->GetName();
    const bool replay = GetLevelLocation() != g_run.firstLocation;
    g_run.dialogsShown.push_back((replay ? "replay:" : "first:") + g_run.dialogOn);
    if (g_run.firstDialog.empty()) {
      g_run.firstDialog = g_run.dialogOn;
      g_run.firstDialogText = hud->GetShownText();
      g_run.firstDialogIndex = hud->IndexOfDialog(first->GetName());
      g_run.firstDialogShownTurn = g_run.turn;
    }
  } else if (!shown && !g_run.dialogOn.empty()) {
    // Closed by the HUD itself, not gone with its level.
    if (hud != nullptr && g_run.dialogOn == g_run.firstDialog && g_run.firstDialogClosedTurn < 0) {
      g_run.firstDialogClosedTurn = g_run.turn;
    }
    g_run.dialogOn.clear();
  }
}

// The context HUD's first button in the placement: how far its char ref stands from the start
// anchor (-1 when the HUD, the button or the anchor is missing or hidden).
void CheckContextButtons() {
  PContextHUD* context = PContextHUD::GetCurrent();
  PContextHUDOption* button = context != nullptr ? context->GetOptionButton(0) : nullptr;
  PCharacter* character = context != nullptr ? context->GetCharacter() : nullptr;
  auto* anchor = character != nullptr
                     ? dynamic_cast<PObject*>(character->GetObjectByName(PContextHUD::kStartAnchor))
                     : nullptr;
  g_run.contextShown = context != nullptr && context->IsEnabled() != 0;
  if (button == nullptr || anchor == nullptr || button->IsEnabled() == 0 ||
      button->GetRootObject() == nullptr) {
    return;
  }
  const PVec3 at = button->GetRootObject()->GetWorldPositionValue();
  const PVec3 start = anchor->GetWorldPositionValue();
  g_run.contextFromAnchor = std::hypot(at.x - start.x, at.y - start.y);
}

PRadialMenuHUD* RadialMenu() {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  return inventory != nullptr ? dynamic_cast<PRadialMenuHUD*>(inventory->GetRadialMenu()) : nullptr;
}

// The position of the slot in the inventory, the radial menu's entry name, -1 when none.
int SlotPosition(const PInventoryItem* slot) {
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  int at = 0;
  for (const auto& entry : inventory->GetSlots()) {
    if (entry.second.get() == slot) {
      return at;
    }
    ++at;
  }
  return -1;
}

// The target's item chosen on the item HUD's radial menu, one phase a few turns after the
// other; true once chosen.
bool ChooseOnRadialMenu() {
  const int waited = g_run.turn - g_run.radialPhaseTurn;
  POstrelInventory* inventory = POstrelInventory::GetGlobal();
  PRadialMenuHUD* menu = RadialMenu();
  PInventoryItem* chosen = inventory != nullptr ? inventory->GetSlot(TargetType()) : nullptr;
  PInventoryItem* bomb =
      inventory != nullptr ? inventory->GetSlot(PActionItem::kEarthquakeBomb) : nullptr;
  if (menu == nullptr || chosen == nullptr || bomb == nullptr) {
    g_run.Fail("no radial menu or no barrel or bomb slot");
    return true;
  }
  auto next = [](int phase) {
    g_run.radialPhase = phase;
    g_run.radialPhaseTurn = g_run.turn;
  };
  switch (g_run.radialPhase) {
    case 0:  // another item in hand; Space (83) toggles the menu open
      inventory->SetSelectedOption(bomb);
      Push({SInput::kKeyDown, 0, 0, SDLK_SPACE});
      next(1);
      return false;
    case 1:
      if (waited >= 2) {
        Push({SInput::kKeyUp, 0, 0, SDLK_SPACE});
        next(2);
      }
      return false;
    case 2: {  // open: the pointer to the barrels' entry
      if (menu->GetStateIndex() != PMenuCharacter::ENABLED) {
        if (waited > 30) {
          PLevelLocation* location = GetLevelLocation();
          g_run.Fail("Space did not open the radial menu (its state " +
                     std::to_string(menu->GetStateIndex()) + ", the level location's " +
                     std::to_string(location != nullptr ? location->GetStateIndex() : -1) +
                     ", game pause " + std::to_string(GetSettings()->GetGamePause()) + ")");
          return true;
        }
        return false;
      }
      g_run.radialOpened = GetSettings()->GetGamePause() != 0;
      PMenuItemGridScroller* scroller = menu->GetScroller();
      PMenuItem* button =
          scroller != nullptr
              ? scroller->GetItemOfEntryName(std::to_string(SlotPosition(chosen)).c_str())
              : nullptr;
      PMenuItemStyle* style = button != nullptr ? button->GetStyle() : nullptr;
      PObject* transform = style != nullptr ? style->GetTransformObject() : nullptr;
      PLevelScreens* screens = GetCurrentLevel()->GetLevelScreens();
      PVec2 screen{};
      if (transform == nullptr || screens == nullptr ||
          screens->LayerToScreen(transform->GetWorldPositionValue(), screen) == 0) {
        g_run.Fail("no button of the barrels' entry on the radial menu");
        return true;
      }
      Push({SInput::kPointer, int(screen.x), int(screen.y)});
      next(3);
      return false;
    }
    case 3:  // the entry lit; the left click (23, 16 held) closes the menu
      if (waited >= 4) {
        g_run.radialEntryLit = menu->GetSelectedIndex() == SlotPosition(chosen);
        g_run.stockBefore = StockOf(TargetType());
        Push({SInput::kButtonDown});
        next(4);
      }
      return false;
    case 4:
      if (waited == 2) {
        Push({SInput::kButtonUp});
      } else if (waited >= 4) {
        g_run.radialClosed =
            menu->GetStateIndex() != PMenuCharacter::ENABLED && GetSettings()->GetGamePause() == 0;
        PContextHUD* context = PContextHUD::GetCurrent();
        g_run.radialChoseItem = inventory->GetSelectedOption() == chosen && context != nullptr &&
                                context->GetButtonOption(0) == chosen;
        g_run.radialClickSpent = StockOf(TargetType()) == g_run.stockBefore;
        next(5);
        return true;
      }
      return false;
    default:
      return true;
  }
}

bool InPlacement() {
  PActionLevelLocation* location = PActionLevelLocation::GetGlobal();
  return location != nullptr && location->GetStateIndex() == PActionLevelLocation::ACTION_PLACEMENT;
}

int BarrelPlacementTest() {
  g_run.barrel->UpdateCanUse();
  return g_run.barrel->GetCanUse() ? 1 : 0;
}

PMissionLevelLocation* MissionLocation() {
  auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
  return location != nullptr ? location->GetMissionLevelLocation() : nullptr;
}

// The mission's menu of that slot, when its level location runs.
PMenuCharacter* MissionMenu(PMissionLevelLocation::MenuSlot slot) {
  PMissionLevelLocation* location = MissionLocation();
  return location != nullptr ? location->GetMenu(slot) : nullptr;
}

bool MenuShown(PMissionLevelLocation::MenuSlot slot) {
  PMenuCharacter* menu = MissionMenu(slot);
  return menu != nullptr && menu->GetStateIndex() == PMenuCharacter::ENABLED;
}

// The state of the mission's level location, -1 without one; each new one is recorded.
int MissionState() {
  PMissionLevelLocation* location = MissionLocation();
  if (location == nullptr) {
    return -1;
  }
  const std::string name = location->GetStateName();
  if (g_run.missionStates.empty() || g_run.missionStates.back() != name) {
    g_run.missionStates.push_back(name);
  }
  return location->GetStateIndex();
}

std::string TextOf(PMenuCharacter* menu, const char* name) {
  PCharacter* character = menu != nullptr ? menu->GetCharacter() : nullptr;
  auto* object =
      character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  return shape != nullptr && shape->IsOfType(P3DText::s_typeId)
             ? static_cast<P3DText*>(shape)->GetText()
             : "";
}

// Return goes down now and up two turns later: the confirm button 23, and with it the
// advance button 78, pressed and then released.
void TapReturn(int waited, int since) {
  if (waited == since || waited == since + 2) {
    SDL_Event event{};
    event.type = waited == since ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = waited == since ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&event);
  }
}

// The script of the turns, step by step: each step waits for what it needs, acts, and moves on.
void AfterTurn() {
  ++g_run.turn;
  gamerun::CloseHelpWhenShown();  // the first placement's help
  if (IsQuitRequested()) {
    if (g_run.quitTurn < 0) {
      g_run.quitTurn = g_run.turn;
    }
    return;
  }
  const int waited = g_run.turn - g_run.stepTurn;
  WatchDialogs();
  if (g_run.step >= 16) {
    WatchCollecting();
  }
  if (g_run.step >= 16 && g_run.step <= 21) {
    WatchPedestrians();
  }
  switch (g_run.step) {
    case 0:  // the start mission's level comes up after the loading screens
      if (gamerun::Running(kMission)) {
        g_run.enteredTurn = g_run.turn;
        g_run.firstLocation = GetLevelLocation();
        CheckMissionLevel();
        CheckItems();
        if (!HoldBarrelAt("building01")) {
          g_run.Fail("no barrel to hold over building01");
        }
        g_run.Next();
      } else if (waited > 400) {
        g_run.Fail("the mission's level never ran");
      }
      break;
    case 1:  // the barrel's box has followed it into the building; then to a street crossing
      if (waited >= 2) {
        g_run.barrelInBuilding = BarrelPlacementTest();
        if (!HoldBarrelAt("crossing01")) {
          g_run.Fail("no crossing01");
        }
        g_run.Next();
      }
      break;
    case 2:
      if (waited >= 2) {
        g_run.barrelOnStreet = BarrelPlacementTest();
        // The mission starts; its briefing goes on to the gameplay by itself.
        if (auto* location = dynamic_cast<PMissionLevelLocation*>(GetLevelLocation())) {
          location->SetAutoStartValue(1);
          location->SetStateIndex(PMissionLevelLocation::BRIEFING);
        }
        g_run.Next();
      }
      break;
    case 3: {  // the gameplay camera takes over the view at the gameplay's start
      PCamera* current = GetCameraMaster()->GetCurrentCamera();
      POstrelCamera* camera = GetOstrelCamera();
      const int state = GetLevelLocation()->GetStateIndex();
      if ((state == PMissionLevelLocation::GAMEPLAY_START ||
           state == PActionLevelLocation::ACTION_PLACEMENT) &&
          current != nullptr && camera != nullptr) {
        g_run.currentCamera = current->GetName();
        g_run.gameplayCameraOwnsIt = camera->GetCameraObject() == current;
        Push({SInput::kPointer, kWidth / 2, kHeight * 2 / 3});
        g_run.Next();
      } else if (waited > 100) {
        g_run.Fail("the gameplay never started");
      }
      break;
    }
    case 4:  // the cursor picks under the pointer; the UFO sets off after it
      if (waited >= 2) {
        POstrelCursor* cursor =
            GetPlaceItemsGameplay() != nullptr ? GetPlaceItemsGameplay()->GetCursor() : nullptr;
        if (cursor == nullptr) {
          g_run.Fail("no gameplay cursor");
          break;
        }
        cursor->UpdatePicking();
        g_run.cursorAt = cursor->GetPosition();
        g_run.combinerIsCharRef =
            cursor->GetCombinerRef() != nullptr && cursor->GetCombinerRef()->AsCharRef() != nullptr;
        FindGroundUnderPointer(kWidth / 2, kHeight * 2 / 3);
        g_run.ufoDistanceBefore = UFODistanceToCursor();
        g_run.Next();
      }
      break;
    case 5:
      if (waited >= 30) {
        g_run.ufoDistanceAfter = UFODistanceToCursor();
        if (PUFOCharacter* ufo = GetUFOCharacter();
            ufo != nullptr && ufo->GetCharRef() != nullptr) {
          g_run.ufoHeight = ufo->GetCharRef()->GetWorldPositionValue().y;
        }
        g_run.Next();
      }
      break;
    case 6:  // the pointer moves to a point of the window
      Push({SInput::kPointer, kWidth / 3, kHeight / 4});
      g_run.Next();
      break;
    case 7:  // it is read there; the button goes down
      if (waited >= 2) {
        const float* pointer = Controller()->GetPointerPosition();
        g_run.pointerX = int(pointer[0]);
        g_run.pointerY = int(pointer[1]);
        Push({SInput::kButtonDown});
        g_run.Next();
      }
      break;
    case 8:  // a button set down is a press; then it goes up
      if (Controller()->WasButtonPressed(PController::kPointerLeft) != 0) {
        g_run.pressSeen = true;
        Push({SInput::kButtonUp});
        g_run.Next();
      } else if (waited > 3) {
        g_run.Fail("the button set down was not read as a press");
      }
      break;
    case 9:
      if (Controller()->WasButtonReleased(PController::kPointerLeft) != 0) {
        g_run.releaseSeen = true;
        // The same level again: the game master unloads and loads it.
        GetOstrelGameState()->SetForceNextLevel(1);
        g_run.Next();
      } else if (waited > 3) {
        g_run.Fail("the button's release was not read");
      }
      break;
    case 10:  // the forced reload gives the mission a new level location
      if (gamerun::Running(kMission) && GetLevelLocation() != g_run.firstLocation &&
          GetOstrelGameState()->GetForceNextLevel() == 0) {
        g_run.reloadedTurn = g_run.turn;
        g_run.Next();
      } else if (waited > 200) {
        g_run.Fail("the forced reload did not bring the mission's level back");
      }
      break;
    case 11:  // the music is suspended: the mission's level location fades it out
      g_run.musicBefore = GetMusicPlayer()->GetFade().GetValue();
      GetMusicPlayer()->SetSuspended(1);
      g_run.Next();
      break;
    case 12:  // a few turns of it; the music back, and the contract signed with Return
      if (waited >= 3) {
        g_run.musicAfter = GetMusicPlayer()->GetFade().GetValue();
        GetMusicPlayer()->SetSuspended(0);
        Push({SInput::kKeyDown, 0, 0, SDLK_RETURN});
        g_run.Next();
      }
      break;
    case 13:
      Push({SInput::kKeyUp, 0, 0, SDLK_RETURN});
      g_run.Next();
      break;
    case 14:  // the briefing's contract signed again ends the briefing: the gameplay starts
      if (InPlacement()) {
        g_run.placementTurn = g_run.turn;
        PPlaceItemsGameplay* gameplay = PPlaceItemsGameplay::GetGlobal();
        g_run.gameplayState = gameplay != nullptr ? gameplay->GetStateIndex() : -1;
        PContextHUD* context = PContextHUD::GetCurrent();
        g_run.itemOnContextButton = context != nullptr && context->GetButtonOption(0) != nullptr;
        CheckContextButtons();
        g_run.Next();
      } else if (waited % 20 == 10) {
        Push({SInput::kKeyDown, 0, 0, SDLK_RETURN});
      } else if (waited % 20 == 12) {
        Push({SInput::kKeyUp, 0, 0, SDLK_RETURN});
      } else if (waited > 200) {
        g_run.Fail("the briefing never led to the placement");
      }
      break;
    case 15:  // the camera turns on its rotate axis (Q held)
      if (waited == 1) {
        g_run.cameraTurned = CameraYaw();
        Push({SInput::kKeyDown, 0, 0, SDLK_q});
      } else if (waited == 12) {
        Push({SInput::kKeyUp, 0, 0, SDLK_q});
      } else if (waited >= 20) {
        g_run.cameraTurned = CameraYaw() - g_run.cameraTurned;
        g_run.Next();
      }
      break;
    case 16:  // the pointer goes to the street beside the target building
      if (g_run.target == 0 && !ChooseOnRadialMenu()) {
        break;
      }
      if (!AimAtTarget()) {
        g_run.Fail("no target building for item " + std::to_string(g_run.target));
      }
      g_run.Next();
      break;
    case 17:  // the item in hand has followed the cursor there; the click uses it (77)
      if (waited >= 6) {
        g_run.stockBefore = StockOf(TargetType());
        g_run.inHand = FirstOfStock(TargetType());
        Push({SInput::kButtonDown});
        g_run.Next();
      }
      break;
    case 18: {
      // The press waits on the context HUD's first button for the physics step.
      PContextHUD* context = PContextHUD::GetCurrent();
      PContextHUDOption* button = context != nullptr ? context->GetOptionButton(0) : nullptr;
      g_run.usePending = g_run.usePending || (button != nullptr && button->GetPendingOption());
      if (waited >= 2) {
        Push({SInput::kButtonUp});
        g_run.Next();
      }
      break;
    }
    case 19:  // the item left the inventory where the cursor was (the use waits for the
              // physics step, which a loaded machine may finish a few turns late)
      if (waited >= 4 && (StockOf(TargetType()) < g_run.stockBefore || waited >= 60)) {
        POCharRef* charRef = g_run.inHand != nullptr ? g_run.inHand->GetCharRef() : nullptr;
        if (StockOf(TargetType()) < g_run.stockBefore && charRef != nullptr) {
          ++g_run.placed;
          const PVec3 at = charRef->GetWorldPositionValue();
          g_run.worstPlacement =
              std::max(g_run.worstPlacement,
                       std::hypot(at.x - g_run.targetPoint.x, at.z - g_run.targetPoint.z));
        }
        ++g_run.target;
        g_run.step = g_run.target < 4 ? 16 : 20;
        g_run.stepTurn = g_run.turn;
      }
      break;
    case 20:  // the buildings break and fall: until the mission is completed, or long enough
      WatchPoints();
      MissionState();
      if (g_run.completed || waited > kCollapseTurns) {
        std::printf("PLAYTHROUGH m1 %s buildings=%d/%d total=%d combo=%d\n",
                    g_run.completed ? "completed" : "not completed", g_run.destroyed,
                    g_run.buildings, g_run.total, g_run.highestCombo);
        g_run.Next();
      }
      break;
    case 21:  // completed: once a ghost rose from the crushed, the click's release (23) shows
              // the results
      if (MissionState() == PMissionLevelLocation::MISSION_COMPLETED) {
        if (g_run.completedTurn < 0) {
          g_run.completedTurn = g_run.turn;
        }
        if (g_run.resultsCalledTurn < 0 &&
            (!g_ghosts.empty() || !AGhostIsDue() || waited > kGhostTurns)) {
          g_run.resultsCalledTurn = g_run.turn;
        }
        if (g_run.resultsCalledTurn >= 0) {
          TapReturn(g_run.turn - g_run.resultsCalledTurn, 1);
        }
      }
      if (MenuShown(PMissionLevelLocation::kResultsMenu)) {
        g_run.resultsTurn = g_run.turn;
        g_run.resultsTotal =
            TextOf(MissionMenu(PMissionLevelLocation::kResultsMenu), "txtTotalPoints");
        g_run.Next();
      } else if (waited > 600 + kGhostTurns) {
        g_run.Fail("the completed mission showed no results");
      }
      break;
    case 22:  // advance (78) closes the results; the end dialog follows
      TapReturn(waited, 1);
      MissionState();
      if (MenuShown(PMissionLevelLocation::kEndDialogMenu)) {
        g_run.endDialogTurn = g_run.turn;
        g_run.Next();
      } else if (waited > 300) {
        g_run.Fail("the results did not lead to the end dialog");
      }
      break;
    case 23: {  // Return presses the highlighted "next": the game goes back to "main"
      TapReturn(waited, 1);
      MissionState();
      PLevelLocation* location = GetLevelLocation();
      if (location != nullptr && location->GetName() == std::string("main") &&
          location->GetActive()) {
        g_run.mainTurn = g_run.turn;
        g_run.Next();
      } else if (waited > 600) {
        g_run.Fail("the end dialog's next did not lead to main");
      }
      break;
    }
    default:  // a few turns of "main", then the player quits
      if (waited >= 3) {
        g_run.quitTurn = g_run.turn;
        RequestQuit();
      }
      break;
  }
}

int64_t TurnClock() {
  AfterTurn();
  // Each reading a fixed step on: no turn is ever early, so nothing waits.
  return int64_t(g_run.turn) * 1000000;
}

TEST(Playthrough, MissionM1StartsReloadsAndTakesTheInput) {
  const std::string dir = testenv::FreshDir();
  EXPECT_EQ(gamerun::RunGame({.mission = kMission, .dir = dir}, kTurnLimit, &TurnClock, &g_run), 0)
      << SDL_GetError();

  EXPECT_EQ(g_run.failure, "");
  EXPECT_GT(g_run.enteredTurn, 0) << "the mission's level ran";
  EXPECT_EQ(g_run.currentMission, kMission);
  EXPECT_EQ(g_run.playMode, POstrelMissionManager::kPlayCampaign);
  EXPECT_EQ(g_run.missingLayers, std::vector<std::string>{}) << "the mission's layers";
  EXPECT_GT(g_run.roads, 0);
  EXPECT_EQ(g_run.projectedRoads, g_run.roads) << "the road surfaces";
  EXPECT_TRUE(g_run.hudInitialized) << "the points HUD of the action screens";
  EXPECT_EQ(g_run.hudPoints, "$0");
  EXPECT_TRUE(g_run.scoreServerFound) << "scoreFX|specialFXCharServer";
  EXPECT_EQ(g_run.boundHiddenTemplates,
            std::vector<std::string>(
                {"PlaceableExplosiveBarrel", "EarthquakeBombItem", "ArmyStopperItem"}))
      << "the templates of itemLayer, bound and hidden";
  EXPECT_EQ(g_run.barrelInBuilding, 0) << "a building blocks the barrel";
  EXPECT_EQ(g_run.barrelOnStreet, 1) << "the street is free";
  EXPECT_EQ(g_run.currentCamera, "playerCamera");
  EXPECT_TRUE(g_run.gameplayCameraOwnsIt);
  EXPECT_NEAR(g_run.cursorAt.x, g_run.groundUnderPointer.x, 0.05f)
      << "the cursor under the pointer";
  EXPECT_NEAR(g_run.cursorAt.z, g_run.groundUnderPointer.z, 0.05f);
  bool standsOnSomething = false;
  for (float height : g_run.standHeights) {
    standsOnSomething = standsOnSomething || std::fabs(g_run.cursorAt.y - height) < 0.05f;
  }
  EXPECT_TRUE(standsOnSomething) << "on the ground or a roof, not at " << g_run.cursorAt.y;
  EXPECT_GT(g_run.ufoDistanceBefore, 0.0f);
  EXPECT_LT(g_run.ufoDistanceAfter, g_run.ufoDistanceBefore * 0.8f) << "the UFO follows";
  EXPECT_FLOAT_EQ(g_run.ufoHeight, PUFOCharacter::kFlightHeight) << "nothing hangs under it";
  EXPECT_TRUE(g_run.combinerIsCharRef) << "the combined city never fades";
  EXPECT_EQ(g_run.pointerX, kWidth / 3);
  EXPECT_EQ(g_run.pointerY, kHeight / 4);
  EXPECT_TRUE(g_run.pressSeen);
  EXPECT_TRUE(g_run.releaseSeen);
  EXPECT_GT(g_run.reloadedTurn, g_run.enteredTurn) << "the forced reload";
  EXPECT_GT(g_run.quitTurn, g_run.reloadedTurn);
  EXPECT_LT(g_run.musicAfter, g_run.musicBefore) << "the level location moves the music";
  EXPECT_GT(g_run.placementTurn, g_run.reloadedTurn) << "the contract signed, the play begins";
  EXPECT_EQ(g_run.gameplayState, PPlaceItemsGameplay::PLACEITEMS);
  EXPECT_TRUE(g_run.itemOnContextButton) << "the barrel in hand on the context HUD";
  EXPECT_TRUE(g_run.contextShown) << "the context HUD shows in the placement";
  EXPECT_GE(g_run.contextFromAnchor, 0.0f) << "the first button shown";
  EXPECT_LT(g_run.contextFromAnchor, 1e-3f) << "the first button stands at the start anchor";
  EXPECT_TRUE(g_run.usePending) << "the click's use waits on the context button";
  EXPECT_LT(g_run.cameraTurned, -0.1f) << "Q turns the gameplay camera";
  EXPECT_TRUE(g_run.radialOpened) << "Space opened the item HUD's radial menu, the game paused";
  EXPECT_TRUE(g_run.radialEntryLit) << "the barrels' entry highlighted under the pointer";
  EXPECT_TRUE(g_run.radialClosed) << "the left click closed the menu, the game resumed";
  EXPECT_TRUE(g_run.radialChoseItem) << "the selection used on closing: a barrel in hand";
  EXPECT_TRUE(g_run.radialClickSpent) << "the closing click placed nothing";
  EXPECT_EQ(g_run.placed, 4) << "three barrels and the bomb used with the pointer and the click";
  EXPECT_LT(g_run.worstPlacement, 1.0f) << "each where the pointer put the cursor";
  EXPECT_EQ(g_run.buildings, 2) << "the mission's target buildings";
  EXPECT_GT(g_run.brokenJoints, 10) << "the bomb went off where it landed and shook them";
  // The shockwave set the barrels off, the blasts and the quake brought both buildings down:
  // the first one's award lifts the combo to its second level, the second's, doubled, to its
  // third, and the mission is completed.
  EXPECT_TRUE(g_run.completed) << "the mission completed once both buildings fell";
  EXPECT_EQ(g_run.destroyed, g_run.buildings);
  EXPECT_EQ(g_run.highestCombo, 2) << "the combo reached its third level";
  // 10000 x 5 and 50000 x 1 for the buildings, 2500 for each blast, at least.
  EXPECT_GE(g_run.total, 50000 + 50000 * 2 + 3 * 2500)
      << "both destructions' points, the second doubled, and the three blasts'";
  EXPECT_EQ(g_run.engineProblems, std::vector<std::string>{}) << "no engine error or warning";

  // A tutorial dialog shown as the play began, closed by itself, and not shown again in the
  // level loaded anew.
  std::printf("PLAYTHROUGH m1 dialogs %s\n", testing::PrintToString(g_run.dialogsShown).c_str());
  ASSERT_FALSE(g_run.dialogsShown.empty()) << "a tutorial dialog showed";
  EXPECT_EQ(g_run.dialogsShown.front(), "first:" + g_run.firstDialog);
  EXPECT_FALSE(g_run.firstDialogText.empty()) << g_run.firstDialog;
  EXPECT_GT(g_run.firstDialogClosedTurn, g_run.firstDialogShownTurn) << g_run.firstDialog;
  EXPECT_EQ(std::count(g_run.dialogsShown.begin(), g_run.dialogsShown.end(),
                       "replay:" + g_run.firstDialog),
            0)
      << testing::PrintToString(g_run.dialogsShown);

  // The debris pick-up held from the first broken joint until the results: pulled debris
  // reached the UFO as coins.
  EXPECT_GT(g_run.holdTurn, 0) << "a joint of the buildings broke";
  EXPECT_GT(g_run.releaseTurn, g_run.completedTurn) << "the hold outlasted the completion";
  EXPECT_GT(g_run.debrisArrived, 0) << "debris pulled to the UFO";
  EXPECT_GT(g_run.coinGifts, 0) << "the debris gave coins, which the inventory pays out as points";
  std::printf("PLAYTHROUGH m1 debris arrived=%d coin gifts=%d tracked=%d pulled=%d hold=%d-%d\n",
              g_run.debrisArrived, g_run.coinGifts, g_run.mostTracked, g_run.mostPulled,
              g_run.holdTurn, g_run.releaseTurn);
  // The street life: pedestrians walked from box to box, the collapse crushed some, and
  // their ghosts rose.
  int killed = 0, walked = 0;
  for (const auto& [pedestrian, life] : g_street) {
    killed += life.dead;
    walked += life.walked;
  }
  std::printf("PLAYTHROUGH m1 pedestrians killed=%d walked=%d of %d ghost=%d\n", killed, walked,
              int(g_street.size()), int(g_ghosts.size()));
  EXPECT_EQ(g_street.size(), 8u) << "six pedestrians and two zombies on the walkable boxes";
  EXPECT_GE(killed, 1) << "a collapsing building crushes the pedestrians beside it";
  EXPECT_GE(walked, 1) << "pedestrians walk on from box to box";
  EXPECT_GE(int(g_ghosts.size()), 1) << "a ghost rises from the dead";
  // The item box fixed to the first building burst when the building broke.
  EXPECT_GT(g_run.boxJoints, 0) << "the box watches the joints of the wall it is fixed to";
  EXPECT_EQ(g_run.boxHeld, 2);
  EXPECT_TRUE(g_run.boxOpened);
  EXPECT_EQ(g_run.boxReleased, 2) << "one drop per item";
  std::printf("PLAYTHROUGH m1 item box joints=%d released=%d\n", g_run.boxJoints,
              g_run.boxReleased);

  // The end of the mission: from the placement completed, its results, the end dialog, back to
  // "main".
  const std::vector<std::string> ending = {
      "PActionLevelLocation::ACTION_PLACEMENT",    "PMissionLevelLocation::COMPLETION_CUTSCENE",
      "PMissionLevelLocation::MISSION_COMPLETED",  "PMissionLevelLocation::RESULTS",
      "PMissionLevelLocation::MISSION_END_DIALOG", "PMissionLevelLocation::MISSION_FINISHED"};
  std::vector<std::string> seen;
  for (const std::string& state : g_run.missionStates) {
    if (seen.size() < ending.size() && state == ending[seen.size()]) {
      seen.push_back(state);
    }
  }
  EXPECT_EQ(seen, ending) << testing::PrintToString(g_run.missionStates);
  EXPECT_GT(g_run.resultsTurn, g_run.completedTurn);
  EXPECT_GT(g_run.endDialogTurn, g_run.resultsTurn);
  EXPECT_GT(g_run.mainTurn, g_run.endDialogTurn);

  // The profile on disk, read by a plain XML parser: the mission's score is the results'
  // total, and the spacebucks grew by it from the new profile's 0.
  std::string list;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/home")) {
    if (entry.path().filename() == "profiles.xml") {
      list = entry.path().string();
    }
  }
  ASSERT_FALSE(list.empty()) << "no profiles.xml";
  const std::string script = dir + "/profile.py";
  packtest::WriteText(script, R"(import os, sys, xml.etree.ElementTree as E
folder = os.path.dirname(sys.argv[1])
key = (E.parse(sys.argv[1]).getroot().text or '').split(',')[0]
path = os.path.join(folder, key + '.xml')
profile = E.parse(path).getroot()[0]
score = [n.findtext('MissionScore') for n in profile.iter('node')
         if n.get('type') == 'KWProfileMissionData' and n.get('name') == 'm1']
shown = next((e.text for e in profile.iter('TutorialMessagesDisplayed')), '') or ''
print(score[0] if score else -1, profile.findtext('Spacebucks') or 0, path,
      shown.replace(' ', '') or '-')
)");
  FILE* pipe = popen(("/usr/bin/python3 " + script + " " + list + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  EXPECT_EQ(pclose(pipe), 0) << out;
  long long score = -1, spacebucks = -1;
  char file[400] = "";
  char shownFlags[400] = "";
  ASSERT_EQ(
      std::sscanf(out.c_str(), "%lld %lld %399s %399s", &score, &spacebucks, file, shownFlags), 4)
      << out;
  std::string digits;
  for (char c : g_run.resultsTotal) {
    if (c >= '0' && c <= '9') {
      digits += c;
    }
  }
  const long long total = digits.empty() ? -1 : std::stoll(digits);
  EXPECT_GT(total, 0) << g_run.resultsTotal;
  EXPECT_EQ(score, total) << out;
  EXPECT_EQ(spacebucks, total) << out;

  // The save folder stays for a look: build/ci/playthrough/.
  const std::filesystem::path kept = KORVANTA_PLAYTHROUGH_FOLDER;
  std::error_code error;
  std::filesystem::remove_all(kept, error);
  std::filesystem::create_directories(kept, error);
  std::filesystem::copy(std::filesystem::path(list).parent_path(), kept,
                        std::filesystem::copy_options::recursive, error);
  EXPECT_FALSE(error) << error.message();
  const std::string keptFile = (kept / std::filesystem::path(file).filename()).string();
  std::printf("PLAYTHROUGH m1 results total=%lld MissionScore=%lld Spacebucks=%lld profile=%s\n",
              total, score, spacebucks, keptFile.c_str());

  // The tutorial dialog shown once: marked in the profile on disk, and not shown again when
  // the level was played again.
  std::vector<int> flags;
  std::stringstream flagList(shownFlags);
  for (std::string flag; std::getline(flagList, flag, ',');) {
    flags.push_back(std::atoi(flag.c_str()));
  }
  ASSERT_GE(g_run.firstDialogIndex, 0) << testing::PrintToString(g_run.dialogsShown);
  ASSERT_LT(g_run.firstDialogIndex, int(flags.size())) << shownFlags;
  EXPECT_EQ(flags[std::size_t(g_run.firstDialogIndex)], 1) << shownFlags;

  const std::string log = gamerun::RunLog();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_NE(log.find("-----Starting mission: 'm1' of type 1-----"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading level m1"), std::string::npos) << log;
  EXPECT_NE(log.find("Mission completed"), std::string::npos) << log;
  EXPECT_NE(log.find("m1 Load: "), std::string::npos) << log;
  // The level location's music: the track of the list that names the level.
  EXPECT_NE(log.find("Starting track track01 from file cityMusic"), std::string::npos) << log;
}

}  // namespace
