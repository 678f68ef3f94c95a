#include "app/CGameApp.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/AppMedia.h"
#include "app/AppSound.h"
#include "app/DisplaySettings.h"
#include "app/ViewRatio.h"
#include "app/FWWindow.h"
#include "app/QuitFlag.h"
#include "app/SAppRecord.h"
#include "core/MemMgr/MemMgr.h"
#include "services/media/CWMFile.h"
#include "services/input/CDI.h"
#include "services/input/PTouchMaster.h"
#include "services/save/CSaveSlot.h"
#include "services/save/SaveFolder.h"
#include "app/AppDebugMenu.h"
#include "services/debug/CCameraSet.h"
#include "services/steam/CSteamLeaderboards.h"
#include "services/steam/CSteamManager.h"
#include "anim/PAnimMaster.h"
#include "core/CIniFile.h"
#include "core/CLogFile.h"
#include "engine/ILoadingScreen.h"
#include "core/CResourcePack.h"
#include "core/PLogMaster.h"
#include "core/PLogOutput.h"
#include "core/PProcessStorage.h"
#include "core/PRandom.h"
#include "core/PRegistryKey.h"
#include "core/PRenderMath.h"
#include "core/PSystem.h"
#include "core/PSystemTimer.h"
#include "engine/PEventTypes.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/IAnimMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/PRwEngine.h"
#include "engine/PSettings.h"
#include "engine/TorvaMaster.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PProfile.h"
#include "engine/script/PPythonMaster.h"
#include "engine/game/PGameStateBase.h"
#include "engine/input/PInput.h"
#include "game/master/OstrelMaster.h"
#include "gamemodule/PLevelGameHooks.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/particles/PParticleServices.h"
#include "gfx/targets/PRenderTarget.h"
#include "platform/input/FWInput.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsGLWindow.h"
#include "platform/os/OsShellFolders.h"
#include "platform/os/OsWindowState.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/shaders/CShaderMaster.h"
#include "render/shaders/ShaderPasses.h"
#include "render/device/RenderFrame.h"
#include "render/device/VideoTexture.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/RenderShell.h"
#include "render/device/RenderTargets.h"
#include "render/device/TextureList.h"
#include "render/text/FontManager.h"
#include "render/text/RtCharset.h"
#include "render/rw/RtFileSystem.h"
#include "render/rw/RwCore.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneImport.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/render/PLevelRenderer.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/world/PLevelContents.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"

namespace {

PProcessStorage<CGameApp> g_app;

// A path refused for its length (SetAppPath): named in the log, or in the debugger output
// before the log exists; one start-up needs is named in an error box, and start-up stops.
void RefusePath(const char* what, const char* path, bool required) {
  char text[PATH_MAX + 160];
  std::snprintf(text, sizeof text, "%s%s is too long (%zu bytes, at most %d): %s",
                required ? "Cannot start: the " : "The ", what, std::strlen(path),
                kAppPathChars - 1, path);
  if (g_pLogFile != nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "%s", text);
  } else if (!required) {
    std::strcat(text, "\n");
    OutputDebugText(text);
  }
  if (required) {
    PSystem::ShowError(text);
  }
}

// The render device's settings: the "Engine" section of the engine and camera table.
CIniFile* EngineTable() { return g_AppRecord.ini[2]; }

class EngineTableSettings : public PNullRenderShell {
 public:
  // Where the debug text starts: inside the statistics panel.
  static constexpr float kDebugTextX = 40.0f;
  static constexpr float kDebugTextY = 40.0f;

