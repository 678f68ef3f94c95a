#include "game/campaign/OstrelMaster.h"

#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "core/PDataPaths.h"
#include "core/PProcessStorage.h"
#include "core/PString.h"
#include "engine/PAppState.h"
#include "engine/PEngineLog.h"
#include "engine/PModule.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PNeighbourHooks.h"
#include "engine/PNodeFactory.h"
#include "engine/game/PGameStateBase.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/PRessourceMaster.h"

namespace {

PProcessStorage<OstrelMaster> g_master;

}  // namespace

OstrelMaster* GetOstrelMaster() { return g_master.Get(); }
void CreateOstrelMaster() { g_master.Create(); }
void DestroyOstrelMaster() { g_master.Destroy(); }

OstrelMaster::OstrelMaster() = default;

OstrelMaster::~OstrelMaster() = default;

int OstrelMaster::Init() {
  if (m_startModuleName.IsEmpty()) {
    SetDataRootPath(GetExecutablePath());
    SetDataPath(GetExecutablePath());
    m_startModuleName = "game";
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
  // The game module's set-up, the renderer's shared quad buffers and the editor controller
  // mapping are not built; the play mapping follows where the editor's would stand.
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    controller->AddMapping(&m_playMapping);
  }
  return 1;
}

void OstrelMaster::SetGameState() {
  TorvaMaster::SetGameState();
  if (PGameStateBase* state = GetOwnedGameState()) {
    state->InitGameState();
  }
  // The game module, which would become the current module here, is not built.
}

bool OstrelMaster::IsLevelSwitchDue() const {
  if (m_currentModule == nullptr || !m_currentModule->IsActive()) {
    return false;
  }
  // Without the game module there is no level location to compare with the game state's
  // current level info.
  return false;
}

int OstrelMaster::FrameBegin() {
  // IsLevelSwitchDue never holds while the game module is not built, so no switch runs.
  return TorvaMaster::FrameBegin();
}

void OstrelMaster::Update() {
  TorvaMaster::Update();
  GetEditorMaster()->FrameMove(GetTimeStep());
}

int OstrelMaster::Shutdown() {
  if (m_currentModule != nullptr) {
    m_currentModule->Leave();
  }
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    controller->RemoveMapping(&m_playMapping);
  }
  // The game module's release of its physics and level resources: not built.
  if (PGameStateBase* state = GetOwnedGameState()) {
    state->FinalCleanup();
  }
  TorvaMaster::Shutdown();
  GetLoadingScreen()->Release();
  return 1;
}
