/*
 * Runs one mission from intro to exit as a state machine. HandleButtons polls input and animation
 * progress and OnEvent hears the menus, the physics and the mission; both request states whose
 * side effects sit in EnterState and LeaveState. The three init steps register listeners that
 * RemoveListeners takes off again. During gameplay FrameMovePhysics drives the army countdown,
 * which begins with the first change of points and can end in failure. A completed mission goes
 * through its results, then shows the queued rewards one dialog at a time before the end dialog.
 */
#include "game/campaign/PMissionLevelLocation.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/CLogFile.h"
#include "core/PMath.h"
#include "core/PRandom.h"
#include "engine/ILoadingScreen.h"
#include "engine/PEventParameter.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PState.h"
#include "engine/typenames/PTypeLists.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionBriefing.h"
#include "game/campaign/PMenuMissionResults.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PSocialHelper.h"
#include "game/world/PDayCycle.h"
#include "game/world/POstrelInventory.h"
#include "gamemodule/PMenuCharacter.h"
#include "gamemodule/PMusicPlayer.h"
#include "gfx/PRessourceMaster.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/world/PHazards.h"
#include "game/world/PUFOCharacter.h"
#include "scene/entities/PEntity.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "physics/level/PPxForceField.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "core/PMath.h"
#include "gfx/queues/PShaderParam.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxForceField.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "platform/os/OsGLWindow.h"
#include "services/steam/CSteamManager.h"

PNODE_DESCRIPTION(PMissionLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "MissionLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMissionLevelLocation);

namespace {

// A one-shot request: the next location constructed copies it into m_editorTest and clears it, so
// it has to be set before that location is made.
int g_editorTestPlay = 0;
// Copy of the running state for callers that have no location at hand. OnStateChanged refreshes
// it, while MarkEnded and FinalCleanup clear it.
bool g_gameplayRunning = false;

// The constructor adds the states in this order and the code addresses them by index, so the order
// has to match the state constants.
const char* const kStateNames[PMissionLevelLocation::kStateCount] = {
    "PMissionLevelLocation::INTRO_CUTSCENE",      "PMissionLevelLocation::BRIEFING",
    "PMissionLevelLocation::GAMEPLAY_START",      "PMissionLevelLocation::GAMEPLAY_PAUSED",
    "PMissionLevelLocation::COMPLETION_CUTSCENE", "PMissionLevelLocation::MISSION_COMPLETED",
    "PMissionLevelLocation::MISSION_FAILED",      "PMissionLevelLocation::RESULTS",
    "PMissionLevelLocation::LEADERBOARDS",        "PMissionLevelLocation::MISSION_REWARD",
    "PMissionLevelLocation::MISSION_END_DIALOG",  "PMissionLevelLocation::MISSION_FINISHED",
    "PMissionLevelLocation::GO_TO_CREDITS",
};

// The menus by their own class, in the order of the location's menu slots.
constexpr int kMenuTypes[PMissionLevelLocation::kMenuSlotCount] = {
    PTypeIdOf("PMenuMissionOptions"),
    PTypeIdOf("PMenuHelp"),
    PTypeIdOf("PMenuLeaderboards"),
    PTypeIdOf("PMenuMissionBriefing"),
    PTypeIdOf("PMenuMissionResults"),
    PTypeIdOf("PMenuMissionEndDialog"),
    PTypeIdOf("PMenuPointsHUD"),
    PTypeIdOf("PMenuPlaceItemsHUD"),
    PTypeIdOf("PDialogHUD"),
    PTypeIdOf("PMenuCharacter"),
    PTypeIdOf("PMenuCustomItemLevelSelect"),
    PTypeIdOf("PKWMenuSpacebuckStore"),
    PTypeIdOf("PKWMenuOptions"),
    PTypeIdOf("PContextHUD"),
};
// A list that is too short leaves its trailing elements at 0, which this catches. Two swapped
// entries would still pass.
static_assert(kMenuTypes[PMissionLevelLocation::kContextHUD] != 0, "every menu type is listed");

// The mission selection, opened from the pause menu: the game stays paused while it shows.
constexpr int kSelectionType = PTypeIdOf("PMenuMissionSelection");

// The events the location hears globally.
constexpr int kGlobalEvents[] = {eOstrelItemEvent::eItemUsed};

// The text of the key, "" when the texts lack it.
const char* TextOf(const char* key) {
  PRessourceMaster* master = GetRessourceMaster();
  const char* text = master != nullptr ? master->GetText(key, 0) : nullptr;
  return text != nullptr ? text : "";
}

// The text of the key with its first "%d" replaced by the number; any other '%' stays as it
// is, so a text can never read arguments it was not given.
PString FormatCount(const char* key, int value) {
  const char* text = TextOf(key);
  PString out;
  const char* at = std::strstr(text, "%d");
  if (at == nullptr) {
    out = text;
    return out;
  }
  // Copies what stands before the placeholder, appends the number and goes on two characters
  // later: "in %d s" with 60 becomes "in 60 s".
  out.AppendN(text, int(at - text));
  out.AppendFormat("%d", value);
  out += at + 2;
  return out;
}

// Takes an object directly and a character through its root object. Null and other node kinds are
// ignored, so handles can be passed unchecked.
void SetNodeVisible(PNode* node, bool visible) {
  if (auto* object = dynamic_cast<PObject*>(node)) {
    object->SetVisible(visible ? 1 : 0);
  } else if (auto* character = dynamic_cast<PCharacter*>(node)) {
    if (PObject* root = character->GetRootObject()) {
      root->SetVisible(visible ? 1 : 0);
    }
  }
}

PAniPlayer* PlayerOf(PDNode* node) {
  return node != nullptr ? dynamic_cast<PAniPlayer*>(node->GetChildByName("aniPlayer")) : nullptr;
}

// The player's UFO shown or hidden.
void SetUFOVisible(bool visible) {
  PUFOCharacter* ufo = GetUFOCharacter();
  if (POCharRef* charRef = ufo != nullptr ? ufo->GetCharRef() : nullptr) {
    charRef->SetVisible(visible ? 1 : 0);
  }
}

POstrelCursor* GameCursor() {
  PPlaceItemsGameplay* gameplay = GetPlaceItemsGameplay();
  POstrelCursor* cursor = gameplay != nullptr ? gameplay->GetCursor() : nullptr;
  // The gameplay object may be absent or have no cursor, in which case the level is searched for
  // the cursor by name.
  if (cursor == nullptr) {
    PLevel* level = GetCurrentLevel();
    cursor =
        level != nullptr
            ? dynamic_cast<POstrelCursor*>(level->GetDNodeByName(PPlaceItemsGameplay::kCursorName))
            : nullptr;
  }
  return cursor;
}

void SetCharacterVisible(PCharacter* character, bool visible) {
  if (character != nullptr) {
    if (PObject* root = character->GetRootObject()) {
      root->SetVisible(visible ? 1 : 0);
    }
  }
}

void SetBloomOn(PNode* node, bool on) {
  if (auto* bloom = dynamic_cast<PBloom*>(node)) {
    bloom->SetActive(on);
  }
}

// A missing parameter or one of another type reads as 0.
int ParameterInt(PEventParameter* parameter) {
  PIntEventParameter* value = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
  return value != nullptr ? value->GetValue() : 0;
}

// Consumes a button of this frame: later readers see it neither pressed nor released.
void Consume(PController* controller, int button) {
  if (controller != nullptr) {
    controller->ConsumeButton(button);
  }
}

// The loading screen's state while it covers the view.
constexpr int kLoadingScreenFull = 3;

// Without a manager the mission counts as a campaign mission.
int MissionPlayMode() {
  POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr ? manager->GetPlayMode() : POstrelMissionManager::kPlayCampaign;
}

void LogMilestone(const char* text) { CLogFile::Printf(g_pLogFile, 3, "%s", text); }

}  // namespace

int GetEditorTestPlay() { return g_editorTestPlay; }
void SetEditorTestPlay(int on) { g_editorTestPlay = on; }

bool PMissionLevelLocation::IsGlobalGameplayRunning() { return g_gameplayRunning; }

PMissionLevelLocation::PMissionLevelLocation() {
  // Taken over and cleared at once, so a later location does not inherit the editor test.
  m_editorTest = g_editorTestPlay;
  g_editorTestPlay = 0;
  for (const char* name : kStateNames) {
    AddState(name);
  }
  // GAMEPLAY_START has no list here; its ways out to pause, completion and failure are requested
  // directly with SetStateIndex.
  AddTransitions(INTRO_CUTSCENE, {BRIEFING});
  AddTransitions(BRIEFING, {GAMEPLAY_START});
  AddTransitions(GAMEPLAY_PAUSED, {BRIEFING});
  AddTransitions(COMPLETION_CUTSCENE, {MISSION_COMPLETED});
  AddTransitions(MISSION_COMPLETED, {RESULTS});
  AddTransitions(MISSION_FAILED, {MISSION_END_DIALOG, BRIEFING});
  AddTransitions(RESULTS, {LEADERBOARDS, MISSION_END_DIALOG, MISSION_REWARD});
  AddTransitions(LEADERBOARDS, {MISSION_END_DIALOG, MISSION_REWARD});
  AddTransitions(MISSION_REWARD, {MISSION_END_DIALOG, GO_TO_CREDITS});
  AddTransitions(MISSION_END_DIALOG, {MISSION_FINISHED, BRIEFING, INTRO_CUTSCENE});
  AddTransitions(MISSION_FINISHED, {BRIEFING});
  // Activated with its level, the mission begins with its intro.
  SetActivatedStateIndex(INTRO_CUTSCENE);
  m_armyComing.name = "armyComing";
  m_armyArrived.name = "armyArrived";
  m_armyAlmostArrived.name = "armyAlmostArrived";
}

PMissionLevelLocation::~PMissionLevelLocation() = default;

PLevelPhysics* PMissionLevelLocation::GetPhysics() const { return m_physics.Get(); }

PGroup* PMissionLevelLocation::GetMissionLayer() const { return m_missionLayer.Get(); }

PMenuCharacter* PMissionLevelLocation::GetMenu(MenuSlot slot) const {
  return slot >= 0 && slot < kMenuSlotCount ? m_menus[slot].Get() : nullptr;
}

void PMissionLevelLocation::FindMenus() {
  for (int slot = 0; slot < kMenuSlotCount; ++slot) {
    m_menus[slot] = GetMenuCharacterByType(kMenuTypes[slot]);
  }
  // Outside that play mode the slot is emptied, which switches off two things that test it: the
  // intro waiting for the custom level menu, and a restart that goes back to the intro.
  if (MissionPlayMode() != POstrelMissionManager::kPlayEditorMobile) {
    m_menus[kCustomItemLevelMenu] = nullptr;
  }
}

// Registers with the mission, the inventory and the physics list before InitOnce calls
// ThrowStarted, so that eMissionStarted can reach OnEvent and prepare the mission.
void PMissionLevelLocation::PreInitOnce(PDNode* group) {
  POstrelLevelLocation::PreInitOnce(group);
  if (auto* parent = dynamic_cast<PGroup*>(GetParentGroup())) {
    parent->AddPostPhysicsNode(this);
    // Kept so that RemoveListeners takes the location out of the very group it joined, without
    // asking for the parent again.
    m_postPhysicsGroup = parent;
  }
  POstrelMissionManager* manager = GetMissionManager();
  m_mission = manager != nullptr ? manager->GetCurrentMission() : nullptr;
  if (POstrelMission* mission = m_mission.Get()) {
    mission->CreateGameplayEntity(GetCurrentLevel());
    mission->RegisterEventGroupListener(eOstrelMissionEvent::kGroupId, this);
  }
  RegisterEventGroupListener(eOstrelMissionEvent::kGroupId, this);
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    inventory->RegisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
    m_inventory = inventory;
  }
  for (int id : kGlobalEvents) {
    RegisterGlobalEventListener(id, this);
  }
  if (PLevel* level = GetCurrentLevel()) {
    if (PGroup* layer = level->GetLayerByName(kMissionLayer)) {
      // The marker is looked up once and hidden at once; entering MISSION_FAILED places and shows
      // it.
      m_failureMarker = layer->GetChildByName(GetMissionFailedRefName());
    }
  }
  SetNodeVisible(m_failureMarker.Get(), false);
}

