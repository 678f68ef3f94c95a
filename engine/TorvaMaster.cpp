/*
 * Runs the engine from command line to shutdown: it derives the executable and data folders,
 * brings up scripting, input and the other masters, then drives the current module frame by frame.
 * SetCommandLine comes first because Init runs a script from the executable folder; Start follows
 * Init, as it runs the data root's scripts on the interpreter Init started. A frame is FrameBegin,
 * Update, FrameEnd: the first sets the shared g_fTimeStep and the start time, the second moves the
 * module by that step, the third renders and waits. The main group view is handed the same game
 * state that this class owns, so the two are changed together.
 */
#include "engine/TorvaMaster.h"

#include <cmath>
#include <string>

#include "services/input/PControllerMaster.h"
#include "services/steam/CSteamManager.h"
#include "core/PDataPaths.h"
#include "core/PRandom.h"
#include "core/PSystem.h"
#include "core/PSystemTimer.h"
#include "engine/PEngineLog.h"
#include "engine/PMemoryMaster.h"
#include "engine/PModule.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/IAnimMaster.h"
#include "engine/IAudioMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/IGraphics.h"
#include "engine/IImportMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/debug/PTestMaster.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "engine/input/PInput.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptConsole.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsCommandLine.h"
#include "render/device/RenderFrame.h"
#include "render/rw/RtFileSystem.h"

#ifndef KORVANTA_STEAM_APP_ID
// Without a build definition the application id that Init passes on is 0.
#define KORVANTA_STEAM_APP_ID 0
#endif

// Seconds the current frame advances. It stays 0 until the first unfrozen FrameBegin or a replay's
// first record sets it, and keeps its last value while the engine is frozen.
float g_fTimeStep = 0.0f;
// Factor on the step, used only when above 0; a scale of 0 therefore does not stop time but leaves
// the step unscaled.
float g_fGlobalTimeScale = 1.0f;

namespace {

// Where a command line without a usable executable path or data folder points.
constexpr const char* kDevelopmentExecutableFolder = "H:\\Ostrel\\gamebuild\\executable\\";

// Replacement clock and yield, shared by the whole process; null selects the platform's own.
TorvaMaster::NowFn g_now = nullptr;
TorvaMaster::YieldFn g_yield = nullptr;

void YieldProcessor() {
  if (g_yield != nullptr) {
    g_yield();
  } else {
    OsSleep(0);
  }
}

// Absolute: from the root, or with a drive ("H:...").
bool IsAbsoluteFolder(const PString& folder) {
  const char* text = folder.c_str();
  return text[0] == '/' || (folder.GetLength() > 1 && text[1] == ':');
}

bool EngineFrozen() { return GetSettings()->GetFreezeEngine() != 0; }

bool HasStaticFrameRate() { return GetSettings()->GetStaticFramesPerSecond() > 0.0f; }

PLevel* CurrentLevel() { return GetMainGroupView().GetLevel(); }

// Type id for a kind table slot. A null name marks a slot without a class and gives -1 silently,
// while an unregistered name gives -1 with a warning, so the slot still exists and later kinds
// keep their index.
int16_t KindTypeId(const char* className) {
  if (className == nullptr) {
    return -1;
  }
  const int id = FindTypeId(className);
  if (id <= 0) {
    PENGINE_WARNING("engine master: no type id for the kind class %s", className);
    return -1;
  }
  return int16_t(id);
}

}  // namespace

// Object kind to type id, indexed by kind. Built on the first call, so it does not depend on the
// order in which static objects are constructed.
PStdArray<int16_t>& GetObjectKindTypes() {
  static PStdArray<int16_t> table;
  return table;
}

PStdArray<int16_t>& GetShapeKindTypes() {
  static PStdArray<int16_t> table;
  return table;
}

// Kinds outside the table give -1, the same answer as a slot without a class.
int GetObjectKindType(int kind) {
  const PStdArray<int16_t>& table = GetObjectKindTypes();
  return kind >= 0 && kind < table.GetCount() ? table[kind] : -1;
}

