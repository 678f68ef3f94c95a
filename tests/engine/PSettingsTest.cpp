// The settings node: stored values, the settings with effects, the persisted attributes in
// their record and XML forms, and the neighbours the setters reach (through fakes of their
// hook tables).
#include "engine/PSettings.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/MemMgr/MemMgr.h"
#include "services/input/PControllerMaster.h"
#include "services/save/SaveFolder.h"
#include "services/steam/CSteamManager.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PConsolePrint.h"
#include "engine/PEventParameter.h"
#include "engine/IAudioMaster.h"
#include "engine/IGameState.h"
#include "engine/IGraphics.h"
#include "engine/ILevelMaster.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/PXmlNodes.h"
#include "engine/input/PInput.h"
#include "engine/script/PScriptRow.h"
#include "fakes/SceneNodeFakes.h"
#include "fakes/ScopedInstall.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderLighting.h"
#include "render/device/TextureList.h"
#include "engine/EngineEntry.h"

namespace {

// Filled by the console hook, whose lambda captures nothing and therefore needs a global to write
// to.
std::string g_printed;
std::vector<int> g_shadowCalls;
int g_relayouts = 0;
std::vector<std::string> g_calls;

// Counts the numeric events of the settings group.
class EventRecorder : public PDNode {
 public:
  // Each event becomes one text of the form group/event:value, for example "10001/20001:2". A dash
  // stands in for the value when the event has no parameter or the parameter is not an int.
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter* parameter) override {
    PIntEventParameter* value = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
    events.push_back(std::to_string(groupId) + "/" + std::to_string(eventId) + ":" +
                     (value != nullptr ? std::to_string(value->GetValue()) : "-"));
    return 0;
  }
  std::vector<std::string> events;
};

// Fixture around the process-wide settings node. Setters write into the device state, the heap
// manager, the controller master and the installed hooks, all of which outlive a test, so SetUp
// saves or resets them and TearDown puts them back.
class PSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineWithGroupFakes();
    settings = GetSettings();
    settings->ResetToDefaults();
    // In the created state the gain setters only store their values; the audio test moves the node
    // to initialised itself.
    settings->SetNodeState(PNode::kCreated);
    StartEntry(EngineEntry());
    GetControllerMaster()->Reset();
    // Plain copies of the device values are taken here, since resetting the settings node is not
    // relied on to restore them.
    m_device = g_DeviceState;
    m_fog = g_DeviceFog;
    m_shading = g_ShadingParams;
    m_keep = GetKeepTextureFileData();
    m_quiet = PHeapManager::GetQuietFailure();
    g_printed.clear();
    g_shadowCalls.clear();
    g_calls.clear();
    g_relayouts = 0;
    SetConsolePrint([](const char* text) { g_printed += text; });
    InstallShaderLibrary(&shaders_);
    // Registered last, so that events caused by the resets above do not end up in the record.
    settings->RegisterEventGroupListener(PSettings::kSettingsEventGroup, &recorder);
  }
  void TearDown() override {
    // The recorder is a member of the fixture while the settings node lives on, so its
    // registration must go before the fixture does. Taking it out first also keeps it from hearing
    // the resets below.
    settings->DeregisterEventGroupListener(PSettings::kSettingsEventGroup, &recorder);
    settings->ResetToDefaults();
    settings->SetNodeState(PNode::kCreated);
    GetControllerMaster()->Reset();
    g_DeviceState = m_device;
    g_DeviceFog = m_fog;
    g_ShadingParams = m_shading;
    SetKeepTextureFileData(m_keep);
    PHeapManager::SetQuietFailure(m_quiet);
    SetConsolePrint(nullptr);
    // The fake library is a member too, and the hook must not keep pointing at it once the fixture
    // is gone.
    InstallShaderLibrary(nullptr);
    InstallAudioMaster(nullptr);
    InstallResourceMaster(nullptr);
    InstallTextMaster(nullptr);
    InstallLevelMaster(nullptr);
    InstallGraphics(nullptr);
    InstallShell(nullptr);
    InstallGameState(nullptr);
  }

  PSettings* settings = nullptr;
  EventRecorder recorder;

 private:
  // The shader library hears of each shadow level.
  struct Shaders : PNullShaderLibrary {
    void ShadowSettingChanged(int level) override { g_shadowCalls.push_back(level); }
  } shaders_;
  tagDEVICESTATE m_device;
  DeviceFog m_fog;
  tagSHADINGPARAMS m_shading;
  int m_keep = 0;
  bool m_quiet = false;
};

// Name and type name both read "Settings", while the factory finds the type under "PSettings". The
// defaults checked here are the starting point that later tests count on, such as the 4:3 ratio
// and AutoSave being on.
TEST_F(PSettingsTest, GlobalNodeAndDefaults) {
  EXPECT_STREQ(settings->GetName(), "Settings");
  EXPECT_STREQ(settings->GetTypeName(), "Settings");
  EXPECT_EQ(int(PSettings::s_typeId), GetNodeFactory()->FindTypeId("PSettings"));

  EXPECT_EQ(settings->GetShowLanguageSelect(), 1);
  EXPECT_EQ(settings->GetPausePhysics(), 0);
  EXPECT_EQ(settings->GetNumAutoTestCycles(), -1);
  EXPECT_EQ(settings->GetLoadGame(), -1);
  EXPECT_EQ(settings->GetPhysXSPUFeature_FLUID_PACKETS(), 1);
  EXPECT_EQ(settings->GetIsTablet(), 1);
  EXPECT_EQ(settings->GetEnableGameSave(), 1);
  EXPECT_FLOAT_EQ(settings->GetNearClipPlane(), 0.1f);
  EXPECT_FLOAT_EQ(settings->GetFarClipPlane(), 10000.0f);
  EXPECT_FLOAT_EQ(settings->GetScreenAspectRatio(), 4.0f / 3.0f);
  // Minus one means that no platform has been chosen yet; asking for the platform suffix later
  // turns it into 0.
  EXPECT_EQ(settings->GetPlatformTarget(), -1);
  EXPECT_EQ(settings->GetVibrationStrength(), 7);
  EXPECT_FLOAT_EQ(settings->GetSoundGain(), 0.4f);
  EXPECT_FLOAT_EQ(settings->GetMusicGain(), 0.2f);
  EXPECT_FLOAT_EQ(settings->GetAmbientGain(), 0.3f);
  EXPECT_FLOAT_EQ(settings->GetVoiceGain(), 0.7f);
  EXPECT_FLOAT_EQ(settings->GetSharedCharacterCountMultiplier(), 1.0f);
  EXPECT_EQ(settings->GetAutoSave(), 1);
  EXPECT_EQ(settings->GetDestroyTexturesOnRemoveLevel(), 1);
  EXPECT_STREQ(settings->GetLanguageCode(), "");
  EXPECT_EQ(settings->GetVSyncCode(), PSettings::kVSyncOff);
}

