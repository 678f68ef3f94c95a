/*
 * Drives the front end level as a state machine. A state change arrives in OnStateChanged, which
 * sets the scene up, lets RunStateStep do the state's own work and has FinishStateEntry start the
 * camera blend and the UFO's flight. RunStateStep may itself switch state, so entries can nest.
 * Menus are queued in m_pendingMenu and enabled by FrameMove once no menu is in transition. Dialog
 * answers come back by name through EventIn and menu events through OnEvent, and both mostly end
 * in another state change. The lookups of PostInitOnce may come back null, and the later steps
 * test for that.
 */
#include "game/frontend/PMain.h"

#include <cmath>
#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "engine/PEngineLog.h"
#include "engine/script/PPythonMaster.h"
#include "core/PMath.h"
#include "editor/PCementLevel.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/frontend/FrontEndTargets.h"
#include "engine/typenames/PTypeLists.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PSocialHelper.h"
#include "game/frontend/PEarthDisplays.h"
#include "game/frontend/PFrontEndBrowsers.h"
#include "game/frontend/PFrontEndMenus.h"
#include "game/frontend/PMainMenus.h"
#include "game/frontend/PSelectMenus.h"
#include "game/frontend/PMenuCampaignSelect.h"
#include "gamemodule/PMenuCharacter.h"
#include "gamemodule/PMusicPlayer.h"
#include "gamemodule/POptions.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/curves/PWaypoints.h"
#include "scene/level/PLevel.h"
#include "scene/level/RenderBlurMode.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/InputSwitches.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

PNODE_DESCRIPTION(PMain) {
  static constexpr PClassDescription kDescription{.typeName = "Main", .scratchGets = true};
};
PNODE_DEFINE(PMain);

namespace {

// -1 means that no start state has been chosen yet: the first PMain then starts with the intro.
// Its constructor leaves MAIN_MENU here, so a PMain built later skips the intro unless
// SetNextStartState is called in between.
int g_nextStartState = -1;
// The social check's first run since the program started.
bool g_firstSocialCheck = true;

// The order must match the state numbers, because the constructor adds the names by index.
// StateWaypointName also derives waypoint names from them, so renaming a state here detaches it
// from its waypoint in the level.
constexpr const char* kStateNames[PMain::kStateCount] = {"PMain::SELECT_PROFILE",
                                                         "PMain::CREATE_PROFILE",
                                                         "PMain::INTRO_CUTSCENE",
                                                         "PMain::CHECK_FACEBOOK_LOGIN",
                                                         "PMain::MAIN_MENU",
                                                         "PMain::SELECT_CITY",
                                                         "PMain::SELECT_MISSION",
                                                         "PMain::OPTIONS",
                                                         "PMain::LEADERBOARDS",
                                                         "PMain::CREDITS",
                                                         "PMain::CUSTOM_LEVEL_MENU",
                                                         "PMain::START_MISSION",
                                                         "PMain::RESERVED",
                                                         "PMain::CHANGE_CAMPAIGN",
                                                         "PMain::CHECK_SOCIAL_SIGNIN",
                                                         "PMain::CHECK_USE_GAMEPAD"};

// Indexed by state number like kStateNames. A null entry leaves the camera as the state before had
// it. CHANGE_CAMPAIGN shares its shape with SELECT_MISSION.
constexpr const char* kCameraShapes[PMain::kStateCount] = {"profileSelectCameraShape",
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           "mainSelectCameraShape",
                                                           "citySelectCameraShape",
                                                           "zoneSelectCameraShape",
                                                           "optionsCameraShape",
                                                           "leaderboardsCameraShape",
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           nullptr,
                                                           "zoneSelectCameraShape",
                                                           nullptr,
                                                           nullptr};

// Gives an empty string when there are no options or no such option, so callers can compare at
// once; an absent option then equals neither "on" nor "no".
const char* OptionValue(const char* name) {
  POptionsMaster* options = GetOptionsMaster();
  POptionDef* def = options != nullptr ? options->FindOptionDef(name) : nullptr;
  return def != nullptr ? def->GetValue() : "";
}

PLevelCharacters* LevelCharacters() {
  PLevel* level = GetCurrentLevel();
  return level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
}

// Null when the node is null, has no child named "aniPlayer" or that child is of another type.
// PlayOnce and PlayLoop accept the null.
PAniPlayer* PlayerChild(PDNode* node) {
  return node != nullptr ? dynamic_cast<PAniPlayer*>(node->GetChildByName("aniPlayer")) : nullptr;
}

PController* ActiveController() {
  PControllerMaster* master = GetControllerMaster();
  return master != nullptr ? master->GetActiveController() : nullptr;
}

// Without an active controller no button counts as pressed.
bool Pressed(int button) {
  PController* controller = ActiveController();
  return controller != nullptr && controller->WasButtonPressed(button) != 0;
}

PKWProfileManager* Profiles() { return GetProfileManager(); }

bool HasCurrentProfile() {
  PKWProfileManager* profiles = Profiles();
  return profiles != nullptr && profiles->GetCurrentProfile() != nullptr;
}

void PlayOnce(PAniPlayer* player, const char* clip) {
  if (player != nullptr) {
    player->PlayOnce(clip, 0.0f, 1.0f);
  }
}

void PlayLoop(PAniPlayer* player, const char* clip) {
  if (player != nullptr) {
    player->PlayLoop(clip);
  }
}

}  // namespace

// The state numbers follow from the order of the AddState calls, so the loop must run through the
// names from 0 upwards.
PMain::PMain() {
  for (int i = 0; i < kStateCount; ++i) {
    // The reserved state has no behaviour but keeps the numbering.
    AddState(kStateNames[i]);
  }
  // The start state has to be read before the next line overwrites it for the PMain after this
  // one.
  SetActivatedStateIndex(g_nextStartState == -1 ? int(INTRO_CUTSCENE) : g_nextStartState);
  g_nextStartState = MAIN_MENU;
}

PMain::~PMain() = default;