int GetShapeKindType(int kind) {
  const PStdArray<int16_t>& table = GetShapeKindTypes();
  return kind >= 0 && kind < table.GetCount() ? table[kind] : -1;
}

uint32_t GetSteamAppId() { return KORVANTA_STEAM_APP_ID; }

void TorvaMaster::SetTimeFunctions(NowFn now, YieldFn yield) {
  g_now = now;
  g_yield = yield;
}

// Time in seconds, whichever clock is in use: the platform's 2500000 microseconds become 2.5. A
// replacement must also count in seconds, since WaitForFrameTime compares differences with the
// time step.
double TorvaMaster::Now() {
  if (g_now != nullptr) {
    return g_now();
  }
  return double(PSystem::GetTimeMicroseconds64()) / 1e6;
}

TorvaMaster::TorvaMaster() = default;

TorvaMaster::~TorvaMaster() = default;

// --- Folders ---

void TorvaMaster::SetCommandLine(const char* text) {
  m_commandLine = text;
  SetupDataPath();
}

void TorvaMaster::SetupDataPath() {
  // A text given through SetCommandLine wins; only an empty one is replaced by the process's own
  // command line.
  if (m_commandLine.IsEmpty()) {
    m_commandLine = OsGetCommandLine().c_str();
  }

  // The executable path: after leading blanks and quotes, up to the closing quote (when a
  // quote was seen) or the next blank. The arguments start at that character.
  const char* line = m_commandLine.c_str();
  // Example: for "C:/run/app.exe" D:/lv/a.txt with the path in quotes, quoted becomes true, the
  // scan stops at the closing quote and the path is C:/run/app.exe. Without the flag, a quoted
  // path containing blanks would be cut at the first one.
  bool quoted = false;
  while (*line == ' ' || *line == '"') {
    if (*line == '"') {
      quoted = true;
    }
    ++line;
  }
  const char* end = line;
  while (*end != 0 && *end != (quoted ? '"' : ' ')) {
    ++end;
  }
  PString executablePath;
  executablePath.SetN(line, int(end - line));

  PString executableFolder = executablePath.GetDirectory();
  if (executableFolder.IsEmpty()) {
    executableFolder = kDevelopmentExecutableFolder;
  }

  m_startModuleName = "";

  // The argument text without its outer blanks and quotes; its folder is the candidate root.
  const char* first = end;
  // The scan above stopped on the closing quote or blank, so that character is stripped here along
  // with the gap before the arguments.
  while (*first == ' ' || *first == '"') {
    ++first;
  }
  const char* last = first + std::char_traits<char>::length(first);
  // The bound on first matters when there are no arguments: both pointers then sit on the
  // terminator and the result is empty.
  while (last > first && (last[-1] == ' ' || last[-1] == '"')) {
    --last;
  }
  PString arguments;
  arguments.SetN(first, int(last - first));
  const PString candidate = arguments.GetDirectory();

  // A relative folder is anchored to the working folder now, so a later change of working folder
  // cannot move it.
  if (!IsAbsoluteFolder(executableFolder)) {
    PString absolute = OsGetWorkingFolder().c_str();
    if (!absolute.EndsWith("/")) {
      absolute += "/";
    }
    absolute += executableFolder;
    executableFolder = absolute;
  }
  SetExecutablePath(executableFolder.c_str());

  // Chosen in this order: the shell's own data folder in local or package mode, the folder of the
  // argument, then the folder beside the pack if it holds initgame.py. When none applies the root
  // stays empty.
  PString dataRoot;
  if (Shell().LocalOrPackageMode() != 0) {
    dataRoot = Shell().AppDataRoot();
    dataRoot += "Data/";
  } else if (!candidate.IsEmpty()) {
    dataRoot = candidate;
  } else {
    // The development data folder: the loose "Data/" the build stages beside the pack.
    PString folder = Shell().AppDataRoot();
    folder += "Data/";
    PString script = folder;
    script += "initgame.py";
    if (RwFileExists(script.c_str())) {
      dataRoot = folder;
    }
  }

  m_startModuleName = "game";
  if (!SetDataRootPath(dataRoot.c_str())) {
    PENGINE_ERROR("engine master: the data root %s is too long", dataRoot.c_str());
  }
}