TEST_F(PSettingsTest, StoredCodesAndAnsweredFlags) {
  // The caller's number is not kept: 5 is stored as the code 1002 and 0 as 1001, and GetVSync
  // translates the code back to 1 or 0.
  settings->SetVSync(5);
  EXPECT_EQ(settings->GetVSyncCode(), 1002);
  EXPECT_EQ(settings->GetVSync(), 1);
  settings->SetVSync(0);
  EXPECT_EQ(settings->GetVSyncCode(), 1001);
  EXPECT_EQ(settings->GetVSync(), 0);

  // The getter answers 1 even after a 0 has been set.
  settings->SetEnableVideo(0);
  EXPECT_EQ(settings->GetEnableVideo(), 1);

  settings->SetUseGamePadLayout(2);  // what the input master applies
  EXPECT_EQ(settings->GetUseGamePadLayout(), 2);
  settings->SetAllowMouseControls(1);
  EXPECT_EQ(settings->GetAllowMouseControls(), 1);

  // The editor flag reads 1 only while the Steam interface runs, which it does not here.
  ASSERT_FALSE(g_SteamManager.IsInitialised());
  settings->SetStartCement(1);
  EXPECT_EQ(settings->GetStartCement(), 0);
  EXPECT_EQ(settings->GetStartCementFlag(), 1);

  // A missing trailing backslash is added and an existing one is not doubled, so both spellings
  // end up as the same path.
  settings->SetJoystickPath("C:\\pads");
  EXPECT_STREQ(settings->GetJoystickPath(), "C:\\pads\\");
  settings->SetJoystickPath("C:\\pads\\");
  EXPECT_STREQ(settings->GetJoystickPath(), "C:\\pads\\");

  // The combined answer follows the separate load switches: with these two cleared it is 0, and
  // the dictionary switch alone brings it back to 1.
  settings->SetLoadLayerBinaries(0);
  settings->SetLoadCharDictionary(0);
  EXPECT_EQ(settings->GetLoadAnyBinaries(), 0);
  settings->SetLoadCharDictionary(1);
  EXPECT_EQ(settings->GetLoadAnyBinaries(), 1);
}

TEST_F(PSettingsTest, AspectRatioIgnoresBadAndUnchangedValues) {
  // An address used purely as an identity: the fake compares it and does not dereference it.
  static PLevel* const kLevel = reinterpret_cast<PLevel*>(0x10);
  struct Level : PNullLevelMaster {
    PLevel* CurrentLevel() override { return current; }
    // Adds 1 only when the level handed over is the current one, so a call with a wrong level
    // would leave the count short.
    void RelayoutScreens(PLevel* level) override { g_relayouts += level == kLevel; }
    PLevel* current = kLevel;
  } level;
  ScopedInstall<ILevelMaster> levelInstalled(&level);
  LogCapture log;
  // NaN has a place in this list because every ordered comparison with it is false, so a check
  // written as "ratio <= 0" would let it through.
  for (float bad : {0.0f, -1.5f, std::numeric_limits<float>::quiet_NaN()}) {
    settings->SetScreenAspectRatio(bad);
    EXPECT_FLOAT_EQ(settings->GetScreenAspectRatio(), 4.0f / 3.0f) << bad;
  }
  EXPECT_TRUE(log.Contains("screen aspect ratio")) << log.Text();
  EXPECT_EQ(g_relayouts, 0);
  // Setting the ratio it already has must not lay the screens out again, which is why the count is
  // still 0 here and becomes 1 with 16:9.
  settings->SetScreenAspectRatio(4.0f / 3.0f);
  EXPECT_EQ(g_relayouts, 0);
  EXPECT_TRUE(settings->IsNarrowScreen());
  settings->SetScreenAspectRatio(16.0f / 9.0f);
  EXPECT_EQ(g_relayouts, 1);
  EXPECT_TRUE(settings->IsWideScreen());
  EXPECT_FALSE(settings->IsNarrowScreen());
  level.current = nullptr;
  settings->SetScreenAspectRatio(1.6f);  // no level: stored only
  EXPECT_FLOAT_EQ(settings->GetScreenAspectRatio(), 1.6f);
  EXPECT_EQ(g_relayouts, 1);
}

TEST_F(PSettingsTest, AutoSavePrintsOnChangeAndReadsZeroWhileInputIsRecorded) {
  // AutoSave starts at 1, so these two calls change nothing and print nothing. Of the four calls
  // that follow, only the first 0 and the first 1 are changes, which gives two lines.
  settings->SetAutoSave(1);
  settings->SetAutoSave(1);
  EXPECT_EQ(g_printed, "");
  settings->SetAutoSave(0);
  settings->SetAutoSave(0);
  settings->SetAutoSave(1);
  settings->SetAutoSave(1);
  EXPECT_EQ(g_printed, "Autosave set to off\nAutosave set to on\n");
  // Replay and record mask the answer without touching the stored flag: once both are cleared the
  // getter reads 1 again although SetAutoSave was not called.
  settings->SetInputReplay(1);
  EXPECT_EQ(settings->GetAutoSave(), 0);
  settings->SetInputReplay(0);
  settings->SetInputRecord(1);
  EXPECT_EQ(settings->GetAutoSave(), 0);
  settings->SetInputRecord(0);
  EXPECT_EQ(settings->GetAutoSave(), 1);
}