PNode* PMain::Clone(PNode* target) { return PCloneFromRows<POstrelLevelLocation>(*this, target); }

// A null transition switches directly; otherwise the switch goes through the named transition.
// Without a level location nothing happens.
void PMain::SwitchState(int state, const char* transition) {
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr) {
    return;
  }
  if (transition != nullptr) {
    location->SetStateWithTransition(state, transition);
  } else {
    location->SetStateIndex(state);
  }
}

// Holds for one PMain only, since the constructor puts MAIN_MENU back. Passing -1 asks for the
// intro again.
void PMain::SetNextStartState(int state) { g_nextStartState = state; }
int PMain::GetNextStartState() { return g_nextStartState; }

// The name is a key into the saved options: CheckSocialSignIn reads it and EventIn writes it, so
// both must get it from here.
const char* PMain::GetSocialOptionName() {
  return FrontEndTarget() == 4 ? "Openfeint" : "GameCenter";
}

// Reports a given text once per PMain, so that entering a state repeatedly does not fill the log.
// The content flag chooses between an engine warning about the level's data and a plain console
// line.
void PMain::Missing(const char* what, bool content) {
  if (m_missingLogged.Contains(what)) {
    return;
  }
  m_missingLogged.Add(what);
  if (content) {
    PENGINE_WARNING("front end: the level has no %s; its part of the flow is skipped", what);
  } else {
    GetPythonMaster()->Printf("front end: no %s in this level; back to the main menu\n", what);
  }
}

// The earth display has to exist before PostInitOnce, which activates it if it is not active yet.
void PMain::PreInitOnce(PDNode* group) {
  POstrelLevelLocation::PreInitOnce(group);
  if (IsTouchTarget()) {
    // The touch globe is not built: the desktop globe stands in.
    Missing("touch globe display", false);
  }
  auto* display = PMainEarthDisplay::CreateNamed("earthDisplay");
  m_earthDisplay = display;
  if (group != nullptr) {
    group->AddChild(display);
  }
}

// Looks the menus up by type, and the set depends on the target: 0 and 1 have the profile, new
// profile, custom level and campaign menus, 2 has its own profile menu, and 4 and 5 share one
// earth menu for choosing a mission. A state whose menu is null falls back to the main menu in
// PendMenu.
void PMain::FindMenuCharacters() {
  const auto menu = [this](int typeId) { return GetMenuCharacterByType(typeId); };
  m_mainMenu = menu(PKWMenuMain::s_typeId);
  m_optionsMenu = menu(PKWMenuOptions::s_typeId);
  m_leaderboardsMenu = menu(PMenuLeaderboards::s_typeId);
  const int target = FrontEndTarget();
  if (target == 2) {
    m_profileMenu = menu(PKWMenuProfileSelectPS3::s_typeId);
  } else if (target == 0 || target == 1) {
    m_profileMenu = menu(PKWMenuProfileSelect::s_typeId);
    m_newProfileMenu = menu(PKWMenuNewProfile::s_typeId);
    m_customLevelMenu = menu(PTypeIdOf("PCementMenuLoadLevel"));
    m_campaignMenu = menu(PMenuCampaignSelect::s_typeId);
    if (m_customLevelMenu != nullptr) {
      // These three events are how the custom level menu reports back; OnEvent handles them.
      m_customLevelMenu->RegisterEventIdListener(eCementEvent::eLoadLevelRequested, this);
      m_customLevelMenu->RegisterEventIdListener(eMenuEvent::eMenuCharacterDisabled, this);
      m_customLevelMenu->RegisterEventIdListener(eCementEvent::eHighscoresViewRequested, this);
    }
  }
  if (target == 4 || target == 5) {
    // m_citySelectMenu is not set on these targets. StartMission relies on that to know that the
    // selected node is a mission and not a city.
    m_missionSelectEarth = menu(PKWMenuMissionSelectEarth::s_typeId);
    m_cityMenu = m_missionSelectEarth;
  } else {
    m_citySelectMenu = menu(PKWMenuCitySelect::s_typeId);
    m_missionSelectMenu = menu(PKWMenuMissionSelect::s_typeId);
    m_cityMenu = m_citySelectMenu;
  }
}

void PMain::PostInitOnce(PDNode* group) {
  FindMenuCharacters();
  POstrelLevelLocation::PostInitOnce(group);
  SetRenderBlurMode(0);
  SetUpIntroCutscene();
  GetSettings()->SetPausePhysics(0);
  GetSettings()->SetGamePause(0);
  PLevelCharacters* characters = LevelCharacters();
  // Yields null when the characters, the named character or its root object is absent, so m_ufo,
  // m_earth and m_vorek may each be null.
  const auto root = [characters](const char* name) -> PObject* {
    PCharacter* c = characters != nullptr ? characters->GetCharacterByName(name) : nullptr;
    return c != nullptr ? c->GetRootObject() : nullptr;
  };
  m_ufo = root("UFOChar");
  m_earth = root("earth");
  m_vorek = root("vorek");
  PCharacter* vorek = characters != nullptr ? characters->GetCharacterByName("vorek") : nullptr;
  m_vorekPlayer = PlayerChild(vorek);
  for (const auto& [object, name] :
       {std::pair{m_ufo, "character \"UFOChar\""}, std::pair{m_earth, "character \"earth\""},
        std::pair{m_vorek, "character \"vorek\""}}) {
    if (object == nullptr) {
      Missing(name);
    }
  }
  // Both stay hidden until a state shows them: the intro shows only the vorek character,
  // SELECT_PROFILE and MAIN_MENU show both.
  ShowObject(m_ufo, false);
  ShowObject(m_vorek, false);
  PLevel* level = GetCurrentLevel();
  PGroup* atmosphere = level != nullptr ? level->GetLayerByName(kAtmosphereLayer) : nullptr;
  m_atmospherePlayer = PlayerChild(atmosphere);
  if (m_atmospherePlayer == nullptr) {
    Missing("layer \"mainAtmosphere\" with its player");
  }
  m_waypoints.Clear();
  m_cameraShapes.Clear();
  if (group != nullptr) {
    // Only direct children of the group are looked at, so a waypoint or camera nested deeper is
    // not found. The order of the children counts too: the first waypoint box is where the UFO
    // starts.
    for (int i = 0; i < group->GetNumChildren(); ++i) {
      PDNode* child = group->GetChild(i);
      if (child == nullptr) {
        continue;
      }
      if (child->IsOfType(PWayPointBox::s_typeId)) {
        m_waypoints.Add(static_cast<PWayPointBox*>(child));
      } else if (auto* object = dynamic_cast<PObject*>(child)) {
        // The camera is the object's shape, and it is the shape that is kept. FindCameraShape
        // therefore matches shape names, not object names.
        if (auto* camera = dynamic_cast<PCamera*>(object->GetShape())) {
          m_cameraShapes.Add(camera);
        }
      }
    }
  }
  if (m_earthDisplay != nullptr && !m_earthDisplay->GetActive()) {
    m_earthDisplay->SetActive(true);
  }
  // The UFO begins at rest on the first waypoint, with that waypoint's rotation. Without waypoints
  // it stays where the level placed it.
  m_ufoMoving = 0;
  if (!m_waypoints.IsEmpty() && m_ufo != nullptr) {
    m_ufo->SetWorldPosition(m_waypoints[0]->GetWorldPositionValue());
    m_ufo->SetQuaternion(m_waypoints[0]->GetQuaternion());
  }
}

