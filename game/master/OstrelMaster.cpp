#include "game/master/OstrelMaster.h"

#include <cstdio>
#include <cstring>

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "core/PDataPaths.h"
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
#include "engine/game/PGameStateBase.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "services/input/PTouchMaster.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/PRessourceMaster.h"
#include "render/rw/RtFileSystem.h"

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
  if (m_startModuleName.IsEmpty()) {
    SetDataRootPath(GetExecutablePath());
    m_startModuleName = "game";
  }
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
  // The renderer's shared quad buffers and the editor controller mapping are not built; the
  // play mapping follows where the editor's would stand.
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    controller->AddMapping(&m_playMapping);
  }
  return 1;
}

PGameStateBase* OstrelMaster::CreateGameState() {
  PGameState* state = PGameState::CreateNamed("GameState");
  state->SetStartLevel(kStartLevel);
  return state;
}

void OstrelMaster::SetGameState() {
  TorvaMaster::SetGameState();
  auto* state = static_cast<PGameState*>(GetOwnedGameState());
  if (state == nullptr) {
    return;
  }
  state->Init();
  // The bundled levels ship their characters as models and scene files, not packed, and
  // their textures in the level's dictionaries: the loaders read those forms.
  PSettings* settings = GetSettings();
  settings->SetLoadCharBinaries(0);
  settings->SetLoadCharDictionary(0);
  settings->SetLoadTextureDictionary(1);
  state->ChooseStartLevel();
  if (state->GetCurrentLevel() == nullptr) {
    PENGINE_ERROR("game master: no start level; the game module is not entered");
    return;
  }
  SetCurrentModule(&m_gameModule);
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
  return state->GetForceNextLevel() != 0 ||
         std::strcmp(location->GetName(), state->GetCurrentLevel()->GetName()) != 0;
}

void OstrelMaster::SwitchLevel() {
  PGameState* state = GetGameState();
  const char* name = state->GetCurrentLevel()->GetName();
  LockTouchInput();
  PENGINE_WARNING("Loading level %s", name);
  PModuleLoadingScreen* loading = GetLoadingScreen();
  loading->SetTitleText(kLoadingTitle);
  loading->ShowFull(kLoadingPicture, nullptr);
  state->SetForceNextLevel(0);
  m_currentModule->Leave();
  state->SetPlayingCementLevel(GetSettings()->GetStartCement() != 0 ? 1 : 0);
  m_currentModule->Enter();
  loading->FadeOut(kLoadingPicture);
  UnlockTouchInput();
}

int OstrelMaster::FrameBegin() {
  if (IsLevelSwitchDue()) {
    SwitchLevel();
  }
  return TorvaMaster::FrameBegin();
}

void OstrelMaster::Update() {
  TorvaMaster::Update();
  // The game's music moves with the game, not with a level: it fades across level switches.
  if (GetSettings()->GetFreezeEngine() == 0) {
    if (PGameState* state = GetGameState()) {
      state->GetMusicPlayer().FrameMove(GetTimeStep());
    }
  }
  GetEditorMaster()->FrameMove(GetTimeStep());
}

int OstrelMaster::Shutdown() {
  if (m_currentModule != nullptr) {
    m_currentModule->Leave();
  }
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    controller->RemoveMapping(&m_playMapping);
  }
  m_gameModule.Shutdown();
  if (PGameStateBase* state = GetOwnedGameState()) {
    state->FinalCleanup();
  }
  TorvaMaster::Shutdown();
  GetLoadingScreen()->Release();
  return 1;
}