TEST_F(PSettingsTest, PlatformSuffixes) {
  // The fields are the platform, the second argument of AddPlatformSuffix, the name before and
  // after the call, and the value the call returns.
  struct Case {
    int platform;
    bool detailed;
    const char* name;
    const char* expected;
    int answer;
  };
  // The suffix goes in front of the extension, which starts at the last dot of the file name:
  // "a.b.png" becomes "a.b_ios.png", but the dot in the directory "data.v2" does not count. A name
  // that already has the suffix stays as it is and still answers 1. Without detail platform 4
  // takes "_mobile", whereas platform 3 keeps "_360". Platform 0 has no suffix and answers 0.
  const Case cases[] = {
      {4, true, "textures/rock.dds", "textures/rock_android.dds", 1},
      {4, true, "textures/rock_android.dds", "textures/rock_android.dds", 1},
      {4, true, "rock", "rock_android", 1},
      {4, true, "data.v2/rock", "data.v2/rock_android", 1},
      {4, false, "rock.dds", "rock_mobile.dds", 1},
      {5, true, "a.b.png", "a.b_ios.png", 1},
      {2, true, "level.xml", "level_ps3.xml", 1},
      {3, false, "level.xml", "level_360.xml", 1},
      {0, true, "rock.dds", "rock.dds", 0},
  };
  for (const Case& c : cases) {
    // Choosing a platform changes other settings as well, so each row starts from the defaults and
    // has to switch CreateBinaries on again.
    settings->ResetToDefaults();
    settings->SetCreateBinaries(1);  // keeps the input kind out of it
    settings->SetPlatformTarget(c.platform);
    PString name(c.name);
    EXPECT_EQ(settings->AddPlatformSuffix(name, c.detailed), c.answer) << c.name;
    EXPECT_STREQ(name.c_str(), c.expected) << c.platform << " " << c.name;
  }

  settings->ResetToDefaults();
  LogCapture log;
  EXPECT_STREQ(settings->GetPlatformSuffix(true), "");
  EXPECT_EQ(settings->GetPlatformTarget(), 0);  // set when it was not yet

  PString text("car");
  // An explicit suffix is joined with an underscore. Leaving the argument out uses the stored
  // FileNameSuffix instead, and adds nothing while that is empty.
  settings->AddFileNameSuffix(text, "blue");
  EXPECT_STREQ(text.c_str(), "car_blue");
  settings->AddFileNameSuffix(text);  // no FileNameSuffix: nothing
  EXPECT_STREQ(text.c_str(), "car_blue");
  settings->SetFileNameSuffix("Touch");
  settings->AddFileNameSuffix(text);
  EXPECT_STREQ(text.c_str(), "car_blue_Touch");
  // An empty explicit suffix adds nothing; it does not fall back to the stored "Touch".
  settings->AddFileNameSuffix(text, "");
  EXPECT_STREQ(text.c_str(), "car_blue_Touch");
}