// Finds the intro's character and player and keeps the character hidden until the intro starts. If
// the character or its reference is absent, m_introPlayer is not set here, and UpdateIntro then
// ends the intro at once.
void PMain::SetUpIntroCutscene() {
  PLevelCharacters* characters = LevelCharacters();
  PCharacter* intro =
      characters != nullptr ? characters->GetCharacterByName(kIntroCharacter) : nullptr;
  m_introCharRef = intro != nullptr ? intro->GetCharRef() : nullptr;
  if (intro == nullptr || m_introCharRef == nullptr) {
    Missing("character \"gameIntroCutscene\"");
    m_introCharRef = nullptr;
    return;
  }
  m_introPlayer = PlayerChild(intro);
  // Without high-end graphics and not on a tablet, the email text moves in x only and gets a fixed
  // flow box. UpdateIntro changes the focal length under the same two conditions, so the two
  // belong together.
  if (GetSettings()->GetHighEnd() == 0 && GetSettings()->GetIsTablet() == 0) {
    if (auto* email = dynamic_cast<PObject*>(intro->GetObjectByName("emailText"))) {
      PVec3 at = email->GetPosition();
      email->SetPosition(PVec3{-0.275f, at.y, at.z});
      if (auto* text = dynamic_cast<P3DText*>(email->GetShape())) {
        text->SetFlowBoxWidth(0.72f);
        text->SetFlowBoxHeight(0.585f);
      }
    }
  }
  m_introCharRef->SetVisible(0);
}

void PMain::ShowObject(PObject* object, bool visible) {
  if (object != nullptr) {
    object->SetVisible(visible ? 1 : 0);
  }
}

// Clip 0 starts here; UpdateIntro carries the sequence on from there.
void PMain::StartIntroCutscene() {
  if (m_introPlayer != nullptr) {
    m_introPlayer->PlayOnceByIndex(0, 0.0f, 1.0f);
  }
  // A back press still held over from before would otherwise skip the intro in its first
  // UpdateIntro.
  ConsumeButtonPress(kBackButton);
  ShowObject(m_introCharRef, true);
  ShowObject(m_vorek, true);
  if (PGameState* state = GetGameState()) {
    state->GetMusicPlayer().StartTrack(kIntroSong, 0);
  }
}

// Touch targets pass through the Facebook question first. Elsewhere CHECK_SOCIAL_SIGNIN is only a
// junction: CheckSocialSignIn succeeds at once and the flow goes on to MAIN_MENU with a current
// profile, or to SELECT_PROFILE without one.
void PMain::EndIntro() {
  SetStateWithTransition(IsTouchTarget() ? CHECK_FACEBOOK_LOGIN : CHECK_SOCIAL_SIGNIN, "blank");
}

// Runs each frame of the intro. When the current clip has stopped it starts the next one together
// with the matching character animation, and after the last clip it ends the intro. Clip 5 loops,
// so the sequence waits there until the player presses a button.
void PMain::UpdateIntro() {
  if (m_introPlayer == nullptr) {
    // Without the intro's character there is nothing to watch: the intro is over at once.
    if (!HasPendingState()) {
      EndIntro();
    }
    return;
  }
  // On target 0 a pointer click counts like the back button.
  const bool click = FrontEndTarget() == 0 && Pressed(kPointerButton);
  if (!m_introPlayer->GetPlay()) {
    const int n = m_introPlayer->GetClip() + 1;
    if (n >= m_introPlayer->GetClipCount()) {
      if (!HasPendingState()) {
        EndIntro();
      }
      return;
    }
    // The numbers are clip indices of the intro's player and go with the animations beside them.
    // For example, when clip 2 stops, n is 3 and the vorek character reacts to the email; clips
    // without a case of their own get the tapping loop.
    if (n == 3) {
      PlayOnce(m_vorekPlayer, "vorekHearsEmail");
    } else if (n == 6) {
      PlayOnce(m_vorekPlayer, "vorekHappy");
    } else if (n == 7) {
      PlayOnce(m_atmospherePlayer, "gameIntroEnd");
    } else {
      PlayLoop(m_vorekPlayer, "sittingTapping");
    }
    m_introPlayer->PlayOnceByIndex(n, 0.0f, 1.0f);
    // The loop flag has to follow PlayOnceByIndex, which starts the clip as a single run.
    if (n == 5) {
      m_introPlayer->SetLoop(true);
    }
  }
  // Asked for again, since the block above may have moved on to the next clip.
  const int clip = m_introPlayer->GetClip();
  const bool closeUp = clip == 4 || clip == 5;
  if (GetSettings()->GetIsTablet() == 0 && GetSettings()->GetHighEnd() == 0) {
    if (PCamera* camera =
            GetCameraMaster() != nullptr ? GetCameraMaster()->GetCurrentCamera() : nullptr) {
      camera->SetFocalLength(closeUp ? 30.5f : 25.0f);
    }
  }
  if (Pressed(kBackButton) || click) {
    // In clips 4 and 5 a press does not leave the intro but jumps to clip 6, which plays on to the
    // end. In the other clips a press ends the intro.
    if (closeUp) {
      m_introPlayer->PlayOnceByIndex(6, 0.0f, 1.0f);
      PlayOnce(m_vorekPlayer, "vorekHappy");
    } else {
      ConsumeButtonPress(kBackButton);
      if (!HasPendingState()) {
        EndIntro();
      }
      return;
    }
  }
  // Uses the clip as it is now and not closeUp: after a press has jumped from clip 5 to 6, closeUp
  // is still true but the character must show again in this frame.
  ShowObject(m_vorek, !(m_introPlayer->GetClip() == 4 || m_introPlayer->GetClip() == 5));
}