// --- Start-up ---

void TorvaMaster::SetupDefaults(int argument) {
  m_defaultArgument = argument;
  CameraMaster().SetDefaults(argument);
  CameraMaster().CreateDefaultCamera();
  ResourceMaster().SetInitialised();
}

void TorvaMaster::FillKindTables() {
  static constexpr const char* kObjectKinds[] = {
      nullptr,      "PObject",    "PJoint", "PObjLOD", "PProxymitySensor",
      "PObjSwitch", "PBillBoard", nullptr,
  };
  static constexpr const char* kShapeKinds[] = {
      nullptr, "PMesh", "PParticleEmitter", "P3DText",      "PGlow",       "PCollisionMesh",
      nullptr, nullptr, "PSound3DNode",     "PEffectShape", "PShapePlane",
  };
  // The position in the name list is the kind: object kind 3 is PObjLOD and kind 7 gives -1. The
  // tables are filled by appending, so this must run once, on empty tables, and the null entries
  // must stay to hold their places.
  int index = 0;
  for (const char* name : kObjectKinds) {
    AddObjectKindType(index++, KindTypeId(name));
  }
  index = 0;
  for (const char* name : kShapeKinds) {
    AddShapeKindType(index++, KindTypeId(name));
  }
}

int TorvaMaster::Init() {
  PPythonMaster* python = GetPythonMaster();
  // The console is set before the interpreter starts, and the kind tables and language are in
  // place before init.py runs.
  python->SetConsole(GetPPConsole());
  python->Start();
  FillKindTables();
  if (const char* code = ResourceMaster().LanguageCode()) {
    GetSettings()->SetLanguageCode(code);
  }
  PString script = GetExecutablePath();
  script += "init.py";
  python->RunFile(script.c_str());
  g_SteamManager.Init(GetSteamAppId(), 10000);
  return 1;
}

int TorvaMaster::Start() {
  PMemoryMaster* memory = GetMemoryMaster();
  memory->CheckMemory(1);
  SeedRandomWithTime();
  // Drive and working folder are set before the first data root script is run.
  if (RtFileSystem* fileSystem = GetCurrentFileSystem()) {
    RtFileSystem::SetDriveFromPath(fileSystem, GetDataRootPath(), OsGetWorkingFolder().c_str());
  }
  AnimMaster().CreateDummyTrackAni();

  PPythonMaster* python = GetPythonMaster();
  // The order counts: initgame.py runs before baseClasses.py, and both before the startup scripts.
  for (const char* name : {"initgame.py", "baseClasses.py"}) {
    PString script = GetDataRootPath();
    script += name;
    memory->CheckMemory(1);
    python->RunFile(script.c_str());
    memory->CheckMemory(1);
  }
  python->RunStartupScripts();

  PSettings* settings = GetSettings();
  settings->SetNodeState(PNode::kInitialized);
  memory->CheckMemory(1);
  GetEditorMaster()->StartTorvaConsole();
  memory->CheckMemory(1);
  DebugMaster().Init();
  memory->CheckMemory(1);
  GetInputMaster()->Init();
  GetControllerMaster()->GetController(0)->AddMapping(&m_menuMapping);
  // The text master brings up its fonts: every language's packed files only with the
  // create-binaries setting (it checks), the fonts of the current language always.
  TextMaster().BuildFontsForAllLanguages();
  return 1;
}

void TorvaMaster::StartAudioStreams() { AudioMaster().CreateStreams(); }

// The caller owns the returned state.
PGameStateBase* TorvaMaster::CreateGameState() {
  auto* state = new PGameStateBase;
  state->SetName("gameStateBase");
  return state;
}