TEST_F(PSettingsTest, MobilePlatformTurnsGraphicsOffAndSteamNeverStarts) {
  EXPECT_EQ(GetPlatformTarget().target, 0);  // not set yet: the PC
  EXPECT_FALSE(GetPlatformTarget().nonPcEverSet);
  // Everything is switched on beforehand, so the zeros checked below can only come from setting
  // the platform.
  g_DeviceState.shadows = 2;
  g_DeviceState.mirrors = g_DeviceState.refractions = g_DeviceState.bloom = 1;
  g_DeviceState.normalMaps = g_DeviceState.specularMaps = g_DeviceState.envMaps = 2;
  SetSpecularSwitch(1);
  settings->SetPlatformTarget(4);

  EXPECT_EQ(settings->GetEnableShadows(), 0);
  EXPECT_EQ(g_DeviceState.shadows, 0);
  // The shader library hears about the shadow change exactly once, with the new level 0.
  EXPECT_EQ(g_shadowCalls, std::vector<int>{0});
  for (int value : {g_DeviceState.mirrors, g_DeviceState.refractions, g_DeviceState.bloom,
                    g_DeviceState.normalMaps, g_DeviceState.specularMaps, g_DeviceState.envMaps,
                    g_Lighting.specularSwitch}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_TRUE(settings->IsMobilePlatform());
  EXPECT_EQ(settings->GetInputControls(), PControllerMaster::kTouch);  // kind 3 became touch
  // The single event carries the new input kind, 2 for touch, as its value.
  EXPECT_EQ(recorder.events, std::vector<std::string>{"10001/20001:2"});

  EXPECT_TRUE(GetNoSteamFlag());
  EXPECT_TRUE(GetPlatformTarget().nonPcEverSet);
  EXPECT_STREQ(GetPlatformTarget().fileSuffix, "_android");
  // The flag holds back the start itself: Init answers 0 and the interface stays down.
  EXPECT_EQ(g_SteamManager.Init(480, 1000), 0);
  EXPECT_FALSE(g_SteamManager.IsInitialised());

  // The flag stays when the desktop is set afterwards.
  settings->SetPlatformTarget(0);
  EXPECT_TRUE(GetNoSteamFlag());
}

// Walks through platforms 0, 1, -1 and 2 and then repeats the choice with CreateBinaries on, where
// the platform still turns graphics off but no longer picks an input kind.
TEST_F(PSettingsTest, PlatformTargetChoosesTheInputKindUnlessCreatingBinaries) {
  settings->SetPlatformTarget(0);
  EXPECT_EQ(settings->GetInputControls(), PControllerMaster::kKeyboardMouse);
  settings->SetPlatformTarget(1);
  settings->SetPlatformTarget(-1);
  EXPECT_FALSE(GetNoSteamFlag());  // the PC, and "not set"
  settings->SetPlatformTarget(0);
  settings->SetPlatformTarget(2);
  EXPECT_EQ(settings->GetInputControls(), PControllerMaster::kPad);
  EXPECT_STREQ(settings->GetFileNameSuffix(), "PS3");
  EXPECT_STREQ(settings->GetInputControlsName(), "PS3");

  settings->ResetToDefaults();
  // The controller master is reset as well, so that the pad chosen for platform 2 is gone and
  // kUnset below shows that platform 5 picked nothing.
  GetControllerMaster()->Reset();
  g_DeviceState.shadows = 1;
  settings->SetCreateBinaries(1);
  // Switching CreateBinaries on also makes the heap manager fail quietly.
  EXPECT_TRUE(PHeapManager::GetQuietFailure());
  settings->SetPlatformTarget(5);
  EXPECT_EQ(settings->GetInputControls(), PControllerMaster::kUnset);
  EXPECT_EQ(g_DeviceState.shadows, 0);  // whatever CreateBinaries says
  settings->SetPlatformTarget(9);       // stored only
  EXPECT_EQ(settings->GetPlatformTarget(), 9);
}

TEST_F(PSettingsTest, InputControlsChangeOnlyOnANewKind) {
  // Collects the two text variant suffixes of each call as "[first|second]", so one string shows
  // both how often the text master was told and in which order the variants are tried.
  struct Text : PNullTextMaster {
    void SetTextVariantSuffixes(const char* a, const char* b) override {
      suffixes += std::string("[") + a + "|" + b + "]";
    }
    std::string suffixes;
  } text;
  ScopedInstall<ITextMaster> textInstalled(&text);
  const std::string& suffixes = text.suffixes;
  settings->SetPlatformTarget(-1);
  // The kind is set on the controller master directly, past the settings node, so no event is
  // thrown for it.
  GetControllerMaster()->SetInputControls(PControllerMaster::kPad);
  settings->SetInputControls(0);  // the first call goes on although the kind is the same
  // Neither the repeated kind nor switching the pad off changes anything, which leaves one event
  // and one pair of suffixes.
  settings->SetInputControls(0);
  settings->SetUseGamePad(0);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"10001/20001:0"});
  EXPECT_EQ(suffixes, "[|Pad]");  // no desktop yet: no "PadPC"

  settings->SetPlatformTarget(1);  // the kind is 0, not 3: left alone
  settings->SetInputControls(2);
  EXPECT_EQ(settings->GetUseTouchInput(), 1);
  EXPECT_STREQ(settings->GetFileNameSuffix(), "Touch");
  // Returns from touch to the pad, kind 0, and clears the "Touch" file suffix. Since platform 1 is
  // set by now, the first variant is "PadPC", which was empty for the same kind before.
  settings->SetUseGamePad(1);
  EXPECT_EQ(settings->GetUseGamePad(), 1);
  EXPECT_STREQ(settings->GetFileNameSuffix(), "");
  EXPECT_EQ(suffixes, "[|Pad][|Touch][PadPC|Pad]") << "\"PadPC\" is tried first";
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"10001/20001:0", "10001/20001:2", "10001/20001:0"}));
  EXPECT_STREQ(settings->GetInputControlsName(), "Pad");

  // Consoles force the pad unless a level-editor level plays.
  settings->SetCreateBinaries(0);
  settings->SetPlatformTarget(3);
  {
    struct Cement : PNullGameState {
      bool PlayingCementLevel() override { return true; }
    } cement;
    // The fake game state is installed for this block only. Inside it kind 1 is accepted on
    // platform 3; after it ends, the touch kind 2 is turned into the pad, kind 0.
    ScopedInstall<IGameState> cementInstalled(&cement);
    settings->SetInputControls(1);
    EXPECT_EQ(settings->GetInputControls(), 1);
  }
  settings->SetInputControls(2);
  EXPECT_EQ(settings->GetInputControls(), 0);

  GetControllerMaster()->SetTouchDigitizer(1);
  // A 0 leaves the digitizer alone, while a 1 clears it.
  settings->SetForceEmulateTouches(0);
  EXPECT_EQ(GetControllerMaster()->GetTouchDigitizer(), 1);
  settings->SetForceEmulateTouches(1);
  EXPECT_EQ(GetControllerMaster()->GetTouchDigitizer(), 0);
}

TEST_F(PSettingsTest, GainsReachTheAudioMasterOnceInitialised) {
  // Writes each gain as a letter and whole hundredths, so 0.6 on the sound channel reads "s60".
  // Rounding keeps small float errors out of the text.
  struct Audio : PNullAudioMaster {
    void SetSoundGain(float g) override { Add("s", g); }
    void SetMusicGain(float g) override { Add("m", g); }
    void SetAmbientGain(float g) override { Add("a", g); }
    void Add(const char* kind, float g) {
      gains += kind + std::to_string(int(std::lround(g * 100))) + " ";
    }
    std::string gains;
  } master;
  ScopedInstall<IAudioMaster> masterInstalled(&master);
  const std::string& audio = master.gains;

  // The node is still in the created state, so the values are stored and the audio master hears
  // nothing.
  settings->SetSoundGain(0.9f);
  settings->SetOptionsMusicVolume(0.5f);
  EXPECT_EQ(audio, "");
  EXPECT_FLOAT_EQ(settings->GetSoundGain(), 0.9f);
  EXPECT_FLOAT_EQ(settings->GetMusicGain(), 0.5f);

  settings->SetNodeState(PNode::kInitialized);
  // The sound option drives two channels: sound and ambient both go out at 0.6.
  settings->SetOptionsSoundVolume(0.6f);
  EXPECT_EQ(audio, "s60 a60 ");
  settings->SetAmbientGainMultiplier(1.0f);  // unchanged: nothing
  // The ambient gain goes out multiplied, 0.6 * 0.5 = 0.3, and the sound gain is sent along with
  // it unchanged. The music option further down sends its own channel alone.
  settings->SetAmbientGainMultiplier(0.5f);
  EXPECT_EQ(audio, "s60 a60 s60 a30 ");
  EXPECT_FLOAT_EQ(settings->GetAmbientGain(), 0.3f);
  settings->SetOptionsMusicVolume(0.1f);
  EXPECT_EQ(audio, "s60 a60 s60 a30 m10 ");
  EXPECT_FLOAT_EQ(settings->GetOptionsMusicVolume(), 0.1f);
}