// An empty slot counts as state -1, which matches neither transition.
bool PMain::IsAnyMenuInTransition() const {
  for (int i = 0; i < GetMenuCharacterCount(); ++i) {
    PMenuCharacter* menu = GetMenuCharacter(i);
    const int state = menu != nullptr ? menu->GetStateIndex() : -1;
    if (state == PMenuCharacter::TRANSITION_IN || state == PMenuCharacter::TRANSITION_OUT) {
      return true;
    }
  }
  return false;
}

void PMain::FrameMove(float dt) {
  POstrelLevelLocation::FrameMove(dt);
  // The menus pause the game; the front end's camera still blends between them.
  if (IsGamePaused()) {
    GetCameraBlender().FrameMove(dt);
  }
  // The queued menu waits until the old one has finished its way out, so two menus are not in
  // transition together. The member is cleared before Enable, so a menu queued during that call is
  // not wiped afterwards.
  if (m_pendingMenu != nullptr && !IsAnyMenuInTransition()) {
    PMenuCharacter* menu = m_pendingMenu;
    m_pendingMenu = nullptr;
    menu->Enable();
  }
  if (GetStateIndex() == INTRO_CUTSCENE) {
    UpdateIntro();
  }
  // While a menu is queued, or the UFO is hidden, the flight pauses and highlights are not
  // followed.
  if (m_ufo != nullptr && m_ufo->GetVisible() != 0 && m_pendingMenu == nullptr) {
    UpdateUfo(dt);
  }
}

// Turns a state name into its waypoint's name by replacing "::" with "_": "PMain::SELECT_CITY"
// becomes "PMain_SELECT_CITY". A single colon is kept, and null gives an empty name.
PString PMain::StateWaypointName(const char* stateName) {
  PString name;
  for (const char* p = stateName != nullptr ? stateName : ""; *p != '\0'; ++p) {
    if (p[0] == ':' && p[1] == ':') {
      name += "_";
      // Steps over the second colon; the loop's own increment passes only one character.
      ++p;
    } else {
      const char c[2] = {*p, '\0'};
      name += c;
    }
  }
  return name;
}

// Builds "group_item". A row of a grid scroller is named after the scroller and its position
// instead of its own name: the third row of "list" in group "menu" gives "menu_list2". The level's
// waypoints must follow this pattern to be found.
PString PMain::ItemWaypointName(PMenuItem* item) {
  PString name;
  if (item == nullptr) {
    return name;
  }
  PMenuItem* parent = item->GetParentItem();
  PDNode* group = item->GetParentGroup();
  PString key = item->GetName();
  if (auto* scroller = dynamic_cast<PMenuItemGridScroller*>(parent)) {
    int index = -1;
    for (int i = 0; i < scroller->GetSize(); ++i) {
      if (scroller->Get(i) == item) {
        index = i;
        break;
      }
    }
    key = "";
    key.AppendFormat("%s%d", scroller->GetName(), index);
  }
  name.AppendFormat("%s_%s", group != nullptr ? group->GetName() : "", key.c_str());
  return name;
}

PWayPointBox* PMain::FindWaypoint(const char* name) const {
  for (PWayPointBox* waypoint : m_waypoints) {
    if (std::strcmp(waypoint->GetName(), name) == 0) {
      return waypoint;
    }
  }
  return nullptr;
}

PCamera* PMain::FindCameraShape(const char* name) const {
  for (PCamera* camera : m_cameraShapes) {
    if (std::strcmp(camera->GetName(), name) == 0) {
      return camera;
    }
  }
  return nullptr;
}

// Starts a flight from the UFO's present place to the named waypoint. An unknown name changes
// nothing, so the UFO keeps its course. The name is remembered even when no new flight is needed.
void PMain::MoveUfoTo(const char* name) {
  PWayPointBox* waypoint = name != nullptr ? FindWaypoint(name) : nullptr;
  if (waypoint == nullptr || m_ufo == nullptr) {
    return;
  }
  m_lastWaypoint = name;
  const PVec3 p = waypoint->GetWorldPositionValue();
  const PVec3 d{p.x - m_ufoTarget.x, p.y - m_ufoTarget.y, p.z - m_ufoTarget.z};
  // The comparison is with the present target, not with the UFO's position: naming the same place
  // again must not restart a flight already under way.
  if (Vec3LengthSquared(d) <= kUfoArrived) {
    return;
  }
  m_ufoTarget = p;
  const PVec3 at = m_ufo->GetWorldPositionValue();
  const PVec3 way{p.x - at.x, p.y - at.y, p.z - at.z};
  m_ufoStartDistance = Vec3Length(way);
  m_ufoStartRotation = m_ufo->GetQuaternion();
  m_ufoTargetRotation = waypoint->GetQuaternion();
  // The division needs a distance above zero. The scaled vector points at the waypoint and has the
  // length kUfoStartSpeed, replacing the speed left over from the last flight.
  if (m_ufoStartDistance > 0.000001f) {
    const float s = kUfoStartSpeed / m_ufoStartDistance;
    m_ufoVelocity = PVec3{way.x * s, way.y * s, way.z * s};
  }
  m_ufoMoving = 1;
}