  int SettingsGetInt(const char* section, const char* key, int defaultValue) override {
    CIniFile* table = EngineTable();
    return table != nullptr ? table->GetInt(section, key, defaultValue) : defaultValue;
  }
  int SettingsGetString(const char* section, const char* key, const char* defaultValue,
                        char* buffer, int length) override {
    CIniFile* table = EngineTable();
    if (table == nullptr || table->FindKey(section, key) == nullptr) {
      return 0;
    }
    table->GetString(section, key, defaultValue, buffer, length);
    return 1;
  }
  void SettingsSetValue(const char* section, const char* key, const char* value) override {
    if (CIniFile* table = EngineTable()) {
      table->SetValue(section, key, value);
    }
  }
  // The framework's debug text output: the statistics and profile texts of "Show Info".
  void DebugText(const char* text) override {
    FontManager().DrawText(kDebugTextX, kDebugTextY, 0.0f, 0xFFFFFFFFu, text);
  }
  // The input hub's state for the statistics: the merged pad record's buttons word, its four
  // motion channels (three of acceleration, then the gyro) and the touch and gesture values.
  uint32_t InputKeyWord() override {
    const CDI* hub = GetInputHub();
    return hub != nullptr ? hub->GetMergedPad().buttons : 0;
  }
  void ControllerMotion(float acceleration[3], float* gyro) override {
    const CDI* hub = GetInputHub();
    const float* motion = hub != nullptr ? hub->GetMergedPad().motion : nullptr;
    for (int i = 0; i < 3; ++i) {
      acceleration[i] = motion != nullptr ? motion[i] : 0.0f;
    }
    *gyro = motion != nullptr ? motion[3] : 0.0f;
  }
  void TouchState(int* count, float values[4]) override {
    const CDI* hub = GetInputHub();
    *count = hub != nullptr ? hub->GetTouchCount() : 0;
    values[0] = hub != nullptr ? hub->GetPanX() : 0.0f;
    values[1] = hub != nullptr ? hub->GetPanY() : 0.0f;
    values[2] = hub != nullptr ? hub->GetZoom() : 0.0f;
    values[3] = hub != nullptr ? hub->GetRotation() : 0.0f;
  }
  bool DebugMenuActive() override { return GetAppDebugMenu().IsOpen(); }
  void DrawDebugMenu(float, float, float, float, int, int) override {
    GetAppDebugMenu().Draw(g_RenderApp.windowHeight);
  }
};
EngineTableSettings g_engineTableSettings;

void KeyDown(int scanCode, void*) { GetInputMaster()->KeyDown(scanCode); }
void KeyUp(int scanCode, void*) { GetInputMaster()->KeyUp(scanCode); }

// The clock of an automated run: every reading moves it on by one step, so that timed
// sequences (the splash holds, the frame times) pass in a number of readings instead of
// waiting on wall time.
class AutomatedClock : public PClockSource {
 public:
  static constexpr int64_t kStepNanoseconds = 5000000;
  int64_t QueryCounter() override { return m_now += kStepNanoseconds; }
  int64_t QueryFrequency() override { return 1000000000; }
  uint32_t GetTickCount() override { return static_cast<uint32_t>(m_now / 1000000); }

 private:
  int64_t m_now = 0;
};
// Never deleted: the engine clock may be read until the process has ended.
AutomatedClock* g_automatedClock = nullptr;

void UseAutomatedClock() {
  if (g_automatedClock == nullptr) {
    g_automatedClock = new AutomatedClock();
  }
  PSystemTimer::Global().Start(g_automatedClock);
  SetFrameCounterSource([] { return g_automatedClock->QueryCounter(); }, 1000000000);
}

// The render device's texture calls for the leaderboard rows' avatar pictures.
class DeviceSteamTextures : public ISteamTextures {
 public:
  tagITEXINFO* CreateTexture(int format, int width, int height, int flags,
                             const char* name) override {
    return ::CreateTexture(format, width, height, flags, name);
  }
  void UploadTexture(tagITEXINFO* texture, const void* pixels, int bytes, int format, int width,
                     int height) override {
    ::UploadTexture(texture, pixels, bytes, format, width, height);
  }
  void ReleaseTexture(tagITEXINFO* texture) override { ::ReleaseTexture(texture); }
  const char* GetTextureFileName(tagITEXINFO* texture) override {
    return GetTextureFileTitle(texture);
  }
};
DeviceSteamTextures g_deviceSteamTextures;

}  // namespace

IRenderShell& EngineTableSettingsProvider() { return g_engineTableSettings; }
ISteamTextures& SteamTexturesProvider() { return g_deviceSteamTextures; }

CGameApp* GetGameApp() { return g_app.Get(); }
void CreateGameApp() { g_app.Create(); }
void DestroyGameApp() { g_app.Destroy(); }

CGameApp::CGameApp() {
  std::snprintf(m_startupInfo.title, sizeof m_startupInfo.title, "%s", kProductName);
  std::snprintf(m_startupInfo.argumentFile, sizeof m_startupInfo.argumentFile, "%s", kArgumentFile);
  ClearAppRecord();
  PSystem::SetApplicationTitle(kProductName);
  m_counterFrequency = static_cast<double>(OsQueryPerformanceFrequency());
}

CGameApp::~CGameApp() = default;