TEST_F(PSettingsTest, LanguageCodeFromTheResourceMaster) {
  // Knows "de" and answers "en" as the default. An unknown code and null both end at the default,
  // and null has to be caught before KnowsLanguage is asked, because strcmp cannot take it.
  struct Languages : PNullResourceMaster {
    bool KnowsLanguage(const char* code) override { return std::strcmp(code, "de") == 0; }
    const char* DefaultLanguageCode() override { return "en"; }
  } languages;
  ScopedInstall<IResourceMaster> languagesInstalled(&languages);
  settings->SetLanguageCode("de");
  EXPECT_STREQ(settings->GetLanguageCode(), "de");
  settings->SetLanguageCode("xx");
  EXPECT_STREQ(settings->GetLanguageCode(), "en");
  settings->SetLanguageCode(nullptr);
  EXPECT_STREQ(settings->GetLanguageCode(), "en");
}

TEST_F(PSettingsTest, LowMemoryBits) {
  struct Graphics : PNullGraphics {
    void SetFullResolutionTextures(int on) override { fullResolution = on; }
    int fullResolution = -1;
  } graphics;
  ScopedInstall<IGraphics> graphicsInstalled(&graphics);
  const int& fullResolution = graphics.fullResolution;
  // Cleared first, so that the 1 read further down is the work of SetLowMem. The same is done
  // again before the warning is set.
  settings->SetDestroyTexturesOnRemoveLevel(0);
  settings->SetLowMem(1);
  EXPECT_EQ(settings->GetLowMem(), 1);
  EXPECT_EQ(GetMemoryState(), PSettings::kMemoryStateLowMem);
  // Low memory halves the multiplier for shared characters and turns full resolution textures off.
  EXPECT_FLOAT_EQ(settings->GetSharedCharacterCountMultiplier(), 0.5f);
  EXPECT_EQ(fullResolution, 0);
  EXPECT_EQ(settings->GetDestroyTexturesOnRemoveLevel(), 1);

  settings->SetDestroyTexturesOnRemoveLevel(0);
  settings->SetReceivedLowMemWarning(1);
  EXPECT_EQ(settings->GetReceivedLowMemWarning(), 1);
  EXPECT_EQ(settings->GetDestroyTexturesOnRemoveLevel(), 1);
  // The two conditions are separate bits of one state, so with both set it reads 3.
  EXPECT_EQ(GetMemoryState(), 3);

  // Takes away the low memory bit alone: the warning bit stays, and the multiplier returns to 1.
  settings->SetLowMem(0);
  EXPECT_EQ(GetMemoryState(), PSettings::kMemoryStateLowMemWarning);
  EXPECT_FLOAT_EQ(settings->GetSharedCharacterCountMultiplier(), 1.0f);
  settings->SetReceivedLowMemWarning(0);
  EXPECT_EQ(GetMemoryState(), 0);
}

TEST_F(PSettingsTest, IndexedValuesRefuseIndexesOutsideTheirTables) {
  LogCapture log;
  // The table has indexes 0 to 9, so 9 is the last one stored. Both 10 and -1 are refused with a
  // log line, and reading index 10 answers 0.
  settings->SetMemoryDebugParam(9, 77);
  EXPECT_EQ(settings->GetMemoryDebugParam(9), 77);
  settings->SetMemoryDebugParam(10, 5);
  settings->SetMemoryDebugParam(-1, 5);
  EXPECT_EQ(settings->GetMemoryDebugParam(10), 0);
  EXPECT_TRUE(log.Contains("MemoryDebugParam index 10 refused")) << log.Text();
  EXPECT_TRUE(log.Contains("MemoryDebugParam index -1 refused"));

  struct Window : PNullShell {
    // The comma operators fill in both coordinates and leave true as the value returned.
    bool GetWindowPosition(int* x, int* y) override { return *x = 5, *y = 6, true; }
    void SetWindowClientSize(int w, int h) override { sizes.emplace_back(w, h); }
    float AspectRatio() override { return 16.0f / 9.0f; }
    std::vector<std::pair<int, int>> sizes;
  } window;
  ScopedInstall<IShell> windowInstalled(&window);
  const std::vector<std::pair<int, int>>& sizes = window.sizes;
  // Display modes run from 0 to 10, so these two calls lie just outside either end and must not
  // resize the window.
  settings->SetDisplayMode(11);
  settings->SetDisplayMode(-1);
  EXPECT_TRUE(log.Contains("display mode 11 refused"));
  EXPECT_TRUE(sizes.empty());
  settings->SetDisplayMode(8);
  settings->SetDisplayMode(3);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1280, 720}, {720, 576}}));
  // The ratio comes from the window's own answer, not from the last mode: 720 / 576 would give
  // 1.25.
  EXPECT_FLOAT_EQ(settings->GetScreenAspectRatio(), 16.0f / 9.0f);
  int w = 0, h = 0;
  ASSERT_TRUE(PSettings::GetDisplayModeSize(10, &w, &h));
  // Packs width and height into one number: 1920 * 10000 + 1080 = 19201080.
  EXPECT_EQ(w * 10000 + h, 19201080);
}