// First picks a target from the highlighted menu item, then moves the UFO one step towards the
// target. The velocity is steered and limited instead of set directly, so a change of target in
// mid-flight bends the path.
void PMain::UpdateUfo(float dt) {
  PMenuHelper* helper = GetLevelMenuHelper();
  PMenu* menu = helper != nullptr ? helper->GetCurrentMenu() : nullptr;
  PMenuItem* item = nullptr;
  if (menu != nullptr) {
    PMenuItem* leaf = menu->GetCurrentLeafItem();
    const bool touch = GetSettings()->GetUseTouchInput() != 0;
    const int state = leaf != nullptr ? leaf->GetStateIndex() : -1;
    // With touch input a pressed item counts as well as a highlighted one. The next test also
    // demands a parent item, so a leaf without one is ignored.
    const bool counts = state == PMenuItem::HIGHLIGHTED || (touch && state == PMenuItem::PRESSED);
    if (leaf != nullptr && counts && leaf->GetParentItem() != nullptr) {
      item = leaf;
    }
  }
  // Reacts only when the item changes, so the waypoint search does not run on each frame of a
  // lasting highlight.
  if (item != nullptr && item != m_lastHighlighted) {
    const PString waypoint = ItemWaypointName(item);
    if (FindWaypoint(waypoint.c_str()) != nullptr) {
      MoveUfoTo(waypoint.c_str());
    } else if (!m_lastWaypoint.IsEmpty()) {
      // A copy is needed because MoveUfoTo assigns m_lastWaypoint from the very pointer it is
      // given.
      const PString last = m_lastWaypoint;
      MoveUfoTo(last.c_str());
    }
  }
  // Null is stored too, so highlighting the same item again after a gap counts as a change.
  m_lastHighlighted = item;
  if (m_ufoMoving == 0) {
    return;
  }
  const PVec3 at = m_ufo->GetWorldPositionValue();
  const PVec3 d{m_ufoTarget.x - at.x, m_ufoTarget.y - at.y, m_ufoTarget.z - at.z};
  const float dist = Vec3Length(d);
  // Ends the flight where the UFO is, without snapping to the target. Returning here also keeps a
  // zero distance out of the division below.
  if (dist <= kUfoArrived) {
    m_ufoMoving = 0;
    return;
  }
  // Dividing by dist makes the added velocity kUfoAcceleration * dt long, however far the target
  // is. If that product is 2 and d is (0, 0, 10), a is 0.2 and z gains 2.
  const float a = kUfoAcceleration * dt / dist;
  m_ufoVelocity =
      PVec3{m_ufoVelocity.x + d.x * a, m_ufoVelocity.y + d.y * a, m_ufoVelocity.z + d.z * a};
  // Inside kUfoSlowRadius the top speed falls in proportion to the distance: at half the radius it
  // is half of kUfoMaxSpeed.
  const float limit = dist < kUfoSlowRadius
                          ? RemapClamped(dist, 0.0f, kUfoSlowRadius, 0.0f, kUfoMaxSpeed)
                          : kUfoMaxSpeed;
  const float speed = Vec3Length(m_ufoVelocity);
  if (speed > limit && speed > 0.0f) {
    const float s = limit / speed;
    m_ufoVelocity = PVec3{m_ufoVelocity.x * s, m_ufoVelocity.y * s, m_ufoVelocity.z * s};
  }
  PVec3 step{m_ufoVelocity.x * dt, m_ufoVelocity.y * dt, m_ufoVelocity.z * dt};
  const float length = Vec3Length(step);
  // Cuts the step to the remaining distance, so a long frame cannot carry the UFO past its target.
  if (length > dist) {
    const float s = dist / length;
    step = PVec3{step.x * s, step.y * s, step.z * s};
  }
  m_ufo->SetWorldPosition(PVec3{at.x + step.x, at.y + step.y, at.z + step.z});
  // The share of the way already covered drives the rotation, which is complete when dist has
  // shrunk to kUfoArrived. With a start distance of 10 and an arrival distance of 1, a dist of 6
  // gives 1 - 5 / 10 = 0.5.
  const float t = m_ufoStartDistance > 0.0f
                      ? 1.0f - std::fmax(dist - kUfoArrived, 0.0f) / m_ufoStartDistance
                      : 1.0f;
  PQuat q;
  QuatSlerp(q, m_ufoStartRotation, m_ufoTargetRotation, t);
  m_ufo->SetQuaternion(q);
}

