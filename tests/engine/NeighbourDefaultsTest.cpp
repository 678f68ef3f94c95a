// The engine master, its module, the loading screen, the settings and the render device with
// every neighbour left out: each interface answers with its default object.
#include <gtest/gtest.h>

#include <string>

#include "MasterTestSupport.h"
#include "engine/PModuleLoadingScreen.h"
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
#include "engine/PSettings.h"
#include "engine/TorvaMaster.h"
#include "fakes/ScopedInstall.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"
#include "render/device/IFontManager.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderShell.h"

namespace {

// The checks are chained with &&, so a false answer does not tell which interface still holds an
// installed object. A new neighbour interface has to be added to this chain by hand, or the tests
// built on it cannot notice a leftover.
bool EveryNeighbourIsTheDefault() {
  return PInstalled<IAudioMaster>::IsDefault() && PInstalled<ICameraMaster>::IsDefault() &&
         PInstalled<IResourceMaster>::IsDefault() && PInstalled<ITextMaster>::IsDefault() &&
         PInstalled<ILevelMaster>::IsDefault() && PInstalled<IImportMaster>::IsDefault() &&
         PInstalled<IGraphics>::IsDefault() && PInstalled<IDebugMaster>::IsDefault() &&
         PInstalled<IAnimMaster>::IsDefault() && PInstalled<IGameState>::IsDefault() &&
         PInstalled<IGameStats>::IsDefault() && PInstalled<IShell>::IsDefault() &&
         PInstalled<ILoadingScreenScene>::IsDefault() && PInstalled<IRenderShell>::IsDefault() &&
         PInstalled<IShaderLibrary>::IsDefault() && PInstalled<IFontManager>::IsDefault();
}

// The default's address is taken before anything is installed, so the last address comparison
// shows that the very same object comes back, not just another one that behaves alike.
TEST(NeighbourDefaults, InstallingNullRestoresTheDefault) {
  mastertest::ClearHooks();
  IAudioMaster& fallback = AudioMaster();
  PNullAudioMaster other;
  InstallAudioMaster(&other);
  EXPECT_EQ(&AudioMaster(), &other);
  // Installing stores the address of the caller's object, so the local has to be replaced before
  // it goes out of scope.
  InstallAudioMaster(nullptr);
  EXPECT_EQ(&AudioMaster(), &fallback);
  EXPECT_TRUE(EveryNeighbourIsTheDefault());
}

// A scoped fake over an installed provider gives that provider back, not the default; nested
// scopes unwind in order.
TEST(NeighbourDefaults, AScopedFakePutsBackTheProviderItReplaced) {
  mastertest::ClearHooks();
  PNullAudioMaster provider, outer, inner;
  // A plain install has no scope to undo it. It stays in force until the explicit null install
  // further down, which has to come before the three locals are destroyed.
  InstallAudioMaster(&provider);
  {
    ScopedInstall<IAudioMaster> first{&outer};
    {
      ScopedInstall<IAudioMaster> second{&inner};
      EXPECT_EQ(&AudioMaster(), &inner);
    }
    EXPECT_EQ(&AudioMaster(), &outer);
  }
  EXPECT_EQ(&AudioMaster(), &provider);
  InstallAudioMaster(nullptr);
  { ScopedInstall<IAudioMaster> alone{&outer}; }
  // The scope just closed had no provider to put back, so its end has to leave the interface
  // counting as default again.
  EXPECT_TRUE(PInstalled<IAudioMaster>::IsDefault());
}

// Runs a short session with no neighbour installed: device, five master frames, loading screen,
// settings, then teardown. The defaults are checked before and after, so anything the run itself
// installs and leaves behind shows up.
TEST(NeighbourDefaults, TheMasterAndTheLoadingScreenRunOnTheDefaults) {
  mastertest::ClearHooks();
  ASSERT_TRUE(EveryNeighbourIsTheDefault());
  std::string error;
  // The device comes before the fake clock, so when this assertion ends the test no replaced time
  // functions are left behind.
  ASSERT_TRUE(mastertest::StartHeadlessDevice("engine_master_tests", &error)) << error;
  mastertest::InstallClock();
  GetSettings()->SetStaticFramesPerSecond(0.0f);

  TorvaMaster master;
  master.SetupDefaults(0);
  master.StartAudioStreams();
  mastertest::CountingModule module;
  master.SetCurrentModule(&module);
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(master.FrameBegin(), 1);
    master.Update();
    BeginFrame(0);
    EXPECT_EQ(master.FrameEnd(), 1);
    // Fake time moves by hand, 0.02 s a frame, so five frames take 0.1 s plus 0.001 s for each
    // yield, however fast the machine is.
    mastertest::Clock().now += 0.02;
    PresentFrame();
  }
  EXPECT_EQ(module.moves, 5);
  EXPECT_EQ(module.renders, 5);
  // Setting null makes the master leave the module, which is counted once. It also lets go of the
  // module, which as the later local is destroyed before the master.
  master.SetCurrentModule(nullptr);
  EXPECT_EQ(module.leaves, 1);

  // No camera, world or 3D text subsystem: the screen fades, draws and pumps all the same.
  PModuleLoadingScreen* screen = GetLoadingScreen();
  screen->SetPresents(0);
  screen->Init();
  screen->SetTitleText("/global/loading");
  screen->FadeIn("blank", nullptr);
  screen->Update(0.1f);
  screen->Draw();
  screen->UpdateLoadingScreen();
  screen->Release();

  // The settings' neighbours: no window to move, no audio, no languages, no level.
  PSettings* settings = GetSettings();
  settings->SetWindowPositionX(300);
  EXPECT_EQ(settings->GetWindowPositionX(), 300);
  settings->SetWindow(800, 600);
  settings->SetSoundGain(0.5f);
  EXPECT_FLOAT_EQ(settings->GetSoundGain(), 0.5f);
  settings->SetLanguageCode("de");
  EXPECT_STREQ(settings->GetLanguageCode(), "");
  // The settings object outlives this test, so the ratio found is kept and put back after the
  // check.
  const float ratio = settings->GetScreenAspectRatio();
  settings->SetScreenAspectRatio(1.6f);
  EXPECT_FLOAT_EQ(settings->GetScreenAspectRatio(), 1.6f);
  settings->SetScreenAspectRatio(ratio);
  EXPECT_EQ(settings->GetParticlesMultiThreaded(), 0);
  settings->ResetToDefaults();

  EXPECT_TRUE(EveryNeighbourIsTheDefault());
  // The device is shut down while its frame counter still runs on the fake clock. After that the
  // real time functions return and the global render settings get a fresh value for later tests.
  ShutdownRenderDevice();
  mastertest::UninstallClock();
  g_RenderApp = RenderAppSettings{};
}

}  // namespace