TEST_F(PSettingsTest, WindowPositionInAWindowAndInFullScreen) {
  // A window that remembers where it was moved and counts its resizes. It starts in full screen.
  struct Window : PNullShell {
    bool FullScreen() override { return full; }
    bool GetWindowPosition(int* x, int* y) override { return *x = winX, *y = winY, true; }
    void MoveWindow(int x, int y) override { winX = x, winY = y; }
    void SetWindowClientSize(int, int) override { ++resized; }
    int winX = 10, winY = 20, resized = 0;
    bool full = true;
  } window;
  ScopedInstall<IShell> windowInstalled(&window);
  int& winX = window.winX;
  int& winY = window.winY;
  int& resized = window.resized;
  bool& full = window.full;

  // In full screen the position is kept in the settings and the size request is dropped; the
  // window is neither moved nor resized.
  settings->SetWindowPositionX(300);
  settings->SetWindow(800, 600);
  EXPECT_EQ(settings->GetWindowPositionX(), 300);  // remembered only
  EXPECT_EQ(winX, 10);
  EXPECT_EQ(resized, 0);

  full = false;
  // In a window the getter asks the window itself, so it reads 10 and not the 300 remembered
  // before.
  EXPECT_EQ(settings->GetWindowPositionX(), 10);
  // MoveWindow takes both coordinates, so setting one of them has to pass the other's current
  // value along. X stays 10 while Y becomes 44: 10 * 1000 + 44 = 10044.
  settings->SetWindowPositionY(44);
  EXPECT_EQ(winX * 1000 + winY, 10044);
  settings->SetWindowPositionX(70);
  EXPECT_EQ(winX * 1000 + winY, 70044);
  EXPECT_EQ(settings->GetWindowPositionY(), 44);
  settings->SetWindow(800, 600);
  EXPECT_EQ(resized, 1);
}

TEST_F(PSettingsTest, SwitchesOfTheRenderDeviceAndTheLoaders) {
  struct Loaders : PNullGraphics {
    void SetShapeOffsets(int on) override { offsets = on; }
    // Minus one shows that the hook has not been called yet, which a 0 could not.
    int offsets = -1;
  } loaders;
  ScopedInstall<IGraphics> loadersInstalled(&loaders);
  const int& offsets = loaders.offsets;
  // One switch clears both the character and the layer binaries. Shape offsets go the opposite way
  // to the character binaries: on while those are not loaded, off again once they are, even with
  // the layer switch still at 0.
  settings->SetLoadBinaries(0);
  EXPECT_EQ(settings->GetLoadCharBinaries() + settings->GetLoadLayerBinaries(), 0);
  EXPECT_EQ(offsets, 1);
  settings->SetLoadCharBinaries(1);
  EXPECT_EQ(offsets, 0);

  settings->SetSaveTextureDictionary(1);
  EXPECT_EQ(GetKeepTextureFileData(), 1);
  settings->SetStripify(1);
  EXPECT_EQ(g_DeviceState.stripify, 1);
  EXPECT_EQ(settings->GetStripify(), 1);
  // The device and the shader library get the level 3 as it is, but the getter answers just on or
  // off.
  settings->SetEnableShadows(3);
  EXPECT_EQ(g_DeviceState.shadows, 3);
  EXPECT_EQ(settings->GetEnableShadows(), 1);
  EXPECT_EQ(g_shadowCalls, std::vector<int>{3});

  g_DeviceFog.colour[3] = 0.25f;
  settings->SetFogColor({0.1f, 0.2f, 0.3f, 0.9f});
  PVec4 fog = settings->GetFogColor();
  EXPECT_FLOAT_EQ(fog.x + fog.y + fog.z, 0.6f);
  EXPECT_FLOAT_EQ(fog.w, 0.25f);  // alpha kept
  settings->SetFocalRange(12.0f);
  EXPECT_FLOAT_EQ(g_ShadingParams.focalData[1], 12.0f);

  struct CrashDialog : PNullShell {
    void SetCrashDialogUnattended() override { ++unattended; }
    int unattended = 0;
  } crashDialog;
  ScopedInstall<IShell> crashDialogInstalled(&crashDialog);
  const int& crashUnattended = crashDialog.unattended;
  // A 0 does not reach the crash dialog. Switching on AutoTest and then CreateBinaries calls it
  // once each, which makes 2.
  settings->SetAutoTest(0);
  EXPECT_EQ(crashUnattended, 0);
  settings->SetAutoTest(1);
  settings->SetCreateBinaries(1);
  EXPECT_EQ(crashUnattended, 2);
  settings->SetCreateBinaries(0);
  EXPECT_TRUE(PHeapManager::GetQuietFailure());  // never switched off again
}

// --- Persistence ---

const char* const kPersisted[] = {
    "NearClipPlane",
    "FarClipPlane",
    "FogDensity",
    "FogColor",
    "FocalDistance",
    "FocalRange",
    "FocalFrameBlur",
    "FocalDepthBlur",
    "SoundGain",
    "MusicGain",
    "AmbientGain",
    "RunTime",
    "VibrationStrength",
    "StaticFramesPerSecond",
    "TextureNameSuffix",
    "SuppressHintMessages",
    "EnablePhysics",
    "PausePhysics",
    "FastCutSceneJumpOver",
    "DebugCameraEnabled",
    "AutoSave",
    "RenderHelpers",
    "FreezeEngine",
    "CameraInvertX",
    "PlatformTarget",
};