// Does the work particular to the entered state. True means the state was switched on the way, and
// the new state's OnStateChanged has already run inside that call; false means the entry of the
// present state still has to be finished.
bool PMain::RunStateStep() {
  const int state = GetStateIndex();
  switch (state) {
    case SELECT_PROFILE:
      ShowObject(m_ufo, true);
      ShowObject(m_vorek, true);
      return PendMenu(m_profileMenu, "profile menu");
    case CREATE_PROFILE:
      return PendMenu(m_newProfileMenu, "new profile menu");
    case INTRO_CUTSCENE: {
      PKWProfileManager* profiles = Profiles();
      if (profiles != nullptr && profiles->GetCurrentProfile() == nullptr &&
          FrontEndTarget() != 2) {
        profiles->SelectLastProfile(false);
      }
      POptionsMaster* options = GetOptionsMaster();
      // Asks once whether to use the gamepad. The option is set to "yes" before the switch because
      // both answers come back to INTRO_CUTSCENE, which would otherwise ask again.
      if (FrontEndTarget() == 0 && GetSettings()->GetInputControls() == 1 && options != nullptr &&
          options->GetGamepadPresent() != 0 &&
          std::strcmp(OptionValue("HasDisplayedControllerDialog"), "no") == 0) {
        options->SetOptionValue("HasDisplayedControllerDialog", "yes", 0);
        SetStateIndex(CHECK_USE_GAMEPAD);
        return true;
      }
      StartIntroCutscene();
      return false;
    }
    case CHECK_FACEBOOK_LOGIN:
      PSocialHelper::SetSocialAvailable(true);
      // Drops a menu queued by the state before, so it does not open over the dialog.
      m_pendingMenu = nullptr;
      CheckFacebookLogin();
      // CheckFacebookLogin either shows its dialog and stays or moves on by itself; the changed
      // state number tells which.
      return GetStateIndex() != state;
    case MAIN_MENU:
      PendMenu(m_mainMenu, "main menu");
      if (m_introPlayer != nullptr && m_introPlayer->GetPlay()) {
        m_introPlayer->Rewind();
        m_introPlayer->SetPlay(false);
      }
      ShowObject(m_ufo, true);
      ShowObject(m_vorek, true);
      return false;
    case SELECT_CITY:
      return PendMenu(m_cityMenu, "city select menu");
    case SELECT_MISSION:
      return PendMenu(m_missionSelectMenu, "mission select menu");
    case OPTIONS:
      return PendMenu(m_optionsMenu, "options menu");
    case CHANGE_CAMPAIGN:
      return PendMenu(m_campaignMenu, "campaign select menu");
    case LEADERBOARDS:
      // After a detour through the sign-in the previous state is only the check, so the place the
      // player really came from must not be overwritten.
      if (GetPreviousStateIndex() != CHECK_SOCIAL_SIGNIN) {
        m_leaderboardsFrom = GetPreviousStateIndex();
      }
      if (!PSocialHelper::IsSignedIn()) {
        SetStateIndex(CHECK_SOCIAL_SIGNIN);
        return true;
      }
      return PendMenu(m_leaderboardsMenu, "leaderboards menu");
    case CREDITS:
      // The credits run as a level of their own: the mission is deselected and the game state is
      // told to go on to the level "credits".
      if (POstrelMissionManager* missions = GetMissionManager()) {
        missions->SetCurrMissionByIndex(-1);
      }
      if (POstrelGameState* game = GetOstrelGameState()) {
        game->SetCurrentLevelByName("credits");
        game->SetForceNextLevel(1);
      }
      return false;
    case CUSTOM_LEVEL_MENU:
      return PendMenu(m_customLevelMenu, "custom level menu");
    case START_MISSION:
      StartMission();
      return false;
    case CHECK_SOCIAL_SIGNIN:
      PSocialHelper::SetSocialAvailable(true);
      if (CheckSocialSignIn(true)) {
        // The leaderboards asked for the sign-in: signed in, they show; else back to where the
        // player asked for them.
        const int previous = GetPreviousStateIndex();
        // From SELECT_MISSION the leaderboards are entered with the check as previous state and so
        // would not record the origin themselves.
        if (previous == SELECT_MISSION) {
          m_leaderboardsFrom = SELECT_MISSION;
        }
        // Going back to LEADERBOARDS without being signed in would lead straight here again, hence
        // the return to the origin. For example, MAIN_MENU, LEADERBOARDS, then this check without
        // a sign-in ends in MAIN_MENU.
        const int next = previous == SELECT_MISSION ? LEADERBOARDS
                         : previous == LEADERBOARDS
                             ? (PSocialHelper::IsSignedIn() ? LEADERBOARDS : LeaderboardsReturn())
                         : HasCurrentProfile() ? MAIN_MENU
                                               : SELECT_PROFILE;
        SetStateIndex(next);
        return true;
      }
      // The dialog is up now. The character stays hidden until the next state, where
      // FinishStateEntry shows it again.
      ShowObject(m_vorek, false);
      return false;
    case CHECK_USE_GAMEPAD:
      GetSettings()->SetInputControls(0);
      // The answer arrives in EventIn, which saves the choice and enters INTRO_CUTSCENE again.
      QuestionDialog("/global/mainmenu/gamepadDetected/title",
                     "/global/mainmenu/gamepadDetected/text", "gamepad_yes", "gamepad_no");
      return false;
    default:
      return false;
  }
}

// The common last part of a state's entry. It reads the current and previous state, so it must run
// after any switch made by RunStateStep.
void PMain::FinishStateEntry(const char* cameraShape) {
  if (GetPreviousStateIndex() == CHECK_SOCIAL_SIGNIN) {
    ShowObject(m_vorek, true);
  }
  if (PCamera* camera = cameraShape != nullptr ? FindCameraShape(cameraShape) : nullptr) {
    const int previous = GetPreviousStateIndex();
    // The camera jumps without a blend on the very first state, after the intro and into the
    // profile selection.
    const bool cut =
        previous < 0 || previous == INTRO_CUTSCENE || GetStateIndex() == SELECT_PROFILE;
    m_lastBlendCamera = camera;
    m_lastBlendSeconds = cut ? 0.0f : kBlendSeconds;
    GetCameraBlender().StartBlend(camera, m_lastBlendSeconds);
  }
  // Many states need no waypoint of their own: if the name is not found, the UFO keeps its target.
  MoveUfoTo(StateWaypointName(GetStateName()).c_str());
  PLevelLocation::OnStateChanged();
}