void PMissionLevelLocation::InitOnce(PDNode* group) {
  POstrelLevelLocation::InitOnce(group);
  // The menu slots have to be filled before the registrations below. RemoveListeners goes through
  // the same slots to undo them.
  FindMenus();
  if (PMenuCharacter* points = GetMenu(kPointsHUD)) {
    points->RegisterEventIdListener(eOstrelPointsEvent::ePointsChanged, this);
    points->RegisterEventIdListener(eOstrelItemEvent::eNumCoinsChanged, this);
    points->RegisterEventIdListener(eOstrelMissionEvent::eMissionCompleted, this);
  }
  if (PMenuCharacter* menu = GetMenu(kInGameMenu)) {
    menu->RegisterEventIdListener(eMenuEvent::eButtonPressed, this);
  }
  if (group != nullptr) {
    group->AddChild(PDayCycleManager::CreateNamed("dayCycleManager"));
  }
  if (m_mission.Get() == nullptr) {
    POstrelMissionManager* manager = GetMissionManager();
    m_mission = manager != nullptr ? manager->GetCurrentMission() : nullptr;
  }
  if (POstrelMission* mission = m_mission.Get()) {
    mission->ThrowStarted();
  }
  if (PAudioMaster* audio = GetAudioMaster()) {
    m_finishSuccessful = audio->GetSoundFX("finishSuccessful", 0);
    m_armyArrives = audio->GetSoundFX("armyArrives", 0);
  }
  // The profile is remembered, not asked for again at clean-up, so the listeners come off the
  // profile they were put on even if another one has become current.
  m_profile = GetCurrentProfile();
  if (PNode* profile = m_profile.Get()) {
    auto* node = static_cast<PKWProfile*>(profile);
    node->RegisterEventIdListener(eOstrelMissionEvent::eCityUnlocked, this);
    node->RegisterEventIdListener(eOstrelMissionEvent::eMissionUnlocked, this);
  }
}

// Finds what depends on the finished level: physics, explosions, missiles, blooms, cursor and
// camera. SetUpCutscenes runs here and again in PrepareMission, because the mission's own layer is
// chosen there.
void PMissionLevelLocation::PostInitOnce(PDNode* group) {
  POstrelLevelLocation::PostInitOnce(group);
  SetUpCutscenes();
  PLevel* level = GetCurrentLevel();
  m_physics = level != nullptr ? GetLevelPhysicsOf(level) : nullptr;
  if (PLevelPhysics* physics = GetPhysics()) {
    physics->RegisterEventIdListener(ePhysicsEvent::ePauseChanged, this);
    physics->RegisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    physics->RegisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
  }
  if (auto* characters = level != nullptr
                             ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters())
                             : nullptr) {
    for (int c = 0; c < characters->GetCharacters().GetCount(); ++c) {
      ListenToExplosions(characters->GetCharacters().Get(c));
    }
  }
  ConfigureArmyDialogs();
  // Collects the missile behaviours of the entities directly in the mission layer and switches
  // them off. The order found here is the order in which ReleaseNextMissile fires them, and
  // clearing first keeps a repeated call from listing a missile twice.
  m_missiles.clear();
  if (level != nullptr) {
    if (PGroup* layer = level->GetLayerByName(kMissionLayer)) {
      for (int i = 0; i < layer->GetNumChildren(); ++i) {
        auto* entity = dynamic_cast<PEntity*>(layer->GetChild(i));
        for (int b = 0; entity != nullptr && b < entity->GetBehaviours().GetCount(); ++b) {
          PBehaviour* behaviour = entity->GetBehaviours().GetAt(b);
          if (behaviour != nullptr && behaviour->IsOfType(PMissile::s_typeId)) {
            m_missiles.emplace_back(behaviour);
            behaviour->SetActive(false);
          }
        }
      }
      m_pauseBloom = layer->GetChildByName(kPauseBloom);
    }
    if (PGroup* layer = level->GetLayerByName(kCommonLayer)) {
      m_baseBloom = layer->GetChildByName(kBaseBloom);
    }
  }
  // Play starts with the base bloom. The pause bloom waits for ePauseChanged.
  SetBloomOn(m_pauseBloom.Get(), false);
  SetBloomOn(m_baseBloom.Get(), true);
  m_cursor = GameCursor();
  m_camera = GetOstrelCamera();
  SaveBackgroundColour();
  HideExtraSkies();
}

void PMissionLevelLocation::SaveBackgroundColour() {
  POstrelCamera* camera = m_camera.Get();
  PCamera* shape = camera != nullptr ? camera->GetCameraObject() : nullptr;
  // Without a camera there is no colour to keep, and ApplyBackgroundColour then leaves the cameras
  // alone.
  m_hasBackgroundColour = shape != nullptr;
  if (shape != nullptr) {
    m_backgroundColour = shape->GetBackgroundColor();
    m_initialBackgroundColour = m_backgroundColour;
  }
}

// Called on each frame for whichever camera is current, so a camera switched to by a cutscene gets
// the level's colour too.
void PMissionLevelLocation::ApplyBackgroundColour() {
  PCameraMaster* cameras = GetCameraMaster();
  PCamera* current = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  if (m_hasBackgroundColour && current != nullptr) {
    current->SetBackgroundColor(m_backgroundColour);
  }
}

void PMissionLevelLocation::OnActivate() {
  POstrelLevelLocation::OnActivate();
  // The location comes without a state from the mission manager: the game module's
  // activation after the level load starts the mission (no intro: the briefing at once).
  if (GetState() == nullptr) {
    SetStateIndex(INTRO_CUTSCENE);
  }
}

// Walks the whole subtree. Each explosion it registers with also goes into m_explosions, the list
// RemoveListeners works through.
void PMissionLevelLocation::ListenToExplosions(PDNode* node) {
  if (node == nullptr) {
    return;
  }
  if (dynamic_cast<PPxExplosion*>(node) != nullptr) {
    node->RegisterEventIdListener(ePhysicsEvent::eExplosionTriggered, this);
    m_explosions.emplace_back(node);
  }
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    ListenToExplosions(node->GetChild(i));
  }
}

void PMissionLevelLocation::HideExtraSkies() {
  PLevel* level = GetCurrentLevel();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  if (characters == nullptr) {
    return;
  }
  // The first "skyCube" in the list stays visible and loses just its ring; later ones are hidden
  // whole. With three of them, one sky remains, and the order of the list decides which.
  bool first = true;
  for (int i = 0; i < characters->GetCharRefs().GetCount(); ++i) {
    POCharRef* sky = characters->GetCharRefs().Get(i);
    PCharacter* character = sky != nullptr ? sky->GetCharacter() : nullptr;
    if (character == nullptr || std::strcmp(character->GetName(), "skyCube") != 0) {
      continue;
    }
    if (first) {
      first = false;
      if (auto* ring = dynamic_cast<PObject*>(sky->GetChildByName("mirrorSkyRing1"))) {
        ring->SetVisible(0);
      }
    } else {
      sky->SetVisible(0);
    }
  }
}

