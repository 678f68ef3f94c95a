/*
 * Replaces the engine's neighbours with objects that note their calls, and its time with a clock
 * moved by hand, so that a test can compare the exact order of a frame's calls. The recording
 * classes append to the one list behind Calls(), and the camera class takes its answers from
 * Cameras(). InstallClock feeds the master and the frame counter from the same Clock().
 * InstallRecordingHooks starts from a clean state through ClearHooks, which a test also calls at
 * its end to take the objects out again.
 */
#include "MasterTestSupport.h"

#include <cstdio>

#include "engine/IAnimMaster.h"
#include "engine/IAudioMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/IGameState.h"
#include "engine/IGameStats.h"
#include "engine/IGraphics.h"
#include "engine/IImportMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"
#include "engine/TorvaMaster.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderShell.h"

namespace mastertest {

namespace {
// A non-null marker, not a camera: the recording cameras ignore the pointer they receive, and
// nothing may dereference it.
PCamera* const kDefaultCamera = reinterpret_cast<PCamera*>(0x1000);

void Record(const char* name) { Calls().push_back(name); }
// The value becomes part of the entry with six decimals, so expected entries must be formatted
// alike: a frozen flag of 0 reads "audio.setFrozen 0.000000".
void RecordValue(const char* name, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %.6f", name, value);
  Calls().push_back(text);
}
}  // namespace

FakeClock& Clock() {
  static FakeClock clock;
  return clock;
}

// Assigning a fresh FakeClock resets the time and the yield count but keeps the object, so
// references from Clock() stay valid.
void InstallClock() {
  Clock() = FakeClock{};
  TorvaMaster::SetTimeFunctions([] { return Clock().now; },
                                [] {
                                  // Yielding has to move the time, or a loop that waits for a
                                  // moment to pass would never end on a clock that otherwise
                                  // stands still.
                                  Clock().now += FakeClock::kYieldSeconds;
                                  ++Clock().yields;
                                });
  // The same time in nanoseconds: 0.02 s is 20000000 counts at 1000000000 per second.
  SetFrameCounterSource([] { return int64_t(Clock().now * 1e9); }, 1000000000);
}

// Returns false with the reason in error, which must not be null. It can be called again in one
// process, since an open window is kept and only a missing one is created.
bool StartHeadlessDevice(const char* title, std::string* error) {
  OsGLWindowDesc desc;
  desc.title = title;
  desc.width = 128;
  desc.height = 96;
  desc.hidden = true;
  if (!OsHasGLWindow() && !OsCreateGLWindow(desc)) {
    *error = std::string("no GL context: ") + OsGLLastError() +
             " (the test needs SDL's offscreen video driver)";
    return false;
  }
  // The settings are filled before the device starts, beginning from defaults so that nothing
  // remains of an earlier test.
  g_RenderApp = RenderAppSettings{};
  g_RenderApp.windowWidth = desc.width;
  g_RenderApp.windowHeight = desc.height;
  // The casts keep the fraction: 128 / 96 is 1.333, where whole numbers would give 1.
  g_RenderApp.aspect = float(desc.width) / float(desc.height);
  if (InitRenderDevice() != 1) {
    *error = "the render device did not start";
    return false;
  }
  return true;
}

// Withdraws both time sources; Clock() itself keeps its values until the next InstallClock.
void UninstallClock() {
  TorvaMaster::SetTimeFunctions(nullptr, nullptr);
  SetFrameCounterSource(nullptr, 0);
}

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Only whole entries match, so one with a value needs it in the name: "audio.frameMove" does not
// count "audio.frameMove 0.020000".
int CountOf(const std::string& name) {
  int n = 0;
  for (const std::string& call : Calls()) {
    n += call == name ? 1 : 0;
  }
  return n;
}

namespace {
// The neighbours, each recording its calls.
class RecordingAudio : public PNullAudioMaster {
 public:
  void SetFrozen(int frozen) override { RecordValue("audio.setFrozen", frozen); }
  void RequestVoiceUpdate() override { Record("audio.requestVoiceUpdate"); }
  void Update() override { Record("audio.update"); }
  void FrameMove(float dt) override { RecordValue("audio.frameMove", dt); }
  void CreateStreams() override { Record("audio.createStreams"); }
  void Shutdown() override { Record("audio.shutdown"); }
};

class RecordingCameras : public PNullCameraMaster {
 public:
  void SetDefaults(int argument) override { RecordValue("camera.setDefaults", argument); }
  void CreateDefaultCamera() override { Record("camera.createDefaultCamera"); }
  void FinalCleanup() override { Record("camera.finalCleanup"); }
  // Plain queries such as this one leave no entry, so the list holds actions only.
  PCamera* GetCurrentCamera() override { return Cameras().currentCamera; }
  PCamera* MakeDefaultCameraCurrent() override {
    if (!Cameras().hasDefaultCamera) {
      // Without a default camera the attempt is not recorded either.
      return nullptr;
    }
    Record("camera.makeDefaultCameraCurrent");
    return kDefaultCamera;
  }
  int BloomDebugMode() override { return Cameras().bloomDebugMode; }
  bool ClearSuppressed() override { return Cameras().clearSuppressed; }
  void LookAtTarget(PCamera*) override { Record("camera.lookAtTarget"); }
  void OrthoNormalizeFrames(PCamera*) override { Record("camera.orthoNormalizeFrames"); }
  void ClearWithBackground(PCamera*) override { Record("camera.clear"); }
  void KeepBackgroundForPostEffects(PCamera*) override { Record("camera.keepBackground"); }
  void CountDownRunningTimer(float dt) override { RecordValue("camera.countDown", dt); }
};

class RecordingResources : public PNullResourceMaster {
 public:
  void SetInitialised() override { Record("resource.setInitialised"); }
  void FinalCleanup() override { Record("resource.finalCleanup"); }
  const char* LanguageCode() override { return "de"; }
};

class RecordingText : public PNullTextMaster {
 public:
  void BuildFontsForAllLanguages() override { Record("text.buildFonts"); }
  void CleanupFonts() override { Record("text.cleanupFonts"); }
};

class RecordingLevel : public PNullLevelMaster {
 public:
  void RenderFrame(PLevel*) override { Record("level.renderFrame"); }
  bool DebugCameraActive(PLevel*) override { return true; }
  void MoveDebugCamera(PLevel*, float dt) override { RecordValue("level.moveDebugCamera", dt); }
};

class RecordingImport : public PNullImportMaster {
 public:
  void FinishTextureDictionary() override { Record("import.finishTextureDictionary"); }
  void DropDictionaries() override { Record("import.dropDictionaries"); }
};

class RecordingDebug : public PNullDebugMaster {
 public:
  void Init() override { Record("debug.init"); }
  void SetTimeStep(float dt) override { RecordValue("debug.setTimeStep", dt); }
  void ResetFrameCounters() override { Record("debug.resetFrameCounters"); }
  void FinalCleanup() override { Record("debug.finalCleanup"); }
  void SetProfileFrameStart() override { Record("profile.frameStart"); }
};

class RecordingAnim : public IAnimMaster {
 public:
  void CreateDummyTrackAni() override { Record("anim.createDummyTrackAni"); }
};

class RecordingGraphics : public PNullGraphics {
 public:
  // The entry differs from the method's name; tests look for "texture.deleteGlobals".
  void DeleteTextureLayerObjects() override { Record("texture.deleteGlobals"); }
};

// The hooks receive addresses of these objects, which therefore live as long as the program and
// not just for one test.
RecordingAudio g_audio;
RecordingCameras g_cameras;
RecordingResources g_resources;
RecordingText g_text;
RecordingLevel g_level;
RecordingImport g_import;
RecordingDebug g_debug;
RecordingAnim g_anim;
RecordingGraphics g_graphics;
}  // namespace

CameraAnswers& Cameras() {
  static CameraAnswers answers;
  return answers;
}

// Also removes the game state, statistics, shell and loading screen, which InstallRecordingHooks
// does not set. The list is emptied last, so calls made while the hooks are taken out are dropped
// too.
void ClearHooks() {
  InstallAudioMaster(nullptr);
  InstallCameraMaster(nullptr);
  InstallResourceMaster(nullptr);
  InstallTextMaster(nullptr);
  InstallLevelMaster(nullptr);
  InstallImportMaster(nullptr);
  InstallDebugMaster(nullptr);
  InstallAnimMaster(nullptr);
  InstallGraphics(nullptr);
  InstallGameState(nullptr);
  InstallGameStats(nullptr);
  InstallShell(nullptr);
  InstallLoadingScreenScene(nullptr);
  Calls().clear();
}

// Resets the camera answers as well, so a test sets its own after this call.
void InstallRecordingHooks() {
  ClearHooks();
  Cameras() = CameraAnswers{};
  InstallAudioMaster(&g_audio);
  InstallCameraMaster(&g_cameras);
  InstallResourceMaster(&g_resources);
  InstallTextMaster(&g_text);
  InstallLevelMaster(&g_level);
  InstallImportMaster(&g_import);
  InstallDebugMaster(&g_debug);
  InstallAnimMaster(&g_anim);
  InstallGraphics(&g_graphics);
}

}  // namespace mastertest
