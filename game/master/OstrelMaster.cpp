/*
 * Drives the game's life on top of the engine master: start-up checks, the choice of game state
 * and start level, level switches, and shutdown. Init must succeed before Start, and SetGameState
 * then settles which state is owned and makes the game module current once a level exists. From
 * then on FrameBegin polls: it adopts a replaced game state, then compares the running level
 * location with the state's current level and leaves and re-enters the module when they differ.
 * The owned game state, the current module and the loading screen are shared by these steps.
 */
#include "game/master/OstrelMaster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "core/CLogFile.h"
#include "core/PDataPaths.h"
#include "core/PSystem.h"
#include "core/PProcessStorage.h"
#include "core/PString.h"
#include "engine/PAppState.h"
#include "engine/PEngineLog.h"
#include "engine/PModule.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/IGameState.h"
#include "engine/IShell.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "services/input/PTouchMaster.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/PRessourceMaster.h"
#include "render/device/QuadBuffers.h"
#include "render/device/RenderFrame.h"
#include "render/rw/RtFileSystem.h"
#include "scene/chars/PLevelCharacters.h"

namespace {

PProcessStorage<OstrelMaster> g_master;

}  // namespace

OstrelMaster* GetOstrelMaster() { return g_master.Get(); }
void CreateOstrelMaster() { g_master.Create(); }
void DestroyOstrelMaster() { g_master.Destroy(); }

OstrelMaster::OstrelMaster() = default;

OstrelMaster::~OstrelMaster() = default;

const char* OstrelMaster::FindMissingStartupContent() {
  // Each entry is met by any one of its names.
  struct SNeeded {
    const char* names[2];
  };
  static constexpr SNeeded kNeeded[] = {
      {{"initgame.py", nullptr}},
      {{"baseClasses.py", nullptr}},
      {{kGameClassesScript, nullptr}},
      {{"images/textures/logoTesmarohi.png", "images/textures/logoTesmarolo.png"}},
      {{"images/textures/loadinghi.png", "images/textures/loadinglo.png"}},
      {{"Shaders/Basic.cg", nullptr}},
      {{"Shaders/BasicVS.cg", nullptr}},
      {{"Shaders/BasicPS.cg", nullptr}},
  };
  // Stops at the first entry with no file present. If loadinghi.png is absent but loadinglo.png
  // exists, the entry passes; if both are absent, the first name, loadinghi.png, is the one
  // reported.
  for (const SNeeded& needed : kNeeded) {
    bool found = false;
    for (const char* name : needed.names) {
      if (name != nullptr && !found) {
        PString path = GetDataRootPath();
        path += name;
        found = RwFileExists(path.c_str());
      }
    }
    if (!found) {
      return needed.names[0];
    }
  }
  return nullptr;
}

int OstrelMaster::Init() {
  // The data root is set here only when no start module name was given; a name set earlier leaves
  // the root as it stands.
  if (m_startModuleName.IsEmpty()) {
    SetDataRootPath(GetExecutablePath());
    m_startModuleName = "game";
  }
  // Checked before the engine's initialisation, so a missing file ends the start with 0 while the
  // engine's own Init has not run.
  if (const char* missing = FindMissingStartupContent()) {
    const char* root = GetDataRootPath();
    std::fprintf(stderr, "Cannot start: the game's data folder \"%s\" has no %s\n",
                 root[0] != '\0' ? root : "./", missing);
    PENGINE_ERROR("game master: the data folder \"%s\" has no %s; the game cannot start", root,
                  missing);
    return 0;
  }
  TorvaMaster::Init();
  const int actor = FindTypeId("PPxActor");
  if (actor <= 0) {
    PENGINE_WARNING("game master: no type id for the kind class PPxActor");
  }
  // An id of 0 or below counts as not found and is registered as -1, so the start goes on after
  // the warning.
  AddObjectKindType(kPhysicsActorKind, actor > 0 ? actor : -1);
  return 1;
}

int OstrelMaster::Start() {
  TorvaMaster::Start();
  Shell().FocusWindow();
  PModuleLoadingScreen* loading = GetLoadingScreen();
  loading->Init();
  Shell().SetAppState(kAppStateStart);
  Shell().ShowSplashScreens();
  GetRessourceMaster()->ReloadTexts();
  loading->SetTitleText(kLoadingTitle);
  loading->ShowFull(kLoadingPicture, nullptr);
  PString script = GetDataRootPath();
  script += kGameClassesScript;
  GetPythonMaster()->RunFile(script.c_str());
  m_gameModule.Init();
  InitQuadBuffers();
  // The controller receives the addresses of this object's own members, so Shutdown has to take
  // both mappings off again before the master is destroyed.
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    controller->AddMapping(&m_editorMapping);
    controller->AddMapping(&m_playMapping);
  }
  return 1;
}