// Gives the three dialogs their common look without pausing the game. The texts of armyComing and
// armyAlmostArrived contain a number of seconds and are filled in when that number is known.
void PMissionLevelLocation::ConfigureArmyDialogs() {
  for (SMissionDialog* dialog : {&m_armyComing, &m_armyArrived, &m_armyAlmostArrived}) {
    dialog->anim = "bad";
    dialog->pauseGameplay = 0;
    dialog->itemSwitch = "dialogIconArmyStar";
  }
  m_armyArrived.text = "/global/dialogs/armyArrived";
  m_armyArrived.audioShow = "armyArrived";
  m_armyAlmostArrived.audioShow = "army20Seconds";
}

// The counterpart of the registrations in the three init steps; a listener added there needs its
// line here. Targets are reached through handles or menu slots and skipped when they no longer
// exist.
void PMissionLevelLocation::RemoveListeners() {
  if (PGroup* group = m_postPhysicsGroup.Get()) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  if (POstrelMission* mission = m_mission.Get()) {
    mission->DeregisterEventGroupListener(eOstrelMissionEvent::kGroupId, this);
  }
  DeregisterEventGroupListener(eOstrelMissionEvent::kGroupId, this);
  for (int id : kGlobalEvents) {
    DeregisterGlobalEventListener(id, this);
  }
  if (PMenuCharacter* points = GetMenu(kPointsHUD)) {
    points->DeregisterEventIdListener(eOstrelPointsEvent::ePointsChanged, this);
    points->DeregisterEventIdListener(eOstrelItemEvent::eNumCoinsChanged, this);
    points->DeregisterEventIdListener(eOstrelMissionEvent::eMissionCompleted, this);
  }
  if (PMenuCharacter* menu = GetMenu(kInGameMenu)) {
    menu->DeregisterEventIdListener(eMenuEvent::eButtonPressed, this);
  }
  if (PNode* profile = m_profile.Get()) {
    auto* node = static_cast<PKWProfile*>(profile);
    node->DeregisterEventIdListener(eOstrelMissionEvent::eCityUnlocked, this);
    node->DeregisterEventIdListener(eOstrelMissionEvent::eMissionUnlocked, this);
  }
  m_profile = nullptr;
  if (PDNode* inventory = m_inventory.Get()) {
    inventory->DeregisterEventGroupListener(eOstrelItemEvent::kGroupId, this);
  }
  m_inventory = nullptr;
  if (PLevelPhysics* physics = GetPhysics()) {
    physics->DeregisterEventIdListener(ePhysicsEvent::ePauseChanged, this);
    physics->DeregisterEventIdListener(ePhysicsEvent::ePhysicsReset, this);
    physics->DeregisterEventIdListener(ePhysicsEvent::ePrePhysicsReset, this);
  }
  m_physics = nullptr;
  for (PNodeHandle<PDNode>& explosion : m_explosions) {
    if (PDNode* node = explosion.Get()) {
      node->DeregisterEventIdListener(ePhysicsEvent::eExplosionTriggered, this);
    }
  }
  m_explosions.clear();
}

void PMissionLevelLocation::FinalCleanup() {
  // Comes before the base clean-up because it still needs the groups, menus and handles the
  // listeners were registered through.
  RemoveListeners();
  m_armyComing = SMissionDialog{};
  m_armyArrived = SMissionDialog{};
  m_armyAlmostArrived = SMissionDialog{};
  m_queuedMarkers.Clear();
  m_hiddenMenus.Clear();
  g_gameplayRunning = false;
  POstrelLevelLocation::FinalCleanup();
}

// Stays true during GAMEPLAY_PAUSED, so code that must stand still in a pause also asks for the
// game pause, as CanOpenStore and UpdateArmyCountdown do. The two ending states are excluded by
// index, which makes the answer false from the moment they are current, before EnterState clears
// the flag.
bool PMissionLevelLocation::IsGameplayRunning() const {
  const int state = GetStateIndex();
  return m_gameplayRunning && state != COMPLETION_CUTSCENE && state != MISSION_FAILED;
}

bool PMissionLevelLocation::CanOpenStore() {
  return IsGameplayRunning() && GetSettings()->GetGamePause() == 0;
}

bool PMissionLevelLocation::IsArmyCountdownActive() { return m_gameplayRunning && !m_suppressed; }

// A level record takes precedence over a newly unlocked city, and the initial value stands when
// neither applies.
void PMissionLevelLocation::SetMainMenuReturnState() {
  int state = 6;
  POstrelMission* mission = m_mission.Get();
  PKWProfile* profile = GetCurrentProfile();
  if (mission != nullptr && mission->GetLevelRecord() != nullptr) {
    state = 10;
  } else if (profile != nullptr && profile->FindNewlyUnlockedCity() != nullptr) {
    state = 5;
  }
  MissionFrontEnd().SetMainMenuStartState(state);
}

void PMissionLevelLocation::LeaveMission() {
  // An editor test does not leave by itself: it sets the back button on the active controller and
  // keeps the current mission and level.
  if (m_editorTest != 0) {
    if (PControllerMaster* master = GetControllerMaster()) {
      if (PController* controller = master->GetActiveController()) {
        controller->SetButton(kButtonBack, 1);
      }
    }
    return;
  }
  SetMainMenuReturnState();
  if (POstrelMissionManager* manager = GetMissionManager()) {
    manager->SetCurrMission(nullptr);
  }
  if (POstrelGameState* state = GetOstrelGameState()) {
    state->SetCurrentLevelByName("main");
  }
}

// Ends gameplay for both the location and the global flag without changing the state, so no menu
// opens or closes.
void PMissionLevelLocation::MarkEnded() {
  m_ending = true;
  m_gameplayRunning = false;
  g_gameplayRunning = false;
}

void PMissionLevelLocation::EndMission() {
  m_ending = true;
  SetStateIndex(MISSION_END_DIALOG);
}

// Leaves the pause first so that LeaveState brings back the menus hidden for it. The game is then
// held paused during the transition, and entering INTRO_CUTSCENE or BRIEFING releases it.
void PMissionLevelLocation::RestartMission() {
  if (GetStateIndex() == GAMEPLAY_PAUSED) {
    RestorePreviousState();
  }
  GetSettings()->SetGamePause(1);
  // The null test matters: with no store target and an empty menu slot, the two nulls would
  // compare equal and send an ordinary mission back to its intro.
  const bool customLevel =
      m_storeTarget.Get() != nullptr && m_storeTarget.Get() == GetMenu(kCustomItemLevelMenu);
  SetStateWithTransition(customLevel ? INTRO_CUTSCENE : BRIEFING, "blank");
  m_ending = false;
}

// Makes the location ready for another attempt. A mission without a layer name gets no mission
// layer, which makes SetUpCutscenes look for a completion camera instead.
void PMissionLevelLocation::PrepareMission(POstrelMission* mission) {
  PLevel* level = GetCurrentLevel();
  m_missionLayer = level != nullptr && mission != nullptr && mission->GetLayerName()[0] != '\0'
                       ? level->GetLayerByName(mission->GetLayerName())
                       : nullptr;
  SetUpCutscenes();
  // Refilled for each attempt, so all the missiles can be released again. They are switched off
  // below because some may still be flying from the last attempt.
  m_unreleased = int(m_missiles.size());
  for (auto& missile : m_missiles) {
    if (auto* behaviour = dynamic_cast<PBehaviour*>(missile.Get())) {
      behaviour->SetActive(false);
    }
  }
  m_cursor = GameCursor();
  m_camera = GetOstrelCamera();
}

void PMissionLevelLocation::SetUpCutscenes() {
  // Depends on m_missionLayer, so the layer has to be chosen before this method is called.
  m_layerPlayer = PlayerOf(m_missionLayer.Get());
  PLevel* level = GetCurrentLevel();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  if (characters == nullptr) {
    return;
  }
  m_completedCharacter = characters->GetCharacterByName(kCompletedCharacter);
  SetCharacterVisible(m_completedCharacter.Get(), false);
  m_introCharacter = characters->GetCharacterByName(kIntroCharacter);
  if (level->GetLayerByName("ground") == nullptr) {
    // A level without its own ground places the cutscenes at its dummies.
    const struct {
      const char* dummy;
      PCharacter* target;
    } places[] = {{"missionIntroCutsceneDummy", m_introCharacter.Get()},
                  {"missionCompletedDummy", m_completedCharacter.Get()}};
    for (const auto& place : places) {
      PCharacter* dummy = characters->GetCharacterByName(place.dummy);
      PObject* from = dummy != nullptr ? dummy->GetRootObject() : nullptr;
      PObject* to = place.target != nullptr ? place.target->GetRootObject() : nullptr;
      if (from != nullptr && to != nullptr) {
        // The dummy's world matrix becomes the target's local one, so the two coincide when
        // nothing above the target's root moves it. The dummy is hidden, as it just marks the
        // place.
        to->SetLocalMatrix(from->GetWorldMatrix());
        from->SetVisible(0);
      }
    }
  }
  m_completionCamera = nullptr;
  // Used just for missions without a layer of their own; with a layer, its player runs the
  // "completion" clip instead. Clearing the handle first drops the camera of an earlier set-up.
  if (m_missionLayer.Get() == nullptr && m_completedCharacter.Get() != nullptr) {
    m_completionCamera = m_completedCharacter.Get()->GetChildByName("completionCamera");
  }
  m_introPlayer = PlayerOf(m_introCharacter.Get());
  m_completedPlayer = PlayerOf(m_completedCharacter.Get());
  m_announcer = characters->GetCharacterByName(kAnnouncerCharacter);
  m_announcerPlayer = PlayerOf(m_announcer.Get());
}

PAniPlayer* PMissionLevelLocation::GetMissionLayerPlayer() const { return m_layerPlayer.Get(); }
PAniPlayer* PMissionLevelLocation::GetIntroPlayer() const { return m_introPlayer.Get(); }
PCharacter* PMissionLevelLocation::GetIntroCharacter() const { return m_introCharacter.Get(); }
PCharacter* PMissionLevelLocation::GetCompletedCharacter() const {
  return m_completedCharacter.Get();
}