// Sets the 25 persisted attributes in their listed order, to values that differ from the defaults,
// so that a reader which skips one can be noticed.
void SetPersistedValues(PSettings& s) {
  s.SetNearClipPlane(0.5f);
  s.SetFarClipPlane(2500.0f);
  s.SetFogDensity(0.03f);
  s.SetFogColor({0.5f, 0.25f, 0.125f, 0.0f});
  s.SetFocalDistance(31.0f);
  s.SetFocalRange(21.0f);
  s.SetFocalFrameBlur(3.0f);
  s.SetFocalDepthBlur(4.0f);
  s.SetSoundGain(0.11f);
  s.SetMusicGain(0.22f);
  s.SetAmbientGain(0.33f);
  s.SetRunTime(90.0f);
  s.SetVibrationStrength(3);
  s.SetStaticFramesPerSecond(60.0f);
  s.SetTextureNameSuffix("_hi");
  s.SetSuppressHintMessages(1);
  s.SetEnablePhysics(0);
  s.SetPausePhysics(1);
  s.SetFastCutSceneJumpOver(1);
  s.SetDebugCameraEnabled(1);
  s.SetAutoSave(0);
  s.SetRenderHelpers(1);
  s.SetFreezeEngine(1);
  s.SetCameraInvertX(1);
  // Not persisted itself. It has to come before the platform, which would otherwise pick an input
  // kind as well.
  s.SetCreateBinaries(1);
  s.SetPlatformTarget(1);
}

void ExpectPersistedValues(PSettings& s) {
  EXPECT_FLOAT_EQ(s.GetNearClipPlane(), 0.5f);
  EXPECT_FLOAT_EQ(s.GetFarClipPlane(), 2500.0f);
  EXPECT_FLOAT_EQ(s.GetFogDensity(), 0.03f);
  EXPECT_FLOAT_EQ(s.GetFogColor().y, 0.25f);
  EXPECT_FLOAT_EQ(s.GetFocalDistance(), 31.0f);
  EXPECT_FLOAT_EQ(s.GetFocalDepthBlur(), 4.0f);
  EXPECT_FLOAT_EQ(s.GetSoundGain(), 0.11f);
  EXPECT_FLOAT_EQ(s.GetMusicGain(), 0.22f);
  EXPECT_FLOAT_EQ(s.GetAmbientGain(), 0.33f);
  EXPECT_FLOAT_EQ(s.GetRunTime(), 90.0f);
  EXPECT_EQ(s.GetVibrationStrength(), 3);
  EXPECT_FLOAT_EQ(s.GetStaticFramesPerSecond(), 60.0f);
  EXPECT_STREQ(s.GetTextureNameSuffix(), "_hi");
  // Seven flags were each set to 1 and are checked as one sum; the flags set to 0 follow on their
  // own.
  EXPECT_EQ(s.GetSuppressHintMessages() + s.GetPausePhysics() + s.GetFastCutSceneJumpOver() +
                s.GetDebugCameraEnabled() + s.GetRenderHelpers() + s.GetFreezeEngine() +
                s.GetCameraInvertX(),
            7);
  EXPECT_EQ(s.GetEnablePhysics(), 0);
  EXPECT_EQ(s.GetAutoSave(), 0);
  EXPECT_EQ(s.GetPlatformTarget(), 1);
}

TEST_F(PSettingsTest, TheTwentyFivePersistedAttributesInOrder) {
  PNodeFactory& factory = *GetNodeFactory();
  PSettings node;
  // The inherited attributes come first, so the node's own 25 start at this index. The next line
  // compares it with the count that PDNode reports for the same node.
  const int base = factory.GetAttributeCount(static_cast<PDNode*>(&node)) - 25;
  ASSERT_EQ(base, 0 + PDNode::GetClassInfo().attributeCount(&node));
  for (int i = 0; i < 25; ++i) {
    EXPECT_STREQ(factory.GetAttributeName(&node, base + i), kPersisted[i]) << i;
  }
  EXPECT_EQ(factory.GetAttributeType(&node, "FogColor"), ATTRTYPE_FLOAT4);
  EXPECT_EQ(factory.GetAttributeType(&node, "VibrationStrength"), ATTRTYPE_INT);
  EXPECT_EQ(factory.GetAttributeType(&node, "AutoSave"), ATTRTYPE_BOOL);
  EXPECT_EQ(factory.GetAttributeType(&node, "TextureNameSuffix"), ATTRTYPE_STRING);
  EXPECT_EQ(factory.GetAttributeType(&node, "VoiceGain"), ATTRTYPE_UNKNOWN);  // not persisted

  // Setting by name runs the setter; reading AutoSave reads its getter.
  const int on = 1;
  // Starts from off with an empty print record, so the line expected below proves that setting the
  // attribute by name went through the setter.
  node.SetAutoSave(0);
  g_printed.clear();
  EXPECT_EQ(node.SetAttribute("AutoSave", &on), 1);
  EXPECT_EQ(g_printed, "Autosave set to on\n");
  // The stored flag is 1 at this point, so the 0 read through the attribute can only come from the
  // getter, which masks it during replay.
  node.SetInputReplay(1);
  EXPECT_EQ(*static_cast<int*>(node.GetAttribute("AutoSave")), 0);
  node.SetInputReplay(0);
  const float ratio = 2.0f;
  // An unknown name answers 0; the value passed is of no account.
  EXPECT_EQ(node.SetAttribute("NoSuchSetting", &ratio), 0);
}