// An empty variable counts as unset and gives kStartLevel. The result points at a constant or into
// the environment, so the caller must not free it.
const char* OstrelMaster::StartLevelName() {
  const char* level = std::getenv(kStartLevelVariable);
  return level != nullptr && level[0] != '\0' ? level : kStartLevel;
}

PGameStateBase* OstrelMaster::CreateGameState() {
  POstrelGameState* state = POstrelGameState::CreateNamed("GameState");
  state->SetStartLevel(StartLevelName());
  return state;
}

void OstrelMaster::SetGameState() {
  // A start-up script may have made another game state the main group's: that one runs.
  PGameStateBase* chosen = GetMainGroupView().GetGameState();
  // A state the master already owns falls through to the engine's own path; only a different,
  // non-null one is adopted.
  if (chosen != nullptr && chosen != GetOwnedGameState()) {
    CLogFile::Printf(g_pLogFile, 3,
                     "game master: the start-up scripts chose the game state %s (%s)",
                     chosen->GetName(), chosen->GetTypeName());
    AdoptGameState(chosen);
  } else {
    TorvaMaster::SetGameState();
  }
  PGameStateBase* owned = GetOwnedGameState();
  // The type test guards the cast below: a state that is not a PGameState is left without Init and
  // without a start level.
  if (owned == nullptr || !owned->IsOfType(PGameState::s_typeId)) {
    return;
  }
  auto* state = static_cast<PGameState*>(owned);
  if (owned->IsOfType(POstrelGameState::s_typeId)) {
    if (const char* mission = std::getenv(kStartMissionVariable)) {
      static_cast<POstrelGameState*>(owned)->SetStartMission(mission);
    }
  }
  // The start mission has to be set by now, because Init is the first step that can act on it.
  state->Init();
  if (StartLevelOf(*state)) {
    SetCurrentModule(&m_gameModule);
  }
}

bool OstrelMaster::StartLevelOf(PGameState& state) {
  // The bundled levels ship their characters as models and scene files, not packed, and
  // their textures in the level's dictionaries: the loaders read those forms.
  PSettings* settings = GetSettings();
  settings->SetLoadCharBinaries(0);
  settings->SetLoadCharDictionary(0);
  settings->SetLoadTextureDictionary(1);
  // The game's own state chooses among its missions, the editor and the menus; another
  // (the updater's) has asked for its level in its initialisation.
  if (state.IsOfType(POstrelGameState::s_typeId)) {
    state.ChooseStartLevel();
  }
  // Covers both paths, a level chosen just above and one requested during the state's own
  // initialisation.
  if (state.GetCurrentLevel() == nullptr) {
    PENGINE_ERROR("game master: no start level; the game module is not entered");
    return false;
  }
  return true;
}

// Called at each frame begin; normally the main group's state is the owned one and it returns
// false at once.
bool OstrelMaster::AdoptHandedOverGameState() {
  PGameStateBase* current = GetMainGroupView().GetGameState();
  PGameStateBase* owned = GetOwnedGameState();
  if (current == nullptr || owned == nullptr || current == owned ||
      !current->IsOfType(PGameState::s_typeId)) {
    return false;
  }
  // Logged before the adoption, because AdoptGameState deletes the owned state whose names are
  // printed here.
  CLogFile::Printf(g_pLogFile, 3, "game master: %s (%s) hands over to the game state %s (%s)",
                   owned->GetName(), owned->GetTypeName(), current->GetName(),
                   current->GetTypeName());
  AdoptGameState(current);
  auto* state = static_cast<PGameState*>(current);
  // The game's own state starts where the one the master makes would.
  if (state->IsOfType(POstrelGameState::s_typeId) && state->GetStartLevel()[0] == '\0') {
    state->SetStartLevel(StartLevelName());
  }
  return StartLevelOf(*state);
}

bool OstrelMaster::IsLevelSwitchDue() const {
  if (m_currentModule == nullptr || !m_currentModule->IsActive()) {
    return false;
  }
  PGameState* state = GetGameState();
  PLevelLocation* location = GetLevelLocation();
  if (state == nullptr || location == nullptr || state->GetCurrentLevel() == nullptr) {
    return false;
  }
  // With the location and the current level both named "main" only the force flag makes a switch
  // due; once the state's level is "testCity" the names differ and the switch runs.
  return state->GetForceNextLevel() != 0 ||
         std::strcmp(location->GetName(), state->GetCurrentLevel()->GetName()) != 0;
}