// Puts the intro back to its beginning without changing whether its character is visible.
void PMissionLevelLocation::RewindIntro() {
  if (PAniPlayer* intro = m_introPlayer.Get()) {
    intro->Rewind();
  }
}

void PMissionLevelLocation::ShowAnnouncer() {
  PCharacter* announcer = m_announcer.Get();
  // The announcer is seen outside gameplay and hidden during it. With a level-of-detail distance
  // of 0 or less its visibility is left alone.
  if (announcer != nullptr && PCharacter::GetCharacterLODDistance() > 0.0f) {
    SetCharacterVisible(announcer, !IsGameplayRunning());
  }
}

// Answers the physics reset that the intro or a restarted briefing asks for. The UFO stays hidden
// until GAMEPLAY_START shows it.
void PMissionLevelLocation::ResetMission() {
  SetNodeVisible(m_failureMarker.Get(), false);
  SetUFOVisible(false);
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    inventory->PrepareForMission(m_mission.Get());
  }
  PrepareMission(m_mission.Get());
  if (POstrelCursor* cursor = m_cursor.Get()) {
    // Undoes the hold OnArmyArrived put on the cursor, so the next attempt starts with a free one.
    cursor->ClearHold();
  }
  ApplyDetailVisibility();
}

// Suppressing just sets the flag and keeps the time. Lifting it begins a fresh countdown: full
// time, a new text with that number, and a wait for the next change of points before it runs.
void PMissionLevelLocation::SetArmyCountdownSuppressed(bool suppressed) {
  m_suppressed = suppressed;
  if (suppressed) {
    return;
  }
  POstrelMission* mission = m_mission.Get();
  m_remaining =
      mission != nullptr ? mission->GetMissionFailedTimeoutSecs() : POstrelMission::kDefaultTimeout;
  m_armyComing.text = FormatCount("/global/dialogs/armyComing", int(m_remaining));
  m_countdownStarted = false;
}

// Marks the countdown as started even while suppressed, so later points do not come back here. The
// dialog and the sound need an active countdown with time left.
void PMissionLevelLocation::StartArmyCountdown() {
  m_countdownStarted = true;
  if (!m_suppressed && HasArmyTimeLeft()) {
    MissionFrontEnd().QueueDialog(m_armyComing);
    PlaySound(m_armyArrives);
  }
}

void PMissionLevelLocation::UpdateArmyCountdown(float dt) {
  // A pause returns before the texts are touched, so the timer stays on screen at its last value.
  if (GetSettings()->GetGamePause() != 0) {
    return;
  }
  IMissionFrontEnd& hud = MissionFrontEnd();
  if (!m_countdownStarted) {
    hud.SetTimerText(nullptr);
    return;
  }
  // The time before this step is kept so that each threshold acts once, in the step that crosses
  // it.
  const float previous = m_remaining;
  m_remaining -= dt;
  m_elapsed += dt;
  // Time has already been taken off above, so it goes on passing while the countdown is
  // suppressed; just the warnings, texts, missiles and failure are left out.
  if (!IsArmyCountdownActive()) {
    hud.SetTimerText(nullptr);
    return;
  }
  if (previous > GetArmyWarningTime() && m_remaining <= GetArmyWarningTime()) {
    // Uses the time before the step because the number is truncated. With a warning time of 20, a
    // step from 20.01 to 19.99 announces 20 seconds, where the new value would announce 19.
    m_armyAlmostArrived.text = FormatCount("/global/dialogs/armyAlmostArrived", int(previous));
    hud.QueueDialog(m_armyAlmostArrived);
  }
  if (previous > 0.0f && m_remaining <= 0.0f) {
    OnArmyArrived();
    if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
      inventory->SetSelectedOption(nullptr);
    }
  }
  if (HasArmyTimeLeft()) {
    // Cut down to hundredths first, so the two-decimal form does not show more than is left:
    // 12.349 gives "12.34s". The whole-second form still rounds to the nearest, so 45.7 shows as
    // "46s".
    const double shown = std::floor(double(m_remaining) * 100.0) / 100.0;
    char text[32];
    std::snprintf(text, sizeof text, previous > kArmyWarningTime ? "%.0fs" : "%.2fs", shown);
    hud.SetTimerText(text);
  } else {
    hud.SetTimerText(nullptr);
  }
  // Once the army is here, the seconds left before it fails the mission.
  if (m_remaining < 0.0f && m_remaining >= kFailureAfterArmy) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", std::ceil(double(m_remaining - kFailureAfterArmy)));
    hud.SetFailCountdownText(text);
  } else {
    hud.SetFailCountdownText(nullptr);
  }
  if (m_remaining < 0.0f) {
    // OnArmyArrived sets the first delay; each release then draws a new one, so the missiles come
    // at irregular intervals.
    m_releaseTimer -= dt;
    if (m_releaseTimer <= 0.0f) {
      ReleaseNextMissile();
      m_releaseTimer = RandomFloat(kMissileDelayMin, kMissileDelayMax);
    }
  }
  // Tested last, when the texts for this step are set. At exactly the limit the countdown still
  // shows 0, and the mission fails in the step after.
  if (m_remaining < kFailureAfterArmy) {
    SetStateIndex(MISSION_FAILED);
  }
}

PDNode* PMissionLevelLocation::GetMissile(int i) const {
  return i >= 0 && i < int(m_missiles.size()) ? m_missiles[std::size_t(i)].Get() : nullptr;
}

bool PMissionLevelLocation::IsMissileActive() const {
  for (const auto& missile : m_missiles) {
    if (PDNode* node = missile.Get(); node != nullptr && node->GetActive()) {
      return true;
    }
  }
  return false;
}

// Fires the next missile at the UFO and says whether it is active afterwards. Without a UFO to aim
// at, the loop is not entered and no missile is used up.
bool PMissionLevelLocation::ReleaseNextMissile() {
  PUFOCharacter* ufo = GetUFOCharacter();
  POCharRef* target = ufo != nullptr ? ufo->GetCharRef() : nullptr;
  while (m_unreleased > 0 && target != nullptr) {
    // m_unreleased counts the missiles at the end of the list, so 5 missiles with 2 unreleased
    // give index 3. It is lowered before the checks, which means a missile that is gone or already
    // active is passed over for good and the loop ends.
    const std::size_t next = m_missiles.size() - std::size_t(m_unreleased);
    --m_unreleased;
    auto* missile = dynamic_cast<PMissile*>(m_missiles[next].Get());
    if (missile == nullptr || missile->GetActive()) {
      continue;
    }
    missile->SetTarget(target);
    missile->SetActive(true);
    return missile->GetActive();
  }
  return false;
}

// Starts the phase after the timer: it shows the reason for the failure to come, sets the delay of
// the first missile and holds the cursor until ResetMission clears the hold.
void PMissionLevelLocation::OnArmyArrived() {
  IMissionFrontEnd& hud = MissionFrontEnd();
  hud.SetTitleText(TextOf("/global/missions/failed/timeOut"));
  hud.SetTimerText(nullptr);
  hud.QueueDialog(m_armyArrived);
  m_releaseTimer = RandomFloat(kMissileDelayMin, kMissileDelayMax);
  if (POstrelCursor* cursor = m_cursor.Get()) {
    cursor->HoldAndUpdatePicking();
  }
}

void PMissionLevelLocation::FrameMovePhysics(float dt) {
  if (!m_queuedMarkers.IsEmpty()) {
    // Works on a copy, because FocusOnFailureMarker puts a marker back into m_queuedMarkers when
    // the scene still cannot be changed. Such a marker is tried again in the next step.
    PBaseArray<PNode> markers;
    for (PNode* marker : m_queuedMarkers) {
      markers.Add(marker);
    }
    m_queuedMarkers.Clear();
    for (PNode* marker : markers) {
      FocusOnFailureMarker(marker);
    }
  }
  // Stands after the marker work, which also has to happen once the mission has failed and
  // gameplay has stopped.
  if (IsGameplayRunning()) {
    UpdateArmyCountdown(dt);
  }
}

void PMissionLevelLocation::FocusOnFailureMarker(PNode* node) {
  if (node == nullptr) {
    return;
  }
  PLevelPhysics* physics = GetPhysics();
  // The physics scene may be locked when the mission fails, so the marker waits in the queue for
  // FrameMovePhysics.
  if (physics != nullptr && !physics->CanModifyScene()) {
    m_queuedMarkers.Add(node);
    return;
  }
  auto* marker = dynamic_cast<PObject*>(node);
  POstrelCursor* cursor = m_cursor.Get();
  PCameraMaster* cameras = GetCameraMaster();
  PCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  PObject* eye = camera != nullptr ? camera->GetOwnerObject() : nullptr;
  if (marker != nullptr && cursor != nullptr && eye != nullptr) {
    const PVec3 from = eye->GetWorldPositionValue();
    const PVec3& ground = cursor->GetGroundPoint();
    // Takes x and z from the cursor's ground point and the height from the camera, which puts the
    // marker at eye level above that point.
    const PVec3 at{ground.x, from.y, ground.z};
    // Forward toward the camera, up kept vertical.
    PVec3 forward{from.x - at.x, 0.0f, from.z - at.z};
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    PMatrix turn;
    MatrixIdentity(turn);
    // Directly under or over the camera there is no horizontal direction to turn to. The identity
    // rotation is kept then, which also avoids a division by zero.
    if (length > 1e-6f) {
      forward = PVec3{forward.x / length, 0.0f, forward.z / length};
      MatrixFromUpAt(turn, PVec3{0.0f, 1.0f, 0.0f}, forward);
    }
    PQuat rotation{};
    QuatFromMatrix(rotation, turn);
    marker->SetRotationAndPosition(rotation, at);
  }
  // Reached without a cursor or a camera as well; the marker then appears where the level placed
  // it.
  SetNodeVisible(node, true);
}