void TorvaMaster::SetGameState() {
  PGameStateBase* previous = m_gameState;
  m_gameState = CreateGameState();
  // The view is switched to the new state before the old one is deleted, so it is not left
  // pointing at freed memory.
  GetMainGroupView().SetGameState(m_gameState);
  if (previous != nullptr && previous != m_gameState) {
    delete previous;
  }
}

// Takes ownership of the given state, which may be null, and disposes of the one held before.
// Adopting the state already held only passes it to the view again.
void TorvaMaster::AdoptGameState(PGameStateBase* state) {
  PGameStateBase* previous = m_gameState;
  m_gameState = state;
  GetMainGroupView().SetGameState(state);
  if (previous == nullptr || previous == state) {
    return;
  }
  // A state that was already cleaned up must not be cleaned a second time before its deletion.
  if (previous->GetNodeState() != PNode::kCleanedUp) {
    previous->FinalCleanup();
  }
  delete previous;
}

void TorvaMaster::DeleteGameState() {
  if (m_gameState == nullptr) {
    return;
  }
  IMainGroupView& mainGroup = GetMainGroupView();
  // The view is cleared only if it still shows this state; one set by someone else is left alone.
  if (mainGroup.GetGameState() == m_gameState) {
    mainGroup.SetGameState(nullptr);
  }
  if (m_gameState->GetNodeState() != PNode::kCleanedUp) {
    m_gameState->FinalCleanup();
  }
  delete m_gameState;
  m_gameState = nullptr;
}

// --- The frame ---

float TorvaMaster::ComputeTimeStep() {
  // Step in seconds, by priority: static rate, fixed-rate mode, measured frame rate. A measured
  // rate of 50 gives 0.02, and a global scale of 0.5 makes that 0.01, provided 0.02 lies within
  // the limits.
  const float staticRate = GetSettings()->GetStaticFramesPerSecond();
  const bool hasStaticRate = staticRate > 0.0f;
  float step;
  if (hasStaticRate) {
    step = 1.0f / staticRate;
  } else if (g_FixedRateMode != 0) {
    step = kFixedRateTimeStep;
  } else {
    step = 1.0f / g_FrameTiming.frameRate;
  }
  m_frameStartTime = Now();
  // A static rate is taken exactly, outside the limits if need be; the other two sources are
  // clamped.
  if (!hasStaticRate) {
    // Written so that a rate of 0 (an infinite step) and NaN end inside the bounds too.
    if (!(step <= kMaxTimeStep)) {
      step = kMaxTimeStep;
    }
    if (!(step >= kMinTimeStep)) {
      step = kMinTimeStep;
    }
  }
  // Scaling comes after the clamp, so a small scale can bring the step below kMinTimeStep; Update
  // then skips the module's move and FrameEnd its render.
  if (g_fGlobalTimeScale > 0.0f) {
    step *= g_fGlobalTimeScale;
  }
  return step;
}

int TorvaMaster::FrameBegin() {
  const bool frozen = EngineFrozen();
  AudioMaster().SetFrozen(frozen ? 1 : 0);
  if (frozen) {
    // Input keeps running on the last step while frozen; no new step or frame start time is
    // computed.
    GetInputMaster()->Update(g_fTimeStep);
  } else {
    DebugMaster().SetProfileFrameStart();
    g_fTimeStep = ComputeTimeStep();
    GetInputMaster()->Update(g_fTimeStep);
    GetTestMaster()->Update(g_fTimeStep);
  }
  DebugMaster().SetTimeStep(g_fTimeStep);
  return 1;
}

void TorvaMaster::Update() {
  if (EngineFrozen()) {
    PLevel* level = CurrentLevel();
    // While frozen, only an active debug camera of the current level moves.
    if (level != nullptr && LevelMaster().DebugCameraActive(level)) {
      LevelMaster().MoveDebugCamera(level, g_fTimeStep);
    }
    return;
  }
  AudioMaster().RequestVoiceUpdate();
  if (g_fTimeStep >= kMinTimeStep && m_currentModule != nullptr) {
    m_currentModule->FrameMove(g_fTimeStep);
  }
}