// Call only when IsLevelSwitchDue has answered true: the state, its current level and the current
// module are used without null checks.
void OstrelMaster::SwitchLevel() {
  PGameState* state = GetGameState();
  // The info's name outlives the unload of the level that named it.
  const PString name = state->GetCurrentLevel()->GetName();
  LockTouchInput();
  // The character loads of this switch: the count goes on across switches.
  const double charactersBefore = PLevelCharacters::GetCharacterLoadSeconds();
  const float start = GetTimeSeconds();
  CLogFile::Printf(g_pLogFile, 3, "Loading level %s", name.c_str());
  PModuleLoadingScreen* loading = GetLoadingScreen();
  loading->SetTitleText(LoadingTitle().c_str());
  loading->ShowFull(kLoadingPicture, nullptr);
  // Cleared before the module is left and entered, so a forced reload runs once instead of every
  // frame, while a request made during the entry survives to the next frame.
  state->SetForceNextLevel(0);
  const float leaveStart = GetTimeSeconds();
  m_currentModule->Leave();
  const float leaveEnd = GetTimeSeconds();
  // Set between leaving and entering, so the new level's start already reads the flag that belongs
  // to it.
  state->SetPlayingCementLevel(POstrelGameState::StartsCementLevel() ? 1 : 0);
  m_currentModule->Enter();
  const float enterEnd = GetTimeSeconds();
  loading->FadeOut(kLoadingPicture);
  UnlockTouchInput();
  ResetFrameStatistics();
  // "end" is the time spent leaving and "start" the time spent entering. With start 10.0,
  // leaveStart 10.5, leaveEnd 11.0 and enterEnd 14.0 the line reads Load 4.00, end 0.50, start
  // 3.00; the remaining 0.5 went into showing the loading screen.
  CLogFile::Printf(g_pLogFile, 3, "%s Load: %.02f, end %.02f start %.02f loadchars %.02f",
                   name.c_str(), double(enterEnd - start), double(leaveEnd - leaveStart),
                   double(enterEnd - leaveEnd),
                   PLevelCharacters::GetCharacterLoadSeconds() - charactersBefore);
}

PString OstrelMaster::LoadingTitle() {
  const char* loading = GetRessourceMaster()->GetText(kLoadingTitle, 0);
  POstrelMissionManager* manager = GetMissionManager();
  POstrelMission* mission = manager != nullptr ? manager->GetCurrentMission() : nullptr;
  if (mission == nullptr) {
    return kLoadingTitle;
  }
  PString title;
  // If the key has no text, the key itself stands in front of the mission's name.
  title.AppendFormat("%s %s", loading != nullptr ? loading : kLoadingTitle,
                     mission->GetDisplayName());
  return title;
}

int OstrelMaster::FrameBegin() {
  // Adoption comes first, so the switch test below already sees the new state and its start level,
  // and both can happen in one frame.
  AdoptHandedOverGameState();
  if (IsLevelSwitchDue()) {
    SwitchLevel();
  }
  return TorvaMaster::FrameBegin();
}

void OstrelMaster::Update() {
  TorvaMaster::Update();
  // A game level location moves the game's music itself; under any other (or none) the music
  // still moves with the game, so it fades across level switches.
  if (GetSettings()->GetFreezeEngine() == 0) {
    PGameState* state = GetGameState();
    PLevelLocation* location = GetLevelLocation();
    const bool moved = location != nullptr && location->IsOfType(POstrelLevelLocation::s_typeId) &&
                       location->GetActive();
    // Skipped when an active game level location moves the music, which would otherwise advance
    // twice in a frame.
    if (state != nullptr && !moved) {
      state->GetMusicPlayer().FrameMove(GetTimeStep());
    }
  }
  GetEditorMaster()->FrameMove(GetTimeStep());
}

int OstrelMaster::Shutdown() {
  // The module leaves first, while the game state and the engine it works with still exist; the
  // state's cleanup likewise comes before the engine's shutdown.
  if (m_currentModule != nullptr) {
    m_currentModule->Leave();
  }
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    controller->RemoveMapping(&m_playMapping);
    controller->RemoveMapping(&m_editorMapping);
  }
  m_gameModule.Shutdown();
  if (PGameStateBase* state = GetOwnedGameState()) {
    state->FinalCleanup();
  }
  TorvaMaster::Shutdown();
  GetLoadingScreen()->Release();
  ReleaseQuadBuffers();
  return 1;
}