// Shows or hides optional scenery by the settings: low memory or a machine not marked high-end
// counts as reduced. It writes both values, so on a stronger machine it also makes these
// characters visible again. It runs on the first frame and around each physics reset.
void PMissionLevelLocation::ApplyDetailVisibility() {
  const PSettings* settings = GetSettings();
  const bool reduced = settings->GetLowMem() != 0 || settings->GetHighEnd() == 0;
  PLevel* level = GetCurrentLevel();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  if (characters == nullptr) {
    return;
  }
  static constexpr const char* kWalkers[] = {"Pedestrian", "BusinessMan", "ConstructionWorker",
                                             "Cowboy"};
  for (int i = 0; i < characters->GetCharRefs().GetCount(); ++i) {
    POCharRef* charRef = characters->GetCharRefs().Get(i);
    if (charRef == nullptr) {
      continue;
    }
    PCharacter* character = charRef->GetCharacter();
    PCharInfoDNode* info = character != nullptr ? character->GetCharInfo() : nullptr;
    // A character is optional when its info says so or when its entity bears one of the four
    // names; the match is exact and respects case.
    bool detail = info != nullptr && info->GetHideOnLowMem() != 0;
    if (PDNode* entity = charRef->GetEntity()) {
      for (const char* walker : kWalkers) {
        detail = detail || std::strcmp(entity->GetName(), walker) == 0;
      }
    }
    if (detail) {
      charRef->SetVisible(reduced ? 0 : 1);
    }
  }
  for (int c = 0; c < characters->GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters->GetCharacters().Get(c);
    if (character == nullptr || std::strcmp(character->GetName(), "combiner") != 0) {
      continue;
    }
    PObject* root = character->GetRootObject();
    for (int i = 0; root != nullptr && i < root->GetNumChildren(); ++i) {
      auto* child = dynamic_cast<PObject*>(root->GetChild(i));
      if (child == nullptr) {
        continue;
      }
      PString lower = child->GetName();
      lower.ToLower();
      // Compares the first 14 characters, the length of the prefix, in lower case.
      // "DecalNewspaper03" matches, and its children are switched along with it.
      if (std::strncmp(lower.c_str(), "decalnewspaper", 14) == 0) {
        child->SetVisibleIncludeChilds(reduced ? 0 : 1);
      }
    }
  }
}

void PMissionLevelLocation::OpenStore() {
  POstrelMission* mission = m_mission.Get();
  // Missions that come with a level record have no store.
  if (mission != nullptr && mission->GetLevelRecord() != nullptr) {
    return;
  }
  POstrelGameState* state = GetOstrelGameState();
  PKWProfile* profile = GetCurrentProfile();
  // A closed market answers with a dialog and leaves the state unchanged. Having no profile counts
  // as closed.
  if (state != nullptr && state->GetEnableBlackCowMarket() != 0 &&
      (profile == nullptr || !profile->IsBlackCowMarketUnlocked())) {
    MissionFrontEnd().ShowDialogByName("BlackCowMarketClosed", false);
    return;
  }
  // Set before the state changes, because entering GAMEPLAY_PAUSED opens the store target in place
  // of the pause menu and HidePausedMenus spares it. When the game is paused already, no state is
  // entered, so the store is enabled directly.
  SetStoreTarget(GetMenu(kStoreMenu));
  if (GetStateIndex() == GAMEPLAY_PAUSED) {
    if (PMenuCharacter* store = m_storeTarget.Get()) {
      store->Enable();
    }
  } else {
    SetStateIndex(GAMEPLAY_PAUSED);
  }
}

void PMissionLevelLocation::SetStoreTarget(PMenuCharacter* target) { m_storeTarget = target; }

void PMissionLevelLocation::PlaySound(PSoundFX* sound) {
  if (sound != nullptr) {
    sound->SetPlay(1);
  }
}

void PMissionLevelLocation::ApplyAmbientVolume() {
  PCameraMaster* cameras = GetCameraMaster();
  PCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  PObject* object = camera != nullptr ? camera->GetOwnerObject() : nullptr;
  if (object == nullptr) {
    return;
  }
  const float height = object->GetWorldPositionValue().y;
  // The ambient gain falls as the camera rises: 0.6 up to a height of 10, 0.45 at 30 and 0.3 from
  // 50 on.
  const float multiplier = RemapClamped(height, 10.0f, 50.0f, 0.6f, 0.3f);
  PSettings* settings = GetSettings();
  // An exact comparison is enough, since the same height gives the same value. With the camera at
  // rest no setting is written.
  if (multiplier != settings->GetAmbientGainMultiplier()) {
    settings->SetAmbientGainMultiplier(multiplier);
    settings->SetOptionsSoundVolume(settings->GetOptionsSoundVolume());
  }
}

// Ambient gain and background colour follow the current camera and are brought up to date on each
// frame, because cutscenes and gameplay switch cameras.
void PMissionLevelLocation::FrameMove(float dt) {
  if (m_firstFrame) {
    m_firstFrame = false;
    ApplyDetailVisibility();
  }
  ApplyAmbientVolume();
  ApplyBackgroundColour();
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  HandleButtons(controller);
  POstrelLevelLocation::FrameMove(dt);
  ReplayEditorLevel(controller);
}

void PMissionLevelLocation::HandleButtons(PController* controller) {
  // Without a controller nothing counts as pressed, while the exits that depend on time or on an
  // animation still work.
  auto pressed = [controller](int button) {
    return controller != nullptr && controller->WasButtonPressed(button) != 0;
  };
  switch (GetStateIndex()) {
    case INTRO_CUTSCENE: {
      PMenuCharacter* custom = GetMenu(kCustomItemLevelMenu);
      // While the player chooses items for a custom level, the intro is held at its beginning.
      if (custom != nullptr && custom->IsEnabled()) {
        RewindIntro();
        return;
      }
      // The intro stays until there is a mission to brief.
      if (m_mission.Get() == nullptr) {
        return;
      }
      if (pressed(kButtonAdvance)) {
        Consume(controller, kButtonAdvance);
        SetStateWithTransition(BRIEFING, "blank");
      }
      // A missing or stopped player counts as a finished intro, so the state cannot wait for a
      // clip that will not run. Otherwise the briefing comes once the clip has passed
      // kIntroShownTime.
      if (PAniPlayer* intro = m_introPlayer.Get();
          intro == nullptr || !intro->GetPlay() || intro->GetTime() > kIntroShownTime) {
        SetStateIndex(BRIEFING);
      }
      return;
    }
    case BRIEFING:
      // With automatic start the briefing lasts until this check; EnterState has left its menu
      // closed.
      if (m_autoStart != 0) {
        SetStateIndex(GAMEPLAY_START);
      }
      return;
    case MISSION_FAILED:
      if (pressed(kButtonAdvance) || GetStateTime() > kEndDialogAfterFailure) {
        Consume(controller, kButtonAdvance);
        EndMission();
      }
      return;
    case COMPLETION_CUTSCENE:
      // The layer's clip sets the length of the cutscene. Without a layer player the mission
      // counts as completed the next time this runs.
      if (PAniPlayer* player = m_layerPlayer.Get(); player == nullptr || !player->GetPlay()) {
        SetStateIndex(MISSION_COMPLETED);
      }
      return;
    case MISSION_COMPLETED:
      if (controller != nullptr && controller->WasButtonReleased(kButtonClick) != 0) {
        Consume(controller, kButtonClick);
        SetStateIndex(RESULTS);
      }
      return;
    case MISSION_END_DIALOG: {
      PMenuCharacter* dialogs = GetMenu(kDialogHUD);
      PMenuCharacter* end = GetMenu(kEndDialogMenu);
      const bool shown =
          (dialogs != nullptr && dialogs->IsEnabled()) || (end != nullptr && end->IsEnabled());
      // Leaves when neither dialog menu is open. The pending-state test keeps the same transition
      // from being requested again on each frame while it is under way, and the loading screen
      // must not be covering the view.
      if (!shown && !HasPendingState() && EngineLoadingScreen().GetState() != kLoadingScreenFull) {
        SetStateWithTransition(MISSION_FINISHED, "blank");
      }
      return;
    }
    default:
      break;
  }
  // GAMEPLAY_PAUSED gets past this check, but CanOpenStore also asks for the game pause, so the
  // store and back buttons do nothing in a pause.
  if (!IsGameplayRunning()) {
    return;
  }
  PMenuCharacter* help = GetMenu(kHelpMenu);
  const bool helpShown = help != nullptr && help->IsEnabled();
  if (pressed(kButtonStore) && CanOpenStore()) {
    OpenStore();
  } else if ((pressed(kButtonBack) || IsWindowMinimised()) && CanOpenStore() && !helpShown) {
    Consume(controller, kButtonBack);
    SetStateIndex(GAMEPLAY_PAUSED);
  } else if (pressed(kButtonAdvance)) {
    // Tells the listeners of the location which button was pressed. The branches exclude each
    // other, so a press of the store button in the same frame takes precedence.
    PIntEventParameter parameter(kButtonAdvance);
    ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eGameplayButtonPressed, this,
                 &parameter);
  }
}

bool PMissionLevelLocation::IsWindowMinimised() { return OsIsGLWindowMinimized(); }

// Applies to missions with a level record. The bloom saved for a pause is forgotten before the
// next level is forced, as on the way to the credits.
void PMissionLevelLocation::ReplayEditorLevel(PController* controller) {
  POstrelMission* mission = m_mission.Get();
  if (mission == nullptr || mission->GetLevelRecord() == nullptr || controller == nullptr ||
      controller->WasButtonPressed(kButtonReplay) == 0) {
    return;
  }
  m_bloomBeforePause = nullptr;
  GetSettings()->SetStartCement(1);
  if (POstrelGameState* state = GetOstrelGameState()) {
    state->SetForceNextLevel(1);
  }
}