bool CGameApp::ReadTurnVariable(int* turns) {
  *turns = 0;
  const char* text = std::getenv(kTurnsVariable);
  if (text == nullptr || text[0] == '\0') {
    return true;
  }
  long value = 0;
  bool digits = true;
  for (const char* c = text; *c != '\0' && digits; ++c) {
    digits = *c >= '0' && *c <= '9';
    value = digits && value <= INT_MAX ? value * 10 + (*c - '0') : value;
  }
  if (!digits || value <= 0 || value > INT_MAX) {
    std::fprintf(stderr,
                 "%s=\"%s\" is not a positive number of turns: set it to a whole number above 0 "
                 "(as in %s=100), or unset it to play\n",
                 kTurnsVariable, text, kTurnsVariable);
    return false;
  }
  *turns = int(value);
  return true;
}

int CGameApp::ReadLogLevel() {
  uint32_t setting = kLogLevel;
  {
    PRegistryKey key(OsRegRoot::CurrentUser, kDisplaySettingsKey);
    if (key.IsOpen()) {
      PRegistryValue rows[] = {{kLogLevelSetting, OS_REG_DWORD, &setting, 4, kLogLevel},
                               {nullptr, 0, nullptr, 0, 0}};
      key.Read(rows);
    }
  }
  // A stored value above the highest level is not taken.
  int level = setting <= uint32_t(kMaxLogLevel) ? int(setting) : kLogLevel;
  const char* text = std::getenv(kLogLevelVariable);
  if (text == nullptr || text[0] == '\0') {
    return level;
  }
  int value = 0;
  bool digits = std::strlen(text) <= 2;
  for (const char* c = text; *c != '\0' && digits; ++c) {
    digits = *c >= '0' && *c <= '9';
    value = digits ? value * 10 + (*c - '0') : value;
  }
  if (!digits) {
    std::fprintf(stderr, "%s=\"%s\" is not a log level: set it to a whole number from 0 to %d\n",
                 kLogLevelVariable, text, kMaxLogLevel);
    return level;
  }
  return value > level ? value : level;
}

TorvaMaster* CGameApp::GetMaster() const {
  return m_master != nullptr ? m_master : static_cast<TorvaMaster*>(GetOstrelMaster());
}

void CGameApp::GetScreenSize(int* width, int* height) const {
  if (width != nullptr) {
    *width = g_RenderApp.windowWidth;
  }
  if (height != nullptr) {
    *height = g_RenderApp.windowHeight;
  }
}