int TorvaMaster::FrameEnd() {
  // Too small a step skips rendering, the loading screen and the audio update, but PostRender and
  // the wait still take place.
  if (g_fTimeStep >= kMinTimeStep) {
    if (m_currentModule != nullptr) {
      m_currentModule->Render();
    }
    GetLoadingScreen()->Update(g_fTimeStep);
    AudioMaster().Update();
  }
  if (m_currentModule != nullptr) {
    m_currentModule->PostRender();
  }
  WaitForFrameTime();
  return 1;
}

void TorvaMaster::WaitForFrameTime() {
  // Only a static rate is paced. A negative start time also means no wait.
  if (!HasStaticFrameRate() || m_frameStartTime < 0.0) {
    return;
  }
  while (Now() - m_frameStartTime < double(g_fTimeStep)) {
    YieldProcessor();
  }
}

void TorvaMaster::SetCurrentModule(PModule* module) {
  if (module == m_currentModule) {
    return;
  }
  // The pointers change before Leave and Enter are called, so during both calls the new module
  // already counts as current and the old one as previous.
  m_previousModule = m_currentModule;
  m_currentModule = module;
  if (m_previousModule != nullptr) {
    m_previousModule->Leave();
  }
  if (module == nullptr) {
    return;
  }
  module->Enter();

  PSettings* settings = GetSettings();
  PInput* input = GetInputMaster();
  // At the start of a replay the input is updated at once, then the first record's step replaces
  // the current one, so the module's first move uses the recorded time. FrameBegin computes a new
  // step for the next frame.
  if (settings->GetInputReplay() != 0 && input->GetReplayPosition() == 0) {
    input->Update(g_fTimeStep);
    if (input->GetRecords().GetCount() > 0) {
      const float recorded = input->GetRecords()[0]->timeStep;
      // A negative, infinite or NaN step from the record is refused and the current step stays.
      if (std::isfinite(recorded) && recorded >= 0.0f) {
        g_fTimeStep = recorded;
      } else {
        PENGINE_WARNING("engine master: the first recorded frame's time step %f is not used",
                        double(recorded));
      }
    }
  } else if (settings->GetInputRecord() != 0 && input->GetRecords().IsEmpty()) {
    input->Update(g_fTimeStep);
  }
}

// --- Kinds ---

void TorvaMaster::AddObjectKindType(int, int typeId) { GetObjectKindTypes().Add(int16_t(typeId)); }

// The first argument is not used: the entry's kind is the table's size at the time of the call, so
// kinds must be added in ascending order from 0.
void TorvaMaster::AddShapeKindType(int, int typeId) { GetShapeKindTypes().Add(int16_t(typeId)); }

// --- Shutdown ---

int TorvaMaster::Shutdown() {
  PSettings* settings = GetSettings();
  const int dictionaryMode = settings->GetDictionaryMode();
  if (dictionaryMode == 0 || ImportMaster().TextureDictionaryLoaded()) {
    ImportMaster().FinishTextureDictionary();
  }
  // The level goes (the main group first finishes the character dictionary when it is kept).
  GetMainGroupView().Shutdown();
  ImportMaster().DropDictionaries();

  TextMaster().CleanupFonts();
  GetEditorMaster()->FinalCleanup();
  DebugMaster().FinalCleanup();
  CameraMaster().FinalCleanup();
  ResourceMaster().FinalCleanup();
  settings->FinalCleanup();
  // Its script object goes while the interpreter still runs.
  DeleteGameState();

  // Audio stops after the main group and the game state are gone, and the interpreter after that.
  AudioMaster().Shutdown();
  GetPythonMaster()->Stop();

  PController* controller = GetControllerMaster()->GetController(0);
  controller->SetConnected(0);
  // Takes back the mapping that Start added, by the same address, before the input master shuts
  // down.
  controller->RemoveMapping(&m_menuMapping);
  GetInputMaster()->Shutdown();

  Graphics().DeleteTextureLayerObjects();
  return 1;
}