// Points and physics events handled here return 1, mission events return 0, and whatever falls
// through goes to the base class. A closed menu is dealt with here and still passed on.
int PMissionLevelLocation::OnEvent(int groupId, int eventId, PDNode* sender,
                                   PEventParameter* parameter) {
  switch (groupId) {
    case eOstrelItemEvent::kGroupId:
      if (eventId == eOstrelItemEvent::eInventoryPopulated) {
        // The inventory's spawned items are heard once the inventory lands.
        return 1;
      }
      break;
    case eOstrelPointsEvent::kGroupId:
      if (eventId == eOstrelPointsEvent::ePointsChanged) {
        m_missionPoints = ParameterInt(parameter);
        // The first change of points starts the army countdown. GAMEPLAY_START clears the flag, so
        // each attempt waits for its own first points.
        if (!m_countdownStarted) {
          StartArmyCountdown();
        }
        return 1;
      }
      // Outside gameplay the remaining points events end here and do not reach the base class.
      if (!IsGameplayRunning()) {
        return 1;
      }
      break;
    case ePhysicsEvent::kGroupId:
      if (eventId == ePhysicsEvent::ePrePhysicsReset) {
        ApplyDetailVisibility();
        return 1;
      }
      if (eventId == ePhysicsEvent::ePhysicsReset) {
        // Visibility was already set in the step before the reset; this second stage puts the
        // mission itself back.
        ResetMission();
        return 1;
      }
      if (eventId == ePhysicsEvent::ePauseChanged) {
        if (GetSettings()->GetPausePhysics() != 0) {
          // Saved before the pause bloom is switched on, since afterwards the current bloom could
          // be the pause bloom itself. With nothing saved, resuming switches nothing on.
          m_bloomBeforePause = PBloom::GetCurrent();
          SetBloomOn(m_pauseBloom.Get(), true);
        } else {
          SetBloomOn(m_bloomBeforePause.Get(), true);
          m_bloomBeforePause = nullptr;
        }
        return 1;
      }
      if (eventId == ePhysicsEvent::eExplosionTriggered) {
        auto* explosion = dynamic_cast<PPxExplosion*>(sender);
        POstrelCamera* camera = m_camera.Get();
        if (explosion != nullptr && camera != nullptr) {
          // The larger the explosion, the stronger the shake: a radius of 12.5 lies halfway and
          // gives 0.5, passed on with 1.0 as the last argument. Radii below 5 or above 20 use the
          // end values.
          const float s = RemapClamped(explosion->m_radius, 5.0f, 20.0f, 0.2f, 0.8f);
          camera->VibrateByDistance(explosion->GetCentre(), s, s + 0.5f);
        }
        return 1;
      }
      break;
    case eOstrelMissionEvent::kGroupId:
      switch (eventId) {
        case eOstrelMissionEvent::eCityUnlocked:
          // The queue holds dialog names, which ShowNextReward later passes on unchanged.
          m_rewardQueue.Add("NextCityUnlocked");
          break;
        case eOstrelMissionEvent::eMissionUnlocked: {
          // One entry says it: the first unlock's, replaced by the plural at the end.
          const int single = m_rewardQueue.Find("MissionUnlocked");
          // With three unlocks the first adds "MissionUnlocked", the second replaces it by
          // "MissionsUnlocked", and the third finds the plural and adds nothing.
          if (single >= 0) {
            m_rewardQueue.RemoveAt(single);
            m_rewardQueue.Add("MissionsUnlocked");
          } else if (!m_rewardQueue.Contains("MissionsUnlocked")) {
            m_rewardQueue.Add("MissionUnlocked");
          }
          break;
        }
        case eOstrelMissionEvent::eMissionStarted:
          PrepareMission(m_mission.Get());
          break;
        case eOstrelMissionEvent::eMissionCompleted:
          // The first outcome wins: once the mission has failed, a late completion changes
          // nothing.
          if (IsGameplayRunning()) {
            SetStateIndex(COMPLETION_CUTSCENE);
          }
          break;
        case eOstrelMissionEvent::eMissionFailed:
          if (IsGameplayRunning()) {
            SetStateIndex(MISSION_FAILED);
          } else if (GetStateIndex() == MISSION_FAILED) {
            EndMission();
          }
          break;
        default:
          break;
      }
      return 0;
    case eMenuEvent::kGroupId:
      if (eventId == eMenuEvent::eButtonPressed) {
        PStringEventParameter* text =
            parameter != nullptr ? parameter->AsStringParameter() : nullptr;
        if (text != nullptr && std::strcmp(text->GetText(), "payday") == 0) {
          if (PMenuCharacter* menu = GetMenu(kInGameMenu)) {
            menu->Disable();
          }
          SetStateIndex(RESULTS);
          return 1;
        }
      } else if (eventId == eMenuEvent::eMenuCharacterDisabled) {
        OnMenuClosed(sender);
      }
      break;
    default:
      break;
  }
  return POstrelLevelLocation::OnEvent(groupId, eventId, sender, parameter);
}

// What a closing menu means depends on the state: it ends a pause, collects the rewards after the
// results or the leaderboards, or brings the next reward dialog. In other states it has no effect
// here.
void PMissionLevelLocation::OnMenuClosed(PDNode* menu) {
  const int state = GetStateIndex();
  if (state == GAMEPLAY_PAUSED) {
    if (menu != nullptr && (menu == GetMenu(kPauseMenu) || menu == m_storeTarget.Get())) {
      PMenuCharacter* store = GetMenu(kStoreMenu);
      PMenuCharacter* options = GetMenu(kOptionsMenu);
      PMenuCharacter* help = GetMenu(kHelpMenu);
      PMenuCharacter* selection = GetMenuCharacterByType(kSelectionType);
      // The pause menu also closes when it hands over to another screen, so the game resumes just
      // when the store, options, help and mission selection are all closed.
      const bool open = (store != nullptr && store->IsEnabled()) ||
                        (options != nullptr && options->IsEnabled()) ||
                        (help != nullptr && help->IsEnabled()) ||
                        (selection != nullptr && selection->IsEnabled());
      if (!open) {
        m_storeTarget = nullptr;
        RestorePreviousState();
      }
    }
    return;
  }
  if ((state == LEADERBOARDS && menu != nullptr && menu == GetMenu(kLeaderboardsMenu)) ||
      (state == RESULTS && menu != nullptr && menu == GetMenu(kResultsMenu))) {
    // The results screen offers the leaderboards once it lands; until then its closing
    // collects the rewards.
    CollectRewards();
    return;
  }
  if (state == MISSION_REWARD && menu != nullptr && menu == GetMenu(kDialogHUD)) {
    // Each closed reward dialog calls up the next one, until the queue is empty.
    if (!m_rewardQueue.IsEmpty()) {
      ShowNextReward();
      return;
    }
    FinishRewards();
  }
}

void PMissionLevelLocation::FinishRewards() {
  PKWProfile* profile = GetCurrentProfile();
  // True just when this attempt completed the last open mission. m_allMissionsCompleted was
  // recorded at the briefing, so replaying a mission of a finished campaign goes to the end dialog
  // and not to the credits.
  if (profile != nullptr && profile->AreAllMissionsCompleted() && !m_allMissionsCompleted) {
    SetStateWithTransition(GO_TO_CREDITS, "loading");
  } else {
    SetStateIndex(MISSION_END_DIALOG);
  }
}

// Records which menus were showing, so that ShowPausedMenus brings back those and no others. The
// pause menu, the help and the store target are left out because they are used during the pause.
void PMissionLevelLocation::HidePausedMenus() {
  m_hiddenMenus.Clear();
  PMenuCharacter* pause = GetMenu(kPauseMenu);
  PMenuCharacter* help = GetMenu(kHelpMenu);
  PMenuCharacter* context = GetMenu(kContextHUD);
  for (int i = 0; i < GetMenuCharacterCount(); ++i) {
    PMenuCharacter* menu = GetMenuCharacter(i);
    if (menu == nullptr || menu == pause || menu == help || menu == m_storeTarget.Get() ||
        menu->IsShowing() == 0) {
      continue;
    }
    m_hiddenMenus.Add(menu);
    // The context HUD is disabled, not merely made invisible, and so has to be enabled again
    // afterwards.
    if (menu == context) {
      menu->Disable();
    } else if (POCharRef* root = menu->GetRootObject()) {
      root->SetVisible(0);
    }
  }
}

void PMissionLevelLocation::ShowPausedMenus() {
  PMenuCharacter* context = GetMenu(kContextHUD);
  for (PMenuCharacter* menu : m_hiddenMenus) {
    if (menu == context) {
      // A restart from the pause goes on to the briefing, where the context HUD has to stay
      // closed.
      if (GetStateIndex() != BRIEFING) {
        menu->Enable();
      }
    } else if (POCharRef* root = menu->GetRootObject()) {
      root->SetVisible(1);
    }
  }
  m_hiddenMenus.Clear();
}

void PMissionLevelLocation::LeaveState(int state) {
  if (state == GAMEPLAY_PAUSED) {
    ShowPausedMenus();
  }
  // The results screen is closed after the leaderboards too. The new state is already current at
  // this point, so the event of its closing does not make OnMenuClosed collect the rewards a
  // second time.
  if (state == RESULTS || state == LEADERBOARDS) {
    if (PMenuCharacter* results = GetMenu(kResultsMenu)) {
      results->Disable();
    }
  }
}