// Entry point of a state change. The scene's visibility and animations are set before
// RunStateStep, because that call may enter a further state whose own settings must come last.
void PMain::OnStateChanged() {
  const int state = GetStateIndex();
  // Without a state there is no entry in kCameraShapes to read.
  if (state < 0) {
    PLevelLocation::OnStateChanged();
    return;
  }
  ShowObject(m_introCharRef, state == INTRO_CUTSCENE);
  ShowObject(m_earth, state != INTRO_CUTSCENE);
  if (state == INTRO_CUTSCENE) {
    if (m_atmospherePlayer != nullptr) {
      m_atmospherePlayer->PlayOnce("coldSpace", 0.0f, 1.0f);
    }
  } else {
    PlayLoop(m_vorekPlayer, "sittingTapping");
    PlayOnce(m_atmospherePlayer, "mainMenu");
  }
  if (IsTouchTarget()) {
    GetSettings()->SetNearClipPlane(state == INTRO_CUTSCENE ? 0.1f : 2.0f);
    GetSettings()->SetFarClipPlane(5000.0f);
  }
  // Taken for the state being entered, before RunStateStep can change the current one.
  const char* shape = kCameraShapes[state];
  const bool switched = RunStateStep();
  // Finishing the old entry as well would blend to the old state's camera over the new one.
  if (switched && state != CHECK_SOCIAL_SIGNIN) {
    // The new state's entry ran inside the switch.
    return;
  }
  if (switched) {
    // The new state's entry ran inside the switch; its camera and UFO again, once.
    FinishStateEntry(kCameraShapes[GetStateIndex()]);
    return;
  }
  FinishStateEntry(shape);
}

// Only these three states are accepted as origins; for any other value the leaderboards close to
// SELECT_MISSION.
int PMain::LeaderboardsReturn() const {
  return m_leaderboardsFrom == SELECT_MISSION || m_leaderboardsFrom == MAIN_MENU ||
                 m_leaderboardsFrom == CUSTOM_LEVEL_MENU
             ? m_leaderboardsFrom
             : int(SELECT_MISSION);
}

// The plain previous state would be the sign-in check, which sends a signed-in player straight
// back to LEADERBOARDS, so the leaderboards could not be left.
void PMain::RestorePreviousState() {
  // The leaderboards reached through the sign-in close to where they were asked for.
  if (GetStateIndex() == LEADERBOARDS && GetPreviousStateIndex() == CHECK_SOCIAL_SIGNIN) {
    SetStateIndex(LeaderboardsReturn());
    return;
  }
  POstrelLevelLocation::RestorePreviousState();
}

// Queues the menu for FrameMove; null also clears a menu queued earlier. Returns true only when
// the menu is absent and the state was switched to MAIN_MENU, which RunStateStep passes on to its
// caller.
bool PMain::PendMenu(PMenuCharacter* menu, const char* what) {
  m_pendingMenu = menu;
  if (menu != nullptr) {
    return false;
  }
  Missing(what, false);
  // The main menu has nothing further to fall back to, so its entry simply goes on.
  if (GetStateIndex() == MAIN_MENU) {
    return false;
  }
  // Without the state's menu the player could not leave it: back to the main menu.
  SetStateIndex(MAIN_MENU);
  return true;
}

// True means the flow can go on; it does not mean that the player is signed in. False means a
// dialog was asked for and the answer will arrive in EventIn. Off touch targets the player is
// marked as signed in without a question.
bool PMain::CheckSocialSignIn(bool force) {
  if (!IsTouchTarget()) {
    PSocialHelper::SetSignedIn(true, false);
    return true;
  }
  const bool on = std::strcmp(OptionValue(GetSocialOptionName()), "on") == 0;
  if (!on && !force) {
    return true;
  }
  PKWProfileManager* profiles = Profiles();
  PKWProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  // The profile remembers that it was asked by an unlocked extra. Without a profile nothing is
  // remembered.
  bool shown = profile != nullptr && profile->HasUnlockedExtra("SocialDialogShown");
  // The first forced check of a program run ignores that memory, so a player who is not signed in
  // is asked once more.
  if (force && g_firstSocialCheck) {
    shown = false;
  }
  g_firstSocialCheck = false;
  if (PSocialHelper::IsSignedIn() || shown) {
    // No question is needed, so the saved option decides whether the player counts as signed in.
    PSocialHelper::SetSignedIn(on, true);
    return true;
  }
  if (profile != nullptr) {
    profile->AddUnlockedExtra("SocialDialogShown");
  }
  const bool ios = FrontEndTarget() == 5;
  QuestionDialog(
      ios ? "/global/mainmenu/socialQuery/titleIOS" : "/global/mainmenu/socialQuery/titleAndroid",
      ios ? "/global/mainmenu/socialQuery/messageIOS"
          : "/global/mainmenu/socialQuery/messageAndroid",
      "social_yes", "social_no");
  return false;
}

// Asks only when the option is on and the current profile has not been asked yet; otherwise it
// goes straight on to the sign-in check. The extra is added before the answer, so leaving the
// dialog unanswered still counts as asked.
void PMain::CheckFacebookLogin() {
  PKWProfileManager* profiles = Profiles();
  PKWProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  if (std::strcmp(OptionValue("FacebookIntegration"), "on") == 0 && profile != nullptr &&
      !profile->HasUnlockedExtra("FacebookDialogShown")) {
    profile->AddUnlockedExtra("FacebookDialogShown");
    QuestionDialog("/global/menuOptions/FacebookIntegration/title",
                   "/global/dialogs/facebook/message", "facebook_yes", "facebook_no");
    ShowObject(m_vorek, false);
    return;
  }
  SetStateIndex(CHECK_SOCIAL_SIGNIN);
}

// The yes and no strings are event names: this node is handed over as the receiver, and EventIn
// must know both names.
void PMain::QuestionDialog(const char* title, const char* message, const char* yes,
                           const char* no) {
  if (PMenuHelper* helper = GetLevelMenuHelper()) {
    helper->ShowDialogMenu(title, message, this, yes, no, nullptr, "/global/menu_hint/ok",
                           "/global/menu_hint/yes", "/global/menu_hint/no");
  }
}

// Writes the options file at once, so the answer outlasts the program run.
void PMain::SetSavedOption(const char* name, const char* value) {
  if (POptionsMaster* options = GetOptionsMaster()) {
    options->SetOptionValue(name, value, 1);
    options->SaveOptionsFile();
  }
}