// Writes one node as a record and as an XML element and reads both back, checking the same values
// each time. The voice gain is set too, and must come back as its default 0.7 because it is not
// among the persisted attributes.
TEST_F(PSettingsTest, PersistedSettingsRoundTripAsRecordAndXml) {
  PSettings source;
  source.SetName("Settings");
  SetPersistedValues(source);
  source.SetVoiceGain(0.01f);  // not persisted

  PStream out;
  ASSERT_EQ(out.OpenWriteMemory(), 1);
  const int size = source.GetStreamSize(&out);
  source.WriteToStream(&out);
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  EXPECT_EQ(int(bytes.size()), size);
  std::unique_ptr<TiXmlElement> element(NodeToXmlElement(&source));
  ASSERT_NE(element, nullptr);

  // The attribute elements in their order.
  std::vector<std::string> names;
  for (const TiXmlElement* e = element->FirstChildElement(); e != nullptr;
       e = e->NextSiblingElement()) {
    names.push_back(e->Value());
  }
  // Stops the test if there are too few elements, since the range below steps back 25 places from
  // the end. Elements in front of those 25 are not compared.
  ASSERT_GE(names.size(), 25u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 25, names.end()),
            std::vector<std::string>(std::begin(kPersisted), std::end(kPersisted)));

  // Form 0 reads the stream record and form 1 the XML element.
  for (int form = 0; form < 2; ++form) {
    // The process-wide values go back to other values first, so the read has to set them.
    g_DeviceFog = DeviceFog{};
    g_ShadingParams.focalData[0] = g_ShadingParams.focalData[3] = 0.0f;
    PNode* read = nullptr;
    if (form == 0) {
      PStream in;
      ASSERT_EQ(in.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
      read = in.ReadNewNode();
      // Nothing may be left over: the reader has to consume exactly what the writer produced.
      EXPECT_EQ(in.BytesLeft(), 0u);
      in.Close();
    } else {
      read = XmlElementToNode(element.get());
    }
    ASSERT_NE(read, nullptr) << form;
    auto* settingsRead = dynamic_cast<PSettings*>(read);
    ASSERT_NE(settingsRead, nullptr);
    EXPECT_STREQ(settingsRead->GetName(), "Settings");
    ExpectPersistedValues(*settingsRead);
    EXPECT_FLOAT_EQ(settingsRead->GetVoiceGain(), 0.7f) << form;
    // Either reader hands over a new node that the caller must delete.
    delete read;
  }
}

TEST_F(PSettingsTest, FileValuesThatAreNotNumbersAreRefused) {
  PSettings node;
  LogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Setting by name is the path that file values take. NaN and infinity are refused there, and the
  // new node keeps its defaults 0 and 0.1.
  node.SetAttribute("StaticFramesPerSecond", &nan);
  node.SetAttribute("NearClipPlane", &inf);
  // One component that is not a number is enough to have the colour refused, so red keeps the 0.5
  // set beforehand.
  const float colour[4] = {nan, 0.0f, 0.0f, 1.0f};
  g_DeviceFog.colour[0] = 0.5f;
  node.SetAttribute("FogColor", colour);
  EXPECT_FLOAT_EQ(node.GetStaticFramesPerSecond(), 0.0f);
  EXPECT_FLOAT_EQ(node.GetNearClipPlane(), 0.1f);
  EXPECT_FLOAT_EQ(g_DeviceFog.colour[0], 0.5f);
  EXPECT_TRUE(log.Contains("StaticFramesPerSecond refused")) << log.Text();
  EXPECT_TRUE(log.Contains("FogColor refused"));
}

TEST_F(PSettingsTest, ScriptRowsArePairsInListOrder) {
  const PNodeClassInfo& info = PSettings::GetClassInfo();
  // An assertion, because the tests below address rows by fixed indexes.
  ASSERT_EQ(info.scriptRowCount, 308);
  std::vector<std::string> names;
  for (int i = 0; i < info.scriptRowCount; ++i) {
    names.push_back(info.scriptRows[i].name);
  }
  EXPECT_EQ(names.front(), "GetShowLanguageSelect");
  EXPECT_EQ(names[1], "SetShowLanguageSelect");
  EXPECT_EQ(names.back(), "SetSharedCharacterCountMultiplier");
  // Some pairs list the setter first, and a few settings' methods stand apart.
  auto run = [&](int from, int n) {
    std::string text;
    for (int i = from; i < from + n; ++i) {
      text += names[i] + " ";
    }
    return text;
  };
  EXPECT_EQ(run(26, 4), "SetSelectVideoMode GetSelectVideoMode SetEnableVideo GetEnableVideo ");
  EXPECT_EQ(run(44, 6),
            "GetWindowPositionX GetWindowPositionY SetWindowPositionX SetWindowPositionY "
            "SetStaticFramesPerSecond GetStaticFramesPerSecond ");
  EXPECT_EQ(run(84, 11),
            "GetLoadAnyBinaries GetLoadCharBinaries GetLoadLayerBinaries SetLoadBinaries "
            "SetLoadCharBinaries SetLoadLayerBinaries GetCreateBinaries GetLoadLayerRefsAtStartup "
            "SetLoadLayerRefsAtStartup GetLoadOneLayerAfterAnotherAutomatically "
            "SetLoadOneLayerAfterAnotherAutomatically ");
  // The run before covers rows 84 to 94, so this setter is the next row, five places after its
  // getter at row 90.
  EXPECT_EQ(run(95, 1), "SetCreateBinaries ");
  // Rows 304 to 307 are the last ones of the 308.
  EXPECT_EQ(run(304, 4),
            "SetIsTablet GetIsTablet GetSharedCharacterCountMultiplier "
            "SetSharedCharacterCountMultiplier ");
  // Sorting a copy brings equal names next to each other, so adjacent_find reaching the end means
  // that no name is listed twice. The original keeps the list order.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const char* single :
       {"GetUseTouchInput", "SetInputControls", "GetLoadAnyBinaries", "SetLoadBinaries",
        "SetNickname", "SetInputMapping", "SetInputMappingByGUID", "PrintInputMapping",
        "SaveInputMapping", "GetEnableGameSave", "GetEnableGameLoad", "SetDisplayMode", "SetWindow",
        "SetForceEmulateTouches"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), single), names.end()) << single;
  }
  // The missing halves of some pairs above: scripts can set the input controls and the nickname
  // but not read them, and can read the touch input and game save flags but not set them.
  for (const char* absent :
       {"GetInputControls", "SetUseTouchInput", "GetNickname", "SetEnableGameSave"}) {
    EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
  }
}

}  // namespace