// Cleans up after the old state before setting up the new one. The global flag and the announcer
// come last, because EnterState changes the m_gameplayRunning they depend on.
void PMissionLevelLocation::OnStateChanged() {
  POstrelLevelLocation::OnStateChanged();
  const int state = GetStateIndex();
  LeaveState(GetPreviousStateIndex());
  EnterState(state);
  g_gameplayRunning = IsGameplayRunning();
  ShowAnnouncer();
}

void PMissionLevelLocation::EnterState(int state) {
  PSettings* settings = GetSettings();
  PKWProfile* profile = GetCurrentProfile();
  POstrelMission* mission = m_mission.Get();
  switch (state) {
    case INTRO_CUTSCENE: {
      PCharacter* intro = m_introCharacter.Get();
      // A level without an intro character goes straight to its briefing.
      if (intro == nullptr) {
        SetStateIndex(BRIEFING);
        break;
      }
      SetCharacterVisible(intro, true);
      // Scene and announcer are separate characters with separate players; the same clip at the
      // same speed keeps them together.
      for (PAniPlayer* player : {m_introPlayer.Get(), m_announcerPlayer.Get()}) {
        if (player != nullptr) {
          player->SetFramesPerSecond(kIntroFramesPerSecond);
          player->PlayOnceDefault(kIntroClip);
        }
      }
      if (PMusicPlayer* music = GetMusicPlayer()) {
        music->StartTrack("004downtown", 0);
      }
      if (PLevelPhysics* physics = GetPhysics()) {
        physics->RequestReset();
        physics->SetPause(0);
      }
      settings->SetGamePause(0);
      SetUFOVisible(false);
      break;
    }
    case BRIEFING: {
      PSocialHelper::UnlockAchievement(0, false);
      CheckBlackCowMarket();
      // An intro that is still playing beyond kIntroShownTime is left running behind the briefing;
      // one that was cut short or has stopped goes back to its beginning.
      if (PAniPlayer* intro = m_introPlayer.Get();
          intro != nullptr && !(intro->GetPlay() && intro->GetTime() > kIntroShownTime)) {
        intro->Rewind();
      }
      SetCharacterVisible(m_introCharacter.Get(), true);
      if (PMenuCharacter* pause = GetMenu(kPauseMenu)) {
        pause->Disable();
      }
      // Holds for another try at the first mission while it has no score: the tutorial messages
      // are to appear again, and the profile is saved so that this lasts.
      if (mission != nullptr && mission->IsFirstMission() &&
          GetPreviousStateIndex() != INTRO_CUTSCENE && profile != nullptr &&
          profile->GetMissionScore(mission) <= 0) {
        profile->GetPreferences().ResetTutorialMessagesDisplayed();
        if (PKWProfileManager* profiles = GetProfileManager()) {
          profiles->SaveProfile(profile);
        }
      }
      // Recorded before the attempt, so CollectRewards and FinishRewards can tell a campaign
      // completed now from one completed earlier.
      m_allMissionsCompleted = profile != nullptr && profile->AreAllMissionsCompleted();
      SetCharacterVisible(m_completedCharacter.Get(), false);
      m_gameplayRunning = false;
      m_missionPoints = 0;
      if (auto* points = static_cast<PMenuPointsHUD*>(GetMenu(kPointsHUD))) {
        points->Reset();
      }
      // The intro has already asked for a reset, and an index of -1 means the level has just
      // begun. What remains are the restarts, which need the physics put back.
      if (GetPreviousStateIndex() != INTRO_CUTSCENE && GetPreviousStateIndex() != -1) {
        if (PLevelPhysics* physics = GetPhysics()) {
          physics->RequestReset();
        }
      }
      if (PLevelPhysics* physics = GetPhysics()) {
        physics->SetPause(0);
      }
      settings->SetGamePause(0);
      if (m_autoStart == 0) {
        if (auto* briefing = static_cast<PMenuMissionBriefing*>(GetMenu(kBriefingMenu))) {
          briefing->ShowMission(mission);
          briefing->Enable();
        }
      }
      if (PMusicPlayer* music = GetMusicPlayer()) {
        music->SetSuspended(0);
        const int platform = settings->GetPlatformTarget();
        music->PlayRandomTrackForLevel(platform == 2 || platform == 4 ? 1 : 0);
      }
      LogMilestone("Starting mission");
      break;
    }
    case GAMEPLAY_START:
      if (PMenuCharacter* briefing = GetMenu(kBriefingMenu)) {
        briefing->Disable();
      }
      if (mission != nullptr && std::strcmp(mission->GetName(), "bowling") == 0 &&
          settings->GetUseTouchInput() == 0) {
        MissionFrontEnd().ShowDialogByName("EgoPerspectiveDriving", false);
      }
      // The help option is offered once for each location, so a restarted first mission does not
      // add it again.
      if (mission != nullptr && mission->IsFirstMission() && settings->GetPlatformTarget() == 0 &&
          !m_helpOptionMade) {
        m_helpOptionMade = true;
        MissionFrontEnd().SetHelpOption(TextOf("/global/dialogs/showHelp"));
      }
      SetUFOVisible(true);
      // The gameplay camera takes over the view from the level location's camera.
      if (POstrelCamera* camera = GetOstrelCamera()) {
        m_camera = camera;
        camera->Reset();
      }
      RewindIntro();
      SetCharacterVisible(m_introCharacter.Get(), false);
      if (PAniPlayer* player = m_layerPlayer.Get()) {
        player->SetPlay(false);
      }
      m_elapsed = 0.0f;
      // OnStateChanged publishes this flag after EnterState returns. Lifting the suppression next
      // gives the attempt its full army time.
      m_gameplayRunning = true;
      SetArmyCountdownSuppressed(false);
      if (PLevelPhysics* physics = GetPhysics()) {
        physics->SetPause(0);
      }
      settings->SetGamePause(0);
      break;
    case GAMEPLAY_PAUSED:
      settings->SetGamePause(1);
      g_SteamManager.StoreStats();
      // Relies on the store target being chosen already, so that the store is not among the menus
      // it hides.
      HidePausedMenus();
      if (PMenuCharacter* store = m_storeTarget.Get()) {
        store->Enable();
      } else if (PMenuCharacter* pause = GetMenu(kPauseMenu)) {
        PMenuCharacter* help = GetMenu(kHelpMenu);
        // If the help is open, the pause menu stays closed and the help keeps the screen.
        if (help == nullptr || help->IsDisabled()) {
          pause->Enable();
        }
      }
      break;
    case COMPLETION_CUTSCENE:
      if (mission != nullptr) {
        POstrelMissionManager* manager = GetMissionManager();
        POstrelCity* city = mission->GetCity();
        if (manager != nullptr && city != nullptr && !manager->GetCities().IsEmpty() &&
            city == manager->GetCities()[0]) {
          // Just the first two missions of the first city count here: index 0 unlocks achievement
          // 1 and index 1 unlocks achievement 2.
          const int index = city->GetMissions().IndexOf(mission);
          if (index == 0 || index == 1) {
            PSocialHelper::UnlockAchievement(index + 1, false);
          }
        }
      }
      m_gameplayRunning = false;
      MissionFrontEnd().CloseDialogs();
      // A completion camera, found for missions without a layer, takes over the view; otherwise
      // the layer's player shows the ending.
      if (auto* object = dynamic_cast<PObject*>(m_completionCamera.Get())) {
        if (auto* camera = dynamic_cast<PCamera*>(object->GetShape())) {
          camera->SetIsCurrent(1);
        }
      } else if (PAniPlayer* player = m_layerPlayer.Get()) {
        player->PlayOnceDefault("completion");
      }
      SetCharacterVisible(m_completedCharacter.Get(), true);
      if (PAniPlayer* player = m_completedPlayer.Get()) {
        player->PlayOnceByIndex(0, 0.0f, 1.0f);
      }
      PlaySound(m_finishSuccessful);
      break;
    case MISSION_COMPLETED:
      g_SteamManager.StoreStats();
      if (PMenuCharacter* place = GetMenu(kPlaceItemsHUD)) {
        place->Disable();
      }
      if (PMenuCharacter* menu = GetMenu(kInGameMenu)) {
        menu->Enable();
      }
      // Thrown before RESULTS is entered, so the bonuses are in the HUD's history by the time
      // ShowResults copies it.
      ThrowResultEvents();
      LogMilestone("Mission completed");
      break;
    case MISSION_FAILED:
      g_SteamManager.StoreStats();
      // UpdateArmyCountdown stops with gameplay, so nobody would take these texts off the screen
      // later.
      MissionFrontEnd().SetTimerText(nullptr);
      MissionFrontEnd().SetFailCountdownText(nullptr);
      m_gameplayRunning = false;
      FocusOnFailureMarker(m_failureMarker.Get());
      if (PMusicPlayer* music = GetMusicPlayer()) {
        music->SetSuspended(1);
      }
      // Failures are counted for campaign missions alone.
      if (MissionPlayMode() == POstrelMissionManager::kPlayCampaign && profile != nullptr &&
          mission != nullptr) {
        profile->IncrementMissionFailedCount(mission);
      }
      break;
    case RESULTS:
      if (PMenuCharacter* menu = GetMenu(kInGameMenu)) {
        menu->Disable();
      }
      ShowResults();
      break;
    case LEADERBOARDS:
      if (PMenuCharacter* boards = GetMenu(kLeaderboardsMenu)) {
        boards->Enable();
      }
      break;
    case MISSION_REWARD:
      ShowNextReward();
      break;
    case MISSION_END_DIALOG:
      if (PMenuCharacter* end = GetMenu(kEndDialogMenu)) {
        end->Enable();
      }
      break;
    case MISSION_FINISHED:
      LeaveMission();
      break;
    case GO_TO_CREDITS:
      // The campaign progress is saved before the mission and the level are given up.
      if (PKWProfileManager* profiles = GetProfileManager()) {
        profiles->SaveCurrentProfile();
      }
      m_bloomBeforePause = nullptr;
      if (POstrelMissionManager* manager = GetMissionManager()) {
        manager->SetCurrMission(nullptr);
      }
      if (POstrelGameState* game = GetOstrelGameState()) {
        game->SetCurrentLevelByName("credits");
        game->SetForceNextLevel(1);
      }
      break;
    default:
      break;
  }
}