// Turns a dialog's answer into saved options and the next state. The base class receives the event
// in any case, whether or not a name matched.
void PMain::EventIn(const char* name, PDNode* sender) {
  const char* n = name != nullptr ? name : "";
  // Read before the switches below can change the previous state. If the leaderboards led to the
  // question, both answers go back to where they were opened; otherwise to the main menu.
  const int backTo = GetPreviousStateIndex() == LEADERBOARDS ? LeaderboardsReturn() : MAIN_MENU;
  if (std::strcmp(n, "facebook_yes") == 0) {
    SetStateWithTransition(CHECK_SOCIAL_SIGNIN, "blank");
  } else if (std::strcmp(n, "facebook_no") == 0) {
    // With the option off CheckFacebookLogin does not ask again, not even for another profile.
    SetSavedOption("FacebookIntegration", "off");
    SetStateWithTransition(CHECK_SOCIAL_SIGNIN, "blank");
  } else if (std::strcmp(n, "social_no") == 0) {
    PSocialHelper::SetSignedIn(false, false);
    SetSavedOption(GetSocialOptionName(), "off");
    SetStateWithTransition(backTo, "blank");
  } else if (std::strcmp(n, "social_yes") == 0) {
    SetSavedOption(GetSocialOptionName(), "on");
    if (!PSocialHelper::IsSignedIn()) {
      PSocialHelper::SetSignedIn(true, true);
    }
    SetStateWithTransition(backTo, "blank");
  } else if (std::strcmp(n, "gamepad_yes") == 0) {
    SetSavedOption("Controls", "gamepad");
    SetStateWithTransition(INTRO_CUTSCENE, "blank");
  } else if (std::strcmp(n, "gamepad_no") == 0) {
    SetSavedOption("Controls", "mouse");
    SetStateWithTransition(INTRO_CUTSCENE, "blank");
  }
  POstrelLevelLocation::EventIn(name, sender);
}

// Handles the custom level menu's events and passes the others to the base class. The record is
// null unless the parameter carries a node that is a PCementLevel.
int PMain::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  PNode* node = parameter != nullptr && parameter->GetKind() == PEventParameter::kNode
                    ? parameter->GetNode()
                    : nullptr;
  auto* record = dynamic_cast<PCementLevel*>(node);
  if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eLoadLevelRequested) {
    StartCustomLevel(record);
    return 1;
  }
  if (groupId == eCementEvent::kGroupId && eventId == eCementEvent::eHighscoresViewRequested) {
    if (record != nullptr) {
      // The mission has to exist before it can be given the record whose scores are to be shown.
      record->EnsureMission();
      if (auto* mission = dynamic_cast<POstrelMission*>(record->GetMission())) {
        mission->SetLevelRecord(record);
      }
    }
    if (auto* menu = dynamic_cast<PMenuCharacter*>(sender)) {
      menu->Disable();
    }
    SetStateIndex(LEADERBOARDS);
    return PDNode::OnEvent(groupId, eventId, sender, parameter);
  }
  // Closing the custom level menu leads back to the main menu, except when it closed for the
  // leaderboards, whose state must stand. An active hint menu also keeps the state.
  if (groupId == eMenuEvent::kGroupId && eventId == eMenuEvent::eMenuCharacterDisabled &&
      sender == m_customLevelMenu && m_customLevelMenu != nullptr &&
      GetStateIndex() != LEADERBOARDS) {
    PMenuHelper* helper = GetLevelMenuHelper();
    if (helper == nullptr || helper->IsHintMenuActive() == 0) {
      SetStateIndex(MAIN_MENU);
    }
    return 1;
  }
  if (groupId == eWorkshopEvent::kGroupId && eventId == kWorkshopUpdateFinished) {
    return 1;
  }
  return POstrelLevelLocation::OnEvent(groupId, eventId, sender, parameter);
}

// The record is kept in m_customLevel, where StartMission takes it before any menu's selection. A
// null record clears it, and the switch to START_MISSION happens all the same.
void PMain::StartCustomLevel(PCementLevel* record) {
  m_customLevel = record;
  if (record != nullptr) {
    record->EnsureMission();
    auto* mission = dynamic_cast<POstrelMission*>(record->GetMission());
    // A mission with an empty level name takes the record's name, and a name already set is kept.
    if (mission != nullptr && mission->GetLevelName()[0] == '\0') {
      mission->SetLevelName(record->GetName());
    }
  }
  SetStateWithTransition(START_MISSION, "loading");
}

// Finds the mission to play from the custom level or, without one, from the menu of the previous
// state. It therefore has to run during the entry of START_MISSION, while the previous state is
// still the one the player chose in.
void PMain::StartMission() {
  POstrelMission* mission = nullptr;
  const int previous = GetPreviousStateIndex();
  const auto selected = [](PMenuCharacter* menu) -> PNode* {
    auto* browser = dynamic_cast<PCementMenuNodeBrowser*>(menu);
    return browser != nullptr ? browser->GetSelectedNode() : nullptr;
  };
  if (m_customLevel != nullptr) {
    mission = dynamic_cast<POstrelMission*>(m_customLevel->GetMission());
  } else if (previous == SELECT_MISSION) {
    mission = dynamic_cast<POstrelMission*>(selected(m_missionSelectMenu));
  } else if (previous == SELECT_CITY) {
    // With a city menu the selection is a city and its first mission is played; a city without
    // missions gives none. Without that menu the earth menu's selected node is the mission itself.
    if (m_citySelectMenu != nullptr) {
      auto* city = dynamic_cast<POstrelCity*>(selected(m_citySelectMenu));
      mission =
          city != nullptr && !city->GetMissions().IsEmpty() ? city->GetMissions()[0] : nullptr;
    } else {
      mission = dynamic_cast<POstrelMission*>(selected(m_missionSelectEarth));
    }
  }
  // With nothing to play, the mission manager keeps the mission it had.
  if (mission == nullptr) {
    return;
  }
  if (m_customLevel != nullptr && m_customLevel->GetCustom() != 0) {
    mission->SetLevelRecord(m_customLevel);
  }
  if (POstrelMissionManager* missions = GetMissionManager()) {
    missions->SetCurrMission(mission);
  }
}
