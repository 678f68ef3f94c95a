#include "MasterTestSupport.h"

#include <cstdio>

#include "engine/PNeighbourHooks.h"
#include "engine/TorvaMaster.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/RenderShell.h"

namespace mastertest {

namespace {
PCamera* const kDefaultCamera = reinterpret_cast<PCamera*>(0x1000);

void Record(const char* name) { Calls().push_back(name); }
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

void InstallClock() {
  Clock() = FakeClock{};
  TorvaMaster::SetTimeFunctions([] { return Clock().now; },
                                [] {
                                  Clock().now += FakeClock::kYieldSeconds;
                                  ++Clock().yields;
                                });
  SetFrameCounterSource([] { return int64_t(Clock().now * 1e9); }, 1000000000);
}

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
  g_RenderApp = RenderAppSettings{};
  g_RenderApp.windowWidth = desc.width;
  g_RenderApp.windowHeight = desc.height;
  g_RenderApp.aspect = float(desc.width) / float(desc.height);
  if (InitRenderDevice() != 1) {
    *error = "the render device did not start";
    return false;
  }
  return true;
}

void UninstallClock() {
  TorvaMaster::SetTimeFunctions(nullptr, nullptr);
  SetFrameCounterSource(nullptr, 0);
}

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

int CountOf(const std::string& name) {
  int n = 0;
  for (const std::string& call : Calls()) {
    n += call == name ? 1 : 0;
  }
  return n;
}

void ClearHooks() {
  g_AudioMasterHooks = {};
  g_CameraMasterHooks = {};
  g_ResourceMasterHooks = {};
  g_TextMasterHooks = {};
  g_LevelHooks = {};
  g_DebugMasterHooks = {};
  g_GameHooks = {};
  g_ShellHooks = {};
  Calls().clear();
}

void InstallRecordingHooks() {
  ClearHooks();
  SAudioMasterHooks& audio = g_AudioMasterHooks;
  audio.setFrozen = [](int frozen) { RecordValue("audio.setFrozen", frozen); };
  audio.requestVoiceUpdate = [] { Record("audio.requestVoiceUpdate"); };
  audio.update = [] { Record("audio.update"); };
  audio.frameMove = [](float dt) { RecordValue("audio.frameMove", dt); };
  audio.createStreams = [] { Record("audio.createStreams"); };
  audio.shutdown = [] { Record("audio.shutdown"); };

  SCameraMasterHooks& cameras = g_CameraMasterHooks;
  cameras.setDefaults = [](int argument) { RecordValue("camera.setDefaults", argument); };
  cameras.createDefaultCamera = [] { Record("camera.createDefaultCamera"); };
  cameras.finalCleanup = [] { Record("camera.finalCleanup"); };
  cameras.makeDefaultCameraCurrent = [] {
    Record("camera.makeDefaultCameraCurrent");
    return kDefaultCamera;
  };
  cameras.lookAtTarget = [](PCamera*) { Record("camera.lookAtTarget"); };
  cameras.orthoNormalizeFrames = [](PCamera*) { Record("camera.orthoNormalizeFrames"); };
  cameras.clearWithBackground = [](PCamera*) { Record("camera.clear"); };
  cameras.keepBackgroundForPostEffects = [](PCamera*) { Record("camera.keepBackground"); };
  cameras.countDownRunningTimer = [](float dt) { RecordValue("camera.countDown", dt); };

  g_ResourceMasterHooks.setInitialised = [] { Record("resource.setInitialised"); };
  g_ResourceMasterHooks.finalCleanup = [] { Record("resource.finalCleanup"); };
  g_ResourceMasterHooks.languageCode = [] { return "de"; };
  g_TextMasterHooks.buildFontsForAllLanguages = [] { Record("text.buildFonts"); };
  g_TextMasterHooks.cleanupFonts = [] { Record("text.cleanupFonts"); };

  SLevelHooks& level = g_LevelHooks;
  level.renderFrame = [](PLevel*) { Record("level.renderFrame"); };
  level.debugCameraActive = [](PLevel*) { return true; };
  level.moveDebugCamera = [](PLevel*, float dt) { RecordValue("level.moveDebugCamera", dt); };
  level.finishTextureDictionary = [] { Record("import.finishTextureDictionary"); };
  level.dropDictionaries = [] { Record("import.dropDictionaries"); };

  SDebugMasterHooks& debug = g_DebugMasterHooks;
  debug.init = [] { Record("debug.init"); };
  debug.setTimeStep = [](float dt) { RecordValue("debug.setTimeStep", dt); };
  debug.resetFrameCounters = [] { Record("debug.resetFrameCounters"); };
  debug.finalCleanup = [] { Record("debug.finalCleanup"); };
  debug.setProfileFrameStart = [] { Record("profile.frameStart"); };

  g_GameHooks.createDummyTrackAni = [] { Record("anim.createDummyTrackAni"); };
  g_GameHooks.deleteTextureLayerObjects = [] { Record("texture.deleteGlobals"); };
}

}  // namespace mastertest