int64_t CGameApp::NowMicros() const {
  if (m_counterFrequency <= 0.0) {
    return 0;
  }
  return static_cast<int64_t>(static_cast<double>(OsQueryPerformanceCounter()) * 1000000.0 /
                              m_counterFrequency);
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool CGameApp::SettleFolders() {
  SAppRecord& r = g_AppRecord;
  char path[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  if (!SetAppPath(r.executable, path, false)) {
    RefusePath("executable path", path, false);
  }
  char cwd[PATH_MAX] = {};
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    cwd[0] = '\0';
  }
  // With "-local" the working folder is the data root.
  const bool rootHere = r.local && !r.package;
  if (!SetAppPath(r.workingFolder, cwd, true)) {
    RefusePath(rootHere ? "data root (the working folder)" : "working folder", cwd, rootHere);
    if (rootHere) {
      return false;
    }
  }
  if (!SettleAppDataRoot(r)) {
    RefusePath("data root", GetAppDevelopmentFolder(), true);  // the working folder always fits
    return false;
  }
  return true;
}

bool CGameApp::OnInit(int argc, char** argv) {
  SAppRecord& r = g_AppRecord;
  // 1. The kit's OpenGL application.
  FWGLApplication::OnInit(argc, argv);
  // An automated run says so, and its clocks step instead of following wall time.
  int turns = 0;
  if (!ReadTurnVariable(&turns)) {
    return false;
  }
  SetTurnLimit(turns);
  if (m_turnLimit > 0) {
    std::printf("automated run: %d turns\n", m_turnLimit);
    std::fflush(stdout);
    UseAutomatedClock();
  }

  // 2. What the window got.
  r.window = OsGLWindowHandle();
  g_RenderApp.windowWidth = m_displayMode.width;
  g_RenderApp.windowHeight = m_displayMode.height;
  g_RenderApp.fullScreen = m_displayMode.fullScreen;
  g_RenderApp.samples = m_displayMode.samples;
  if (!m_displayMode.fullScreen && m_displayMode.height > 0) {
    g_RenderApp.aspect =
        static_cast<float>(m_displayMode.width) / static_cast<float>(m_displayMode.height);
  }
  r.hdr = 0;
  r.local = r.distro;
  r.clipCursor = m_displayMode.fullScreen;
  r.goMinimized = m_displayMode.fullScreen;
  r.active = 1;

  // 3. The options; the debug switch word is the one the window layer read ("-dipsw").
  ParseAppOptions(r, argc, argv);

  // 4.-5. Folders and the data root.
  if (!SettleFolders()) {
    return false;
  }
  ConnectReplayShell();
  SetAppPath(g_RenderApp.dataFolder, r.dataRoot, false);  // same size
  std::snprintf(g_RenderApp.appTitle, sizeof g_RenderApp.appTitle, "%s", kProductName);

  // 6. Processor cores.
  r.processorCount = PSystem::GetProcessorCount();

  // 7. The pack; without it nothing else is created.
  char packPath[kAppPathChars + 16];
  if (std::snprintf(packPath, sizeof packPath, "%s%s", r.dataRoot, kPackName) >=
      int(sizeof packPath)) {
    return false;
  }
  r.pack = new CResourcePack(packPath);
  if (!r.pack->IsOpen()) {
    // Named by its full path also when the data root is the working folder ("-package").
    std::string fullPath = packPath[0] == '/' ? "" : r.workingFolder;
    fullPath += packPath;
    // The log is not open yet: why a damaged pack was refused goes to standard error.
    char reason[160];
    r.pack->DescribeOpenFailure(reason, sizeof reason);
    delete r.pack;
    r.pack = nullptr;
    if (reason[0] != '\0') {
      std::fprintf(stderr, "Resource pack %s%s\n", fullPath.c_str(), reason);
    }
    const std::string text = "Cannot initialize file system, " + fullPath + " not found?";
    PSystem::ShowError(text.c_str());
    return false;
  }

  // 8. The log: in the user's own log folder below the temporary folder, replaced each run.
  const std::string temp = OsGetTempFolder();
  if (!SetAppPath(r.tempFolder, temp.c_str(), true)) {
    RefusePath("temporary folder", temp.c_str(), false);
  }
  SetAppPath(g_RenderApp.tempFolder, r.tempFolder, false);  // same size
  const PString logPath = GetLogFilePath();
  if (!SetAppPath(r.logPath, logPath.c_str(), false)) {
    RefusePath("log path", logPath.c_str(), true);
    delete r.pack;
    r.pack = nullptr;
    return false;
  }
  r.log = new CLogFile(r.logPath, ReadLogLevel(), true);
  g_pLogFile = r.log;
  // The engine's log channels reach the log through the script console from here to the end.
  InstallScriptConsole();
  CreateConsoleChannel();

  // 9. The application clock.
  r.clock = new ApplicationClock();
  r.clock->paused = 0;
  g_RenderApp.clock = r.clock;
  g_RenderApp.profile = &r.previousTime;

  // 10.-12. The tables, the view, the math defaults and the services.
  CreateServices();

  // 13. The default aspect ratio, the frame statistics, the render device.
  InitAspectRatio();
  ResetFrameStatistics();
  PSystem::SetFrameStatisticsResetHook(ResetFrameStatistics);
  PSystem::SetWindowRestoreHook(OsRaiseGLWindow);
  PSystem::SetMinimiseOnDeactivationSetting(&r.goMinimized);
  g_RenderApp.hdr = r.hdr;
  g_RenderApp.rtWidth = r.rtWidth;
  g_RenderApp.rtHeight = r.rtHeight;
  g_RenderApp.shadowWidth = r.shadowWidth;
  g_RenderApp.shadowHeight = r.shadowHeight;
  g_DeviceState.limitedRendering = r.limited;
  g_DeviceState.halfFloatMask = static_cast<int>(r.vertexPacking);
  g_DeviceState.strideAlign = r.vertexAlign;
  g_DeviceState.stripify = r.strips;
  // Every provider of every rank, lowest first, before the render device starts.
  StartEntries(GetGameEntries());
  g_ShaderLimited = r.limited;
  SetFontLanguage(GetSettings()->GetLanguageCode());
  InitRenderDevice();
  // Particles: the workers start with the setting.
  SetParticlesMultiThreaded(GetSettings()->GetParticlesMultiThreaded() != 0,
                            GetDefaultParticleWorkerCount());

  // 14. The start-up shaders, by type, word and name; the third slot stays empty.
  CreateStartupShaders();
  ReturnFreeMemory();

  // 15. The screen saver stays off while the game runs.
  r.screenSaver = OsIsScreenSaverEnabled() ? 1 : 0;
  OsSetScreenSaverEnabled(false);

  // 16. The cursor.
  if (r.clipCursor) {
    ConfineCursor();
  }

  // 17. The engine and the game; then every interface still on its default is named.
  m_turns = 0;
  r.initialised = 1;
  if (!AppStartup()) {
    // The particle workers started above end before the process does.
    StopParticleWorkers();
    return false;
  }
  LogDefaultInterfaces();
  return true;
}

void CGameApp::CreateStartupShaders() {
  struct StartupShader {
    int type;
    uint32_t word;
    const char* name;
  };
  static constexpr StartupShader kShaders[kAppStartupShaders] = {
      {0x10000, 0x10001000, "FresnelVS.vpo"},
      {0x10000, 0x40001000, "FresnelPS.fpo"},
      {0, 0, nullptr},
      {4, 0x41000000, "BloomPS.fpo"},
      {5, 0x41000000, "BloomPS.fpo"},
      {6, 0x41000000, "Blur2PS.fpo"},
      {256, 1, "Sprite"},
  };
  for (int i = 0; i < kAppStartupShaders; ++i) {
    const StartupShader& s = kShaders[i];
    g_AppRecord.shaders[i] =
        s.name != nullptr ? g_ShaderMaster.CreateShader(s.type, s.word, s.name, nullptr) : nullptr;
  }
  // The level render's bloom and blur passes and its sprite pipeline are these (a slot that
  // could not be made leaves the level render to make its own); the bloom's first target feeds
  // the blur.
  auto* bloom = static_cast<CShader*>(g_AppRecord.shaders[3]);
  auto* blur = static_cast<CShader*>(g_AppRecord.shaders[5]);
  auto* sprite = static_cast<CShader*>(g_AppRecord.shaders[6]);
  CShaderBlur* blurPass = blur != nullptr && blur->m_type == kShaderTypeBlur
                              ? static_cast<CShaderBlur*>(blur)
                              : nullptr;
  if (blurPass != nullptr && bloom != nullptr && bloom->m_type == kShaderTypeBloom) {
    blurPass->m_bloom = static_cast<CShaderBloom*>(bloom);
  }
  GetLevelRenderer().SetPostShaders(bloom, blurPass, sprite);
}

void CGameApp::CreateServices() {
  SAppRecord& r = g_AppRecord;
  // 10. Controls, key names, engine and cameras, and a fourth table nothing reads.
  for (CIniFile*& table : r.ini) {
    table = new CIniFile();
  }

  // 11. The view, the math defaults and the random numbers.
  int width = 0, height = 0;
  OsGetGLWindowSize(&width, &height);
  if (width > 0 && height > 0) {
    g_RenderApp.windowWidth = width;
    g_RenderApp.windowHeight = height;
  }
  g_RenderApp.colourDepth = 32;
  MathInitDefaults();
  SeedRandom(static_cast<uint32_t>(std::time(nullptr)));

  // 12. The input hub; the sound device; the replay camera set; the three video players (modes 0, 4 and 5); the save slot, which then fills
  // the save folder.
  r.input = new CDI(r.window, r.ini[0], r.ini[1]);
  FWSetInputHub(r.input);
  FWInputSetKeyCallbacks(KeyDown, KeyUp, nullptr);
  OpenSoundDevice(r);
  r.cameraSet = new CCameraSet(r.ini[2], r.input);
  for (int i = 0; i < kAppVideoPlayers; ++i) {
    r.videoPlayers[i] = new CWMFile(kAppVideoPlayerModes[i]);
  }
  ConnectMediaPlayers();
  r.saveSlot = new CSaveSlot(CSaveSlot::kApplicationCapacity);
  SetApplicationSaveSlot(r.saveSlot);
  BuildSaveFolderPath(g_SaveFolderPath);
  std::snprintf(r.saveFolder, sizeof r.saveFolder, "%s", g_SaveFolderPath);
}

bool CGameApp::AppStartup() {
  SAppRecord& r = g_AppRecord;
  TorvaMaster* master = GetMaster();
  // 1. No stroke reaches a touch handler until the start is done.
  LockTouchInput();
  // 2. The Rw object layer's engine start (immediate mode, cull mode, blend tables), its open
  // step and an empty current texture dictionary.
  RwEngineStart();
  RwEngineOpen();
  RwTexDictionaryStart();
  // 3.-5. Event types before any class, the log clock, every class.
  RegisterEventTypes();
  GetLogMaster()->ResetTime();
  GetLogMaster()->SetSwitch(1, false);
  RegisterEntryClasses(GetGameEntries());
  // 6.-7. The engine's folders, then its initialisation through the game master.
  master->SetCommandLine(nullptr);
  if (master->Init() == 0) {
    UnlockTouchInput();
    return false;
  }
  // 8. The file system "WindowsFS".
  r.fileSystem = RtFileSystemCreate(-1, "H:", "WindowsFS");
  RtFileSystemRegister(r.fileSystem);
  SetCurrentFileSystem(r.fileSystem);
  // 9. The aspect ratio for the settings and the view size for the camera master.
  GetSettings()->SetScreenAspectRatio(g_RenderApp.aspect);
  CameraMaster().SetViewSize(g_RenderApp.windowWidth, g_RenderApp.windowHeight);
  // 10. Default set-up and the audio streams.
  master->SetupDefaults(0);
  master->StartAudioStreams();
  // 11. The engine's and the game's start, the game state (the console channel was created
  // with the log); the loading screen fades out.
  master->Start();
  // A quit asked for during the splash sequence ends the start there: no level is loaded only
  // to be left at once.
  if (!IsQuitRequested()) {
    master->SetGameState();
    GetLoadingScreen()->FadeOut(OstrelMaster::kLoadingPicture);
  }
  // 12.
  UnlockTouchInput();
  // 13. Above the log's level: filtered out.
  CLogFile::Printf(r.log, 3, "%s", GetVersionString());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Turns

bool CGameApp::OnIdle() {
  if (!g_AppRecord.active && g_AppRecord.goIdle) {
    PSystem::Sleep(kIdleSleepMs);
  }
  return true;
}

void CGameApp::OnActivate(bool active) {
  SAppRecord& r = g_AppRecord;
  r.active = active ? 1 : 0;
  if (r.input != nullptr) {
    r.input->ClearKeyboard();
  }
  if (!active) {
    if (PLevel* level = GetGlobalMainGroup()->GetLevel()) {
      LevelMaster().CancelDebugCameraDrag(level);
    }
    if (r.goMinimized && !OsIsGLWindowMinimized() && r.state != kAppStateNone) {
      OsMinimizeGLWindow();
    }
    if (r.cursorClipped) {
      ReleaseCursor();
    }
  } else {
    if (r.goMinimized && OsIsGLWindowMinimized() && r.state != kAppStateNone) {
      OsRestoreGLWindow();
    }
    if (r.clipCursor) {
      ConfineCursor();
    }
  }
}

void CGameApp::OnResize(const FWDisplayMode& mode) {
  FWGLApplication::OnResize(mode);
  g_RenderApp.windowWidth = mode.width;
  g_RenderApp.windowHeight = mode.height;
  g_RenderApp.fullScreen = mode.fullScreen;
  if (!mode.fullScreen && mode.height > 0) {
    g_RenderApp.aspect = static_cast<float>(mode.width) / static_cast<float>(mode.height);
  }
  g_RenderApp.samples = mode.samples;
  if (g_AppRecord.initialised) {
    SetRenderTargetLowMemory(GetSettings()->GetLowMem());
    RecreateFrameTexture();
  }
}

void CGameApp::OnFrame() {
  SAppRecord& r = g_AppRecord;
  // 1.-3.
  OnFrameHook();
  r.previousTime = r.time;
  r.time = ProfileCounters{};
  r.time.flip.micros = g_FrameTiming.swapMicros;
  g_FrameTiming.swapMicros = 0;
  PHeapManager::ResetOperationCount();
  const int64_t start = NowMicros();

  // 4. Input; 5. the debug menu.
  if (r.input != nullptr) {
    r.input->Update();
  }
  GetAppDebugMenu().HandleDebugMenu();
  const bool debugMenuOpen = GetAppDebugMenu().IsOpen();

  // 6. The Steam overlay pauses the game.
  if (g_SteamManager.IsInitialised()) {
    if (g_SteamManager.GetOverlayActive() != 0) {
      if (r.state != kAppStateOverlay) {
        if (!debugMenuOpen) {
          r.savedState = r.state;
        }
        r.state = kAppStateOverlay;
      }
    } else if (r.state == kAppStateOverlay) {
      r.state = debugMenuOpen ? kAppStateDebugMenu : r.savedState;
    }
  }

  // 7. A state change starts the frame statistics afresh.
  if (r.state != r.lastState) {
    r.lastState = r.state;
    ResetFrameStatistics();
  }

  // 8. Update unless paused, then render.
  if (r.state != kAppStateOverlay && r.state != kAppStateDebugMenu) {
    AppUpdateFrame();
  }
  AppRenderFrame();
  ReturnFreeMemory();
  r.time.main.micros += NowMicros() - start;
  // The profiles' pass once the turn's work is counted: frame parts cleared, frame times
  // plotted for the next frame's graph.
  GetProfileMaster()->Update();

  // 9. The Steam callbacks.
  g_SteamManager.Update(0);

  ++m_turns;
  if (m_turnLimit > 0) {
    TimeAutomatedFrame();
  }
  if (m_turnLimit > 0 && m_turns >= m_turnLimit) {
    RequestQuit();
  }
}

void CGameApp::TimeAutomatedFrame() {
  if (m_firstLevelFrameReported && ++m_levelFrames > kSettleFrames) {
    m_frameTimes.Mark();
  }
  if (m_turns < m_turnLimit) {
    return;
  }
  const FrameTimes::SSummary s = m_frameTimes.Summarise();
  std::printf("frame times: frames=%d median=%.2f p95=%.2f main_cpu=%.2f\n", s.frames, s.medianMs,
              s.p95Ms, s.mainCpuMs);
  std::fflush(stdout);
  CLogFile::Note(g_pLogFile, 1, "frame times: frames=%d median=%.2f p95=%.2f main_cpu=%.2f",
                 s.frames, s.medianMs, s.p95Ms, s.mainCpuMs);
}

void CGameApp::AppUpdateFrame() {
  SAppRecord& r = g_AppRecord;
  const int64_t start = NowMicros();
  TorvaMaster* master = GetMaster();
  master->FrameBegin();
  WaitForParticleWorkers();
  master->Update();
  KickParticleWorkers();
  r.state = NextAppState(r.state);
  r.time.apprun.micros += NowMicros() - start;
}

void CGameApp::AppRenderFrame() {
  SAppRecord& r = g_AppRecord;
  const int64_t start = NowMicros();
  if (IsAppRenderState(r.state)) {
    GetSettings()->SetScreenAspectRatio(g_RenderApp.aspect);
    // The screen is cleared once: by the frame's beginning only when the screen clear is left
    // out, since that clear covers the same buffers.
    const bool clearScreen = !IsFullScreenVideoPlaying() && GetSettings()->GetFreezeEngine() == 0;
    BeginFrame(clearScreen ? 1 : 0);
    FontManager().ResetFontUsage();
    // A movie's newest frame into the texture its screen shows.
    UpdateVideoTexture();
    if (clearScreen) {
      ClearBuffers();
    }
    GetMaster()->FrameEnd();
    DrawWindowVideos();
    // The frame's screen texts, drawn once and then gone.
    GetDebugMaster()->DrawScreenTexts();
    DrawScreenOverlays();
    // The last turn of an automated run leaves its frame as a picture when asked to.
    const char* lastFrame = std::getenv(kLastFrameVariable);
    if (m_turnLimit > 0 && m_turns + 1 >= m_turnLimit && lastFrame != nullptr &&
        lastFrame[0] != '\0' &&
        SaveScreenshot(lastFrame, g_RenderApp.windowWidth, g_RenderApp.windowHeight) == 0) {
      std::fprintf(stderr, "%s: the last frame could not be written to %s\n", kLastFrameVariable,
                   lastFrame);
    }
    PresentFrame();
    ReportFirstLevelFrame();
    CountShownLevelFrame();
  }
  r.time.apprender.micros += NowMicros() - start;
}

bool CGameApp::LevelOnScreen(const PLevel* level) {
  return level != nullptr && EngineLoadingScreen().GetState() != ILoadingScreen::LOAD_FULL;
}

void CGameApp::ReturnFreeMemory() {
  // Shader programs no frame has drawn with give their driver memory back, and so does the
  // heap once a level's first frame ends its load.
  bool trim = g_ShaderMaster.ParkUnboundPrograms() > 0;
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  if (level != m_loadedLevel && LevelOnScreen(level)) {
    m_loadedLevel = level;
    trim = true;
  }
  if (trim) {
    OsReturnFreeHeapMemory();
  }
}

void CGameApp::ReportFirstLevelFrame() {
  if (m_firstLevelFrameReported) {
    return;
  }
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  if (!LevelOnScreen(level)) {
    return;
  }
  m_firstLevelFrameReported = true;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_createdAt).count();
  std::printf("first frame of level '%s' drawn %.3f s after start\n", level->GetName(), seconds);
  std::fflush(stdout);
  CLogFile::Note(g_pLogFile, 1, "first frame of level '%s' drawn %.3f s after start",
                 level->GetName(), seconds);
}

void CGameApp::CountShownLevelFrame() {
  const char* file = std::getenv(kLevelFramesVariable);
  if (file == nullptr || file[0] == '\0') {
    return;
  }
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  if (level == nullptr || EngineLoadingScreen().GetState() != ILoadingScreen::LOAD_NONE) {
    return;
  }
  if (level != m_shownLevel) {
    m_shownLevel = level;
    m_shownLevelFrames = 0;
  }
  ++m_shownLevelFrames;
  // Written beside it and renamed over it, so that a reader never sees a part of the number.
  const std::string written = std::string(file) + ".new";
  std::FILE* out = std::fopen(written.c_str(), "w");
  bool ok = out != nullptr && std::fprintf(out, "%d\n", m_shownLevelFrames) > 0;
  ok = out != nullptr && std::fclose(out) == 0 && ok && std::rename(written.c_str(), file) == 0;
  if (!ok) {
    std::remove(written.c_str());
    if (!m_levelFramesRefused) {
      m_levelFramesRefused = true;
      std::fprintf(stderr, "%s: the level's frames cannot be written to %s\n", kLevelFramesVariable,
                   file);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void CGameApp::AppShutdownEngine() {
  SAppRecord& r = g_AppRecord;
  // No worker runs while the levels go.
  StopParticleWorkers();
  GetMaster()->Shutdown();
  ShutdownLog();
  if (r.fileSystem != nullptr) {
    RtFileSystemUnregister(r.fileSystem);
    if (GetCurrentFileSystem() == r.fileSystem) {
      ClearCurrentFileSystem();
    }
    RtFileSystem::Destroy(r.fileSystem);
    r.fileSystem = nullptr;
  }
  // The import master's dictionaries, the texture dictionaries, then the Rw object layer's stop.
  GetImportMaster().SaveTextureDictionary();
  GetImportMaster().PopTextureDictionary();
  GetImportMaster().Clear();
  RwTexDictionaryShutdown();
  RwEngineStop();
}

void CGameApp::OnShutdown() {
  SAppRecord& r = g_AppRecord;
  // 1. The engine.
  AppShutdownEngine();
  // 2. Cursor and screen saver as they were.
  if (r.cursorClipped) {
    ReleaseCursor();
  }
  OsSetScreenSaverEnabled(r.screenSaver != 0);
  // 3. The Steam layer, then the render device.
  g_SteamManager.Shutdown();
  ReleaseWindowVideos();
  // The level render lets go of the start-up shaders it was given.
  GetLevelRenderer().Reset();
  ShutdownRenderDevice();
  // 4. The services.
  DeleteServices();
  r.initialised = 0;
  // 5. The kit's OpenGL application.
  FWGLApplication::OnShutdown();
}

void CGameApp::DeleteServices() {
  SAppRecord& r = g_AppRecord;
  SetApplicationSaveSlot(nullptr);
  delete r.saveSlot;
  r.saveSlot = nullptr;
  // The camera set with its replay cameras.
  if (r.cameraSet != nullptr) {
    r.cameraSet->ReleaseReplayCameras();
    delete r.cameraSet;
    r.cameraSet = nullptr;
  }
  // The video players: the global list, then modes 5, 4 and 0.
  DisconnectMediaPlayers();
  std::vector<CWMFile*>& list = GetMediaPlayerList();
  for (CWMFile* player : list) {
    delete player;
  }
  std::vector<CWMFile*>().swap(list);
  for (int i = kAppVideoPlayers - 1; i >= 0; --i) {
    delete r.videoPlayers[i];
    r.videoPlayers[i] = nullptr;
  }
  // The sound device once nothing streams into its context any more.
  CloseSoundDevice(r);
  FWInputSetKeyCallbacks(nullptr, nullptr, nullptr);
  FWSetInputHub(nullptr);
  delete r.input;
  r.input = nullptr;
  // Every provider goes, highest rank first.
  StopEntries(GetGameEntries());
  for (CIniFile*& table : r.ini) {
    delete table;
    table = nullptr;
  }
  g_RenderApp.clock = nullptr;
  g_RenderApp.profile = nullptr;
  delete r.clock;
  r.clock = nullptr;
  if (r.log != nullptr) {
    r.log->Close();
    if (g_pLogFile == r.log) {
      g_pLogFile = nullptr;
    }
    delete r.log;
    r.log = nullptr;
  }
  delete r.pack;
  r.pack = nullptr;
}

void CGameApp::ConfineCursor() {
  g_AppRecord.cursorClipped =
      OsConfineCursor(0, 0, g_RenderApp.windowWidth, g_RenderApp.windowHeight) ? 1 : 0;
}

void CGameApp::ReleaseCursor() {
  OsReleaseCursor();
  g_AppRecord.cursorClipped = 0;
}