// ---- Rewards ----

void PMissionLevelLocation::ThrowResultEvents() {
  POstrelMission* mission = m_mission.Get();
  PIntEventParameter reward(mission != nullptr ? mission->GetContractReward() : 0);
  ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eContractCompleted, this, &reward);
  // No time bonus when the countdown never began or less than a second is left. The value is in
  // hundredths of a second, so 12.5 s are thrown as 1250.
  if (m_countdownStarted && m_remaining >= 1.0f) {
    const float left = m_remaining > 0.0f ? m_remaining : 0.0f;
    PIntEventParameter time(int(left * 100.0f));
    ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::eTimeRemaining, this, &time);
  }
  // The remaining items and the coin payout are thrown by the inventory once it lands.
}

void PMissionLevelLocation::ShowResults() {
  // The results screen adds the bonuses and stores the score first: the campaign's rewards
  // and the unlockables read that score.
  SMissionResults results;
  if (auto* points = static_cast<PMenuPointsHUD*>(GetMenu(kPointsHUD))) {
    points->CopyResults(results);
  } else {
    // Without the HUD there is no history or total, and the last points the location heard stand
    // in for them.
    results.gamePoints = m_missionPoints;
  }
  auto* screen = dynamic_cast<PMenuMissionResults*>(GetMenu(kResultsMenu));
  if (screen != nullptr) {
    screen->ShowResults(results);
  }
  GrantCampaignRewards();
  POstrelMission* mission = m_mission.Get();
  PKWProfile* profile = GetCurrentProfile();
  POstrelGameState* state = GetOstrelGameState();
  if (MissionPlayMode() == POstrelMissionManager::kPlayCampaign && mission != nullptr &&
      profile != nullptr && state != nullptr) {
    // A smaller rank index is the better one here: an item asking for 1 is unlocked by 0 or 1, but
    // not by 2. The list in the profile keeps an item from being announced again on a later win.
    const int rank = mission->GetRankIndex(results.totalPoints);
    PStringArray& lifted = profile->GetPreferences().GetUnlockedUnlockables();
    for (PLockedFreeplayItem* item : state->GetUnlockables()) {
      if (std::strcmp(item->GetMissionName(), mission->GetName()) != 0 ||
          lifted.Contains(item->GetName()) || rank > item->GetMissionRank()) {
        continue;
      }
      lifted.Add(item->GetName());
      PString entry = "FreeplayItemUnlocked$";
      entry += item->GetName();
      m_rewardQueue.Add(entry.c_str());
    }
  }
  // Enabled after the rewards are queued, because closing it calls CollectRewards, which chooses
  // the next state by whether the queue is empty.
  if (screen != nullptr) {
    screen->Enable();
  }
}

void PMissionLevelLocation::GrantCampaignRewards() {
  POstrelMission* mission = m_mission.Get();
  POstrelMissionManager* manager = GetMissionManager();
  PKWProfile* profile = GetCurrentProfile();
  // Custom levels and other play modes earn no campaign rewards.
  if (MissionPlayMode() != POstrelMissionManager::kPlayCampaign || mission == nullptr ||
      mission->GetLevelRecord() != nullptr || manager == nullptr || profile == nullptr) {
    return;
  }
  POstrelCity* city = mission->GetCity();
  POstrelCampaign* campaign = manager->GetCurrentCampaign();
  // A city record is complete when it holds a score above 0 for as many missions as the
  // city has.
  auto completed = [](PKWProfileCityData& record) {
    int count = 0;
    for (int score : record.GetMissionScores()) {
      count += score > 0 ? 1 : 0;
    }
    return count;
  };
  if (city != nullptr) {
    const int missions = city->GetMissions().GetCount();
    // Full marks are three stars for each mission, so a city of 5 missions needs 15.
    if (profile->GetCityStars(city->GetName()) >= 3 * missions) {
      PSocialHelper::UnlockAchievement(20, false);
    }
    PKWProfileCityData* record = profile->FindCityData(city->GetName());
    if (campaign != nullptr && record != nullptr && completed(*record) >= missions) {
      PSocialHelper::UnlockAchievement(
          PSocialHelper::GetAchievementId(campaign->GetOneCityAchievement()), false);
    }
  }
  int sum = 0;
  bool allStars = true;
  bool reachedEnd = true;
  for (PKWProfileCityData* record : profile->GetCityData()) {
    POstrelCity* listed = nullptr;
    for (POstrelCity* candidate : manager->GetCities()) {
      if (std::strcmp(candidate->GetName(), record->GetName()) == 0) {
        listed = candidate;
      }
    }
    // A record whose city is not in the manager's list is passed over and does not count as
    // unfinished.
    if (listed == nullptr) {
      continue;
    }
    const int missions = listed->GetMissions().GetCount();
    const int done = completed(*record);
    // The first unfinished city ends the walk, so the sum covers just the finished cities listed
    // before it and the campaign does not count as completed.
    if (done < missions) {
      reachedEnd = false;
      break;
    }
    sum += done < missions ? done : missions;
    allStars = allStars && profile->GetCityStars(listed->GetName()) >= listed->GetMaxStars();
  }
  if (reachedEnd && campaign != nullptr) {
    PSocialHelper::UnlockAchievement(
        PSocialHelper::GetAchievementId(campaign->GetCompletionAchievement()), false);
    // Needs the maximum of stars in each city visited, on top of the completed campaign.
    if (allStars) {
      PSocialHelper::UnlockAchievement(
          PSocialHelper::GetAchievementId(campaign->GetAllStarsAchievement()), false);
    }
  }
  if (sum > 0) {
    PSocialHelper::UnlockAchievement(1, false);
  }
  if (sum > 1) {
    PSocialHelper::UnlockAchievement(2, false);
  }
  // An extra goes two ways: into the queue to be shown, and into the profile to be kept.
  for (int i = 0; i < mission->GetUnlockedExtras().GetCount(); ++i) {
    const char* extra = mission->GetUnlockedExtras()[i].c_str();
    m_rewardQueue.Add(extra);
    profile->AddUnlockedExtra(extra);
  }
}

void PMissionLevelLocation::CollectRewards() {
  PKWProfile* profile = GetCurrentProfile();
  POstrelMissionManager* manager = GetMissionManager();
  POstrelCampaign* campaign = manager != nullptr ? manager->GetCurrentCampaign() : nullptr;
  // Added after the other rewards, so the completed game is announced last. FinishRewards repeats
  // the test to choose the credits.
  if (profile != nullptr && profile->AreAllMissionsCompleted() && !m_allMissionsCompleted) {
    PString entry = "GameCompleted_";
    entry += campaign != nullptr ? campaign->GetName() : "";
    m_rewardQueue.Add(entry.c_str());
  }
  // With nothing to show, the reward state is skipped.
  SetStateIndex(m_rewardQueue.IsEmpty() ? MISSION_END_DIALOG : MISSION_REWARD);
}

void PMissionLevelLocation::ShowNextReward() {
  // The game stands still while reward dialogs are open.
  GetSettings()->SetGamePause(1);
  if (m_rewardQueue.IsEmpty()) {
    return;
  }
  PMenuCharacter* dialogs = GetMenu(kDialogHUD);
  if (dialogs == nullptr) {
    // No dialog HUD to show the rewards in (and none that would close): the rewards are
    // granted already, so the mission goes on to its end.
    CLogFile::Printf(g_pLogFile, 3, "No dialog HUD: %d reward dialogs not shown",
                     m_rewardQueue.GetCount());
    m_rewardQueue.Clear();
    FinishRewards();
    return;
  }
  // Copied out because the entry is removed below. Closing the dialog returns here through
  // OnMenuClosed with the next entry at the front.
  PString name = m_rewardQueue[0];
  MissionFrontEnd().ShowDialogByName(name.c_str(), true);
  dialogs->Enable();
  m_rewardQueue.RemoveAt(0);
}

// Opens the market when its key mission is unlocked, and checks this at each briefing until then.
// The mission "earthquake" is left out, and without a profile or a manager nothing happens.
void PMissionLevelLocation::CheckBlackCowMarket() {
  PKWProfile* profile = GetCurrentProfile();
  POstrelMission* mission = m_mission.Get();
  POstrelMissionManager* manager = GetMissionManager();
  if (profile == nullptr || manager == nullptr || profile->IsBlackCowMarketUnlocked() ||
      (mission != nullptr && std::strcmp(mission->GetName(), "earthquake") == 0)) {
    return;
  }
  POstrelMission* key = manager->FindMissionByName("rushhour");
  // The second key mission is a substitute for campaigns that lack the first. In the "classic"
  // campaign a missing key leaves the market closed.
  if (key == nullptr) {
    POstrelCampaign* campaign = manager->GetCurrentCampaign();
    if (campaign != nullptr && std::strcmp(campaign->GetName(), "classic") == 0) {
      return;
    }
    key = manager->FindMissionByName("boardgameMobile");
  }
  if (key == nullptr || !key->IsUnlocked()) {
    return;
  }
  // Entered in the profile along with the announcement, so that the check at the top can end later
  // calls early.
  profile->AddUnlockedExtra(PKWProfile::kBlackCowMarketUnlocked);
  MissionFrontEnd().ShowDialogByName("BlackCowMarketUnlocked", false);
}

PCharacter* PMissionLevelLocation::GetAnnouncer() const { return m_announcer.Get(); }
