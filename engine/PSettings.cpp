/*
 * Implements the global settings node: it stores options and applies those with side effects to
 * the input, window, audio, graphics and text services. Values live in m_plain and m_state, while
 * shadows, fog, focal data and the memory bits are kept in process-wide variables that the getters
 * read directly. The description table connects the methods to scripts and persisted attributes,
 * with a check in front of the float and colour setters. The platform target steers much of the
 * rest, such as input controls and file suffixes, and stays -1 until it is set or a suffix is
 * asked for. GetSettings hands out the one node.
 */
#include "engine/PSettings.h"

#include <cmath>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "services/input/PControllerMaster.h"
#include "services/save/SaveFolder.h"
#include "services/steam/CSteamManager.h"
#include "core/CLogFile.h"
#include "engine/PConsolePrint.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/IAudioMaster.h"
#include "engine/IGameState.h"
#include "engine/IGraphics.h"
#include "engine/ILevelMaster.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/input/PInput.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderLighting.h"
#include "render/device/TextureList.h"

namespace {

// Process-wide values owned by the settings.
bool g_noSteam = false;  // a platform other than the PC was set; nothing clears it
// A bit mask: SetLowMem and SetReceivedLowMemWarning each change their own bit and leave the other
// alone.
int g_memoryState = 0;

struct DisplayModeSize {
  int width;
  int height;
};
// Indexed by display mode, so the position of a row matters. Several modes share a size (5, 8 and
// 9 are all 1280 by 720), and a size therefore does not lead back to one mode.
constexpr DisplayModeSize kDisplayModeTable[PSettings::kDisplayModes] = {
    {0, 0},       {720, 480},   {720, 480},  {720, 576},  {720, 576},   {1280, 720},
    {1920, 1080}, {1920, 1080}, {1280, 720}, {1280, 720}, {1920, 1080},
};

// A value read for a float attribute: not a number or infinite is refused.
bool AcceptFloat(const char* name, float value) {
  // Rejects infinities and NaN before they reach a setter; the previous value then stays in place.
  if (std::isfinite(value)) {
    return true;
  }
  PENGINE_WARNING("Settings: %s refused the value %f", name, double(value));
  return false;
}

// The short form joins platforms 4 and 5 under "_mobile"; the detailed form keeps them apart. The
// result is a literal and never null, so callers test for an empty string.
const char* PlatformSuffix(int platform, bool detailed) {
  switch (platform) {
    case 2:
      return "_ps3";
    case 3:
      return "_360";
    case 4:
      return detailed ? "_android" : "_mobile";
    case 5:
      return detailed ? "_ios" : "_mobile";
    default:
      return "";
  }
}

// What the save folder and the Steam layer read; a platform not set yet is the PC.
PlatformTargetInfo PlatformTargetOfSettings() {
  // Reads -1 as 0 without storing it, unlike GetPlatformSuffix, which settles the platform when
  // asked.
  int platform = GetSettings()->GetPlatformTarget();
  return {platform < 0 ? 0 : platform, g_noSteam, PlatformSuffix(platform, true)};
}

}  // namespace

namespace {

// What a configuration file gives the float and colour attributes is checked before the
// setter sees it (scripts call the setter itself).
bool AcceptValue(const char* name, float value) { return AcceptFloat(name, value); }
// Stops at the first refused component. The fourth is not checked, as SetFogColor does not store
// it.
bool AcceptValue(const char* name, PVec4 colour) {
  return AcceptFloat(name, colour.x) && AcceptFloat(name, colour.y) && AcceptFloat(name, colour.z);
}
// Wraps a setter for the attribute table. The value type is derived from the setter's own
// argument, which also picks the matching AcceptValue overload; a refused value never reaches the
// setter.
template <auto Set, PRowName Name>
struct CheckedSet {
  using Value = PAttrDetail::Bare<typename PAttrDetail::SetterArg<decltype(Set)>::type>;
  static void Call(PSettings& settings, Value value) {
    if (AcceptValue(Name.text, value)) {
      (settings.*Set)(value);
    }
  }
};

}  // namespace

// Every setting of the node, once, in the order of its script methods: ATTRIBUTE and CHECKED
// are persisted attributes (listed in the order of the attribute list) with their script
// getter Get<Name> and setter Set<Name>, PAIR only the two script methods, GET and SET one of
// them, ACTION a method named as the setting.
#define PSETTINGS_ATTRIBUTE(Code, Name) \
  Attr::Property<ATTRTYPE_##Code, #Name, &PSettings::Get##Name, &PSettings::Set##Name>()
// The name is pasted into Get and Set and also becomes the attribute's text, so renaming a method
// renames the attribute and its script methods too.
#define PSETTINGS_CHECKED(Code, Name)                                                  \
  Attr::Property<ATTRTYPE_##Code, #Name, &PSettings::Get##Name, &PSettings::Set##Name, \
                 &CheckedSet<&PSettings::Set##Name, #Name>::Call>()
#define PSETTINGS_PAIR(Name) Attr::Pair<#Name, &PSettings::Get##Name, &PSettings::Set##Name>()
#define PSETTINGS_GET(Name) Script::Method<&PSettings::Get##Name>("Get" #Name)
#define PSETTINGS_SET(Name) Script::Action<&PSettings::Set##Name>("Set" #Name)
#define PSETTINGS_ACTION(Name) Script::Action<&PSettings::Name>(#Name)

PNODE_DESCRIPTION(PSettings) {
  // The Listed numbers run from 0 to 24 without gap or repeat and do not depend on the row order:
  // EnablePhysics stands in the second row but has number 16.
  static constexpr PClassRow kRows[] = {
      PSETTINGS_PAIR(ShowLanguageSelect),
      PSETTINGS_ATTRIBUTE(BOOL, EnablePhysics).Listed(16),
      PSETTINGS_ATTRIBUTE(BOOL, PausePhysics).Listed(17),
      PSETTINGS_CHECKED(FLOAT, NearClipPlane).Listed(0),
      PSETTINGS_CHECKED(FLOAT, FarClipPlane).Listed(1),
      PSETTINGS_ATTRIBUTE(BOOL, DebugCameraEnabled).Listed(19),
      PSETTINGS_PAIR(EnablePSPExport),
      PSETTINGS_PAIR(EnableWiiExport),
      PSETTINGS_PAIR(EnablePS3Export),
      PSETTINGS_PAIR(BloomFXActive),
      PSETTINGS_PAIR(MemoryCardEnabled),
      PSETTINGS_PAIR(AudioStreamEnabled),
      PSETTINGS_PAIR(WorldRenderMode),
      PSETTINGS_PAIR(SelectVideoMode).SetterFirst(),
      PSETTINGS_PAIR(EnableVideo).SetterFirst(),
      PSETTINGS_GET(UseTouchInput),
      PSETTINGS_SET(InputControls),
      PSETTINGS_PAIR(UseGamePad),
      PSETTINGS_PAIR(UseGamePadLayout),
      PSETTINGS_ATTRIBUTE(BOOL, CameraInvertX).Listed(23),
      PSETTINGS_PAIR(ShowAssertDialogWindow),
      PSETTINGS_PAIR(BreakOnAssertsNoDialog),
      PSETTINGS_PAIR(PrintSoundStateChanges),
      PSETTINGS_GET(WindowPositionX),
      PSETTINGS_GET(WindowPositionY),
      PSETTINGS_SET(WindowPositionX),
      PSETTINGS_SET(WindowPositionY),
      PSETTINGS_CHECKED(FLOAT, StaticFramesPerSecond).Listed(13).SetterFirst(),
      PSETTINGS_PAIR(AutoTest),
      PSETTINGS_PAIR(NumAutoTestCycles).SetterFirst(),
      PSETTINGS_PAIR(NumClients).SetterFirst(),
      PSETTINGS_PAIR(MemoryDebug).SetterFirst(),
      PSETTINGS_PAIR(DebugPyMemory).SetterFirst(),
      PSETTINGS_PAIR(MemoryDebugDumpMap).SetterFirst(),
      PSETTINGS_PAIR(MemoryDebugParam).SetterFirst(),
      PSETTINGS_PAIR(LoadCharDictionary),
      PSETTINGS_PAIR(SaveCharDictionary),
      PSETTINGS_PAIR(LoadTextureDictionary),
      PSETTINGS_PAIR(SaveTextureDictionary),
      PSETTINGS_PAIR(LoadLayerDictionary),
      PSETTINGS_PAIR(SaveLayerDictionary),
      PSETTINGS_PAIR(LoadSoundDictionary),
      PSETTINGS_PAIR(SaveSoundDictionary),
      PSETTINGS_PAIR(FlushConsolePrintOuts),
      PSETTINGS_PAIR(BuildDistributionData),
      PSETTINGS_GET(LoadAnyBinaries),
      PSETTINGS_GET(LoadCharBinaries),
      PSETTINGS_GET(LoadLayerBinaries),
      PSETTINGS_SET(LoadBinaries),
      PSETTINGS_SET(LoadCharBinaries),
      PSETTINGS_SET(LoadLayerBinaries),
      PSETTINGS_GET(CreateBinaries),
      PSETTINGS_PAIR(LoadLayerRefsAtStartup),
      PSETTINGS_PAIR(LoadOneLayerAfterAnotherAutomatically),
      PSETTINGS_SET(CreateBinaries),
      PSETTINGS_PAIR(UsePS2Textures).SetterFirst(),
      PSETTINGS_PAIR(UsePSPTextures).SetterFirst(),
      PSETTINGS_PAIR(LightmapsMode).SetterFirst(),
      PSETTINGS_PAIR(UseFrameTexture).SetterFirst(),
      PSETTINGS_PAIR(RenderCanvas),
      PSETTINGS_PAIR(RenderMirror),
      PSETTINGS_PAIR(VSync),
      PSETTINGS_PAIR(FullScreenMode),
      PSETTINGS_PAIR(StartFullScreen),
      PSETTINGS_CHECKED(FLOAT, RunTime).Listed(11),
      PSETTINGS_PAIR(RenderWaypoints),
      PSETTINGS_PAIR(StreamOut),
      PSETTINGS_PAIR(StreamIn),
      PSETTINGS_ATTRIBUTE(BOOL, FreezeEngine).Listed(22).SetterFirst(),
      PSETTINGS_PAIR(CheatMode),
      PSETTINGS_PAIR(RumbleEffects),
      PSETTINGS_PAIR(ScreenAspectRatio),
      PSETTINGS_PAIR(StartWithTorvaEditor),
      PSETTINGS_PAIR(StartWithTorvaConsole),
      PSETTINGS_PAIR(StartWithTorvaControlPanel),
      PSETTINGS_PAIR(ClumpInstancing),
      PSETTINGS_PAIR(ImportTextFromSQL),
      PSETTINGS_PAIR(ImportTextFromOO),
      PSETTINGS_PAIR(ImportTextFromXML),
      PSETTINGS_PAIR(LoadTextDictionary),
      PSETTINGS_PAIR(ShowTextWarnings),
      PSETTINGS_PAIR(ShowResourceIDs),
      PSETTINGS_PAIR(EnlengthText),
      PSETTINGS_PAIR(EnableTextBoundaries),
      PSETTINGS_PAIR(SaveTextDictionary),
      PSETTINGS_PAIR(LanguageCode).SetterFirst(),
      PSETTINGS_PAIR(HostName).SetterFirst(),
      PSETTINGS_PAIR(ProfileEngine).SetterFirst(),
      PSETTINGS_PAIR(Testing).SetterFirst(),
      PSETTINGS_PAIR(PrintScriptMethodCalls).SetterFirst(),
      PSETTINGS_PAIR(DistributionMode).SetterFirst(),
      PSETTINGS_ATTRIBUTE(BOOL, FastCutSceneJumpOver).Listed(18).SetterFirst(),
      PSETTINGS_ATTRIBUTE(BOOL, SuppressHintMessages).Listed(15).SetterFirst(),
      PSETTINGS_PAIR(InputRecord).SetterFirst(),
      PSETTINGS_PAIR(InputReplay).SetterFirst(),
      PSETTINGS_PAIR(OptionsSoundVolume),
      PSETTINGS_PAIR(OptionsMusicVolume),
      PSETTINGS_PAIR(AmbientGainMultiplier),
      PSETTINGS_CHECKED(FLOAT, SoundGain).Listed(8),
      PSETTINGS_CHECKED(FLOAT, MusicGain).Listed(9),
      PSETTINGS_PAIR(VoiceGain),
      PSETTINGS_CHECKED(FLOAT, AmbientGain).Listed(10),
      PSETTINGS_ATTRIBUTE(BOOL, AutoSave).Listed(20).SetterFirst(),
      PSETTINGS_ATTRIBUTE(INT, VibrationStrength).Listed(12).SetterFirst(),
      PSETTINGS_SET(Nickname),
      PSETTINGS_SET(InputMapping),
      PSETTINGS_SET(InputMappingByGUID),
      PSETTINGS_PAIR(DistributeInputMapping).SetterFirst(),
      PSETTINGS_ACTION(PrintInputMapping),
      PSETTINGS_ACTION(SaveInputMapping),
      PSETTINGS_PAIR(JoystickPath).SetterFirst(),
      PSETTINGS_PAIR(AllowInputMapping).SetterFirst(),
      PSETTINGS_PAIR(AllowInventoryKeys).SetterFirst(),
      PSETTINGS_PAIR(AllowMouseControls).SetterFirst(),
      PSETTINGS_PAIR(Copilot1Enabled).SetterFirst(),
      PSETTINGS_PAIR(Copilot2Enabled).SetterFirst(),
      PSETTINGS_PAIR(ControllerSetup).SetterFirst(),
      PSETTINGS_ATTRIBUTE(BOOL, RenderHelpers).Listed(21).SetterFirst(),
      PSETTINGS_ATTRIBUTE(INT, PlatformTarget).Listed(24),
      PSETTINGS_ATTRIBUTE(STRING, TextureNameSuffix).Listed(14),
      PSETTINGS_GET(EnableGameSave),
      PSETTINGS_GET(EnableGameLoad),
      PSETTINGS_PAIR(LoadExampleGame),
      PSETTINGS_PAIR(LoadGame),
      PSETTINGS_PAIR(LoadLevel),
      PSETTINGS_SET(DisplayMode),
      PSETTINGS_SET(Window),
      PSETTINGS_PAIR(PhysXSPUFeature_NARROWPHASE),
      PSETTINGS_PAIR(PhysXSPUFeature_ISLAND_GEN),
      PSETTINGS_PAIR(PhysXSPUFeature_DYNAMICS),
      PSETTINGS_PAIR(PhysXSPUFeature_NARROWPHASE1),
      PSETTINGS_PAIR(PhysXSPUFeature_NARROWPHASE2),
      PSETTINGS_PAIR(PhysXSPUFeature_NARROWPHASE3),
      PSETTINGS_PAIR(PhysXSPUFeature_NARROWPHASE4),
      PSETTINGS_PAIR(PhysXSPUFeature_HEIGHT_FIELD),
      PSETTINGS_PAIR(PhysXSPUFeature_CLOTH),
      PSETTINGS_PAIR(PhysXSPUFeature_RAYCAST),
      PSETTINGS_PAIR(PhysXSPUFeature_FLUID_DYNAMICS),
      PSETTINGS_PAIR(PhysXSPUFeature_FLUID_COLLISION),
      PSETTINGS_PAIR(PhysXSPUFeature_FLUID_PARTICLES_UPDATE),
      PSETTINGS_PAIR(PhysXSPUFeature_FLUID_PACKETS),
      PSETTINGS_PAIR(PhysXBroadPhase),
      PSETTINGS_PAIR(PhysXMaxTimestep),
      PSETTINGS_PAIR(PhysXSeperateThread),
      PSETTINGS_PAIR(PhysXUseHardware),
      PSETTINGS_PAIR(PhysXMultithread),
      PSETTINGS_PAIR(EnableShadows),
      PSETTINGS_CHECKED(FLOAT, FogDensity).Listed(2).SetterFirst(),
      PSETTINGS_CHECKED(FLOAT4, FogColor).Listed(3).SetterFirst(),
      PSETTINGS_CHECKED(FLOAT, FocalDistance).Listed(4).SetterFirst(),
      PSETTINGS_CHECKED(FLOAT, FocalRange).Listed(5).SetterFirst(),
      PSETTINGS_CHECKED(FLOAT, FocalFrameBlur).Listed(6).SetterFirst(),
      PSETTINGS_CHECKED(FLOAT, FocalDepthBlur).Listed(7).SetterFirst(),
      PSETTINGS_PAIR(ParticlesMultiThreaded),
      PSETTINGS_PAIR(StartCement),
      PSETTINGS_SET(ForceEmulateTouches),
      PSETTINGS_PAIR(AllowCementRegularLevels),
      PSETTINGS_PAIR(FileNameSuffix),
      PSETTINGS_PAIR(DictionaryMode),
      PSETTINGS_PAIR(Stripify).SetterFirst(),
      PSETTINGS_PAIR(CrashOnAssertAbortButton),
      PSETTINGS_PAIR(LowMem).SetterFirst(),
      PSETTINGS_PAIR(ReceivedLowMemWarning).SetterFirst(),
      PSETTINGS_PAIR(HighEnd).SetterFirst(),
      PSETTINGS_PAIR(IsTablet).SetterFirst(),
      PSETTINGS_PAIR(SharedCharacterCountMultiplier),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Settings", .rows = kRows, .scriptChain = kChainTo<PNode>};
};
PNODE_DEFINE(PSettings);

#undef PSETTINGS_ATTRIBUTE
#undef PSETTINGS_CHECKED
#undef PSETTINGS_PAIR
#undef PSETTINGS_GET
#undef PSETTINGS_SET
#undef PSETTINGS_ACTION

PSettings::PSettings() = default;
PSettings::~PSettings() = default;

// Replaces the stored values without calling setters, so controllers, audio, window and device
// state keep what was applied to them earlier. The input controls also count as not set again,
// which lets the next SetInputControls run in full.
void PSettings::ResetToDefaults() {
  m_plain = Plain{};
  m_state = State{};
  g_noSteam = false;
  g_memoryState = 0;
}

// --- Input ---

int PSettings::GetInputControls() const { return GetControllerMaster()->GetInputControls(); }

void PSettings::SetInputControls(int kind) {
  const int platform = m_state.platformTarget;
  // On platforms 2 and 3 the request is replaced by 0, the pad, unless binaries are being created
  // or cement is in play. With platform 2 and kind 2, for example, an ordinary game ends up with
  // kind 0.
  if (platform == 2 || platform == 3) {
    bool keep =
        m_state.createBinaries != 0 || GetStartCement() != 0 || GameState().PlayingCementLevel();
    if (!keep) {
      kind = 0;
    }
  }
  PControllerMaster* controllers = GetControllerMaster();
  // The flag lets the first call through even when the controller master already has this kind,
  // because the suffixes, the pad layout and the event have to be brought in line once.
  if (kind == controllers->GetInputControls() && m_state.inputControlsSet) {
    return;
  }
  m_state.inputControlsSet = true;

  m_plain.FileNameSuffix = platform == 2 ? "PS3" : kind == 2 ? "Touch" : "";
  // Must come before the text suffixes: GetPadPCSuffix and GetInputControlsName both read the kind
  // back from the controller master.
  controllers->SetInputControls(kind);
  TextMaster().SetTextVariantSuffixes(GetPadPCSuffix(), GetInputControlsName());
  GetInputMaster()->ApplyPadLayout();
  // Lives on the stack, so listeners can use it only while the event is being thrown. It carries
  // the kind after the replacement above.
  PIntEventParameter parameter(kind);
  ThrowEventId(kSettingsEventGroup, kInputControlsChanged, this, &parameter);
}

void PSettings::SetUseGamePad(int flag) {
  // Zero changes nothing; leaving the pad takes a call of SetInputControls with another kind.
  if (flag != 0) {
    SetInputControls(0);
  }
}

void PSettings::SetUseGamePadLayout(int layout) {
  m_state.useGamePadLayout = layout;
  GetInputMaster()->ApplyPadLayout();
}

const char* PSettings::GetInputControlsName() const {
  // Platform 2 has one name whatever the kind, matching the file-name suffix chosen in
  // SetInputControls.
  if (m_state.platformTarget == 2) {
    return "PS3";
  }
  switch (GetInputControls()) {
    case 0:
      return "Pad";
    case 2:
      return "Touch";
    default:
      return "";
  }
}

void PSettings::SetForceEmulateTouches(int flag) {
  if (flag != 0) {
    GetControllerMaster()->SetTouchDigitizer(0);
  }
}

void PSettings::SetInputMapping(int device, int index) {
  GetInputMaster()->GetInputMapping().SetInputMapping(device, index);
}

void PSettings::SetInputMappingByGUID(int index, const char* guid) {
  GetInputMaster()->GetInputMapping().SetInputMappingByGUID(index, guid);
}

void PSettings::PrintInputMapping() { GetInputMaster()->GetInputMapping().Print(); }

void PSettings::SaveInputMapping() { GetInputMaster()->GetInputMapping().Save(); }

void PSettings::SetJoystickPath(const char* path) {
  // Null is treated as an empty path. The path is kept with a closing backslash, so an empty one
  // becomes a single backslash.
  m_state.joystickPath = path != nullptr ? path : "";
  if (!m_state.joystickPath.EndsWith("\\")) {
    m_state.joystickPath += "\\";
  }
}

int PSettings::GetStartCement() const {
  // The stored flag is kept, but it reads as 0 as long as Steam is not initialised.
  return m_state.startCement != 0 && g_SteamManager.IsInitialised() ? 1 : 0;
}

// --- Window ---

bool PSettings::Windowed() const {
  int x = 0, y = 0;
  // The position is asked for its result alone: a shell that cannot give one does not count as
  // windowed, and the setters then just store their values.
  return !Shell().FullScreen() && Shell().GetWindowPosition(&x, &y);
}

int PSettings::GetWindowPositionX() const {
  int x = 0, y = 0;
  // The live position wins, as the user may have moved the window; the stored one answers in full
  // screen.
  if (Windowed() && Shell().GetWindowPosition(&x, &y)) {
    return x;
  }
  return m_state.windowX;
}

int PSettings::GetWindowPositionY() const {
  int x = 0, y = 0;
  if (Windowed() && Shell().GetWindowPosition(&x, &y)) {
    return y;
  }
  return m_state.windowY;
}

void PSettings::SetWindowPositionX(int x) {
  m_state.windowX = x;
  int left = 0, top = 0;
  // The other coordinate is read from the window, not from the stored value, so a change of x does
  // not pull the window back to an old y.
  if (Windowed() && Shell().GetWindowPosition(&left, &top)) {
    Shell().MoveWindow(x, top);
  }
}

void PSettings::SetWindowPositionY(int y) {
  m_state.windowY = y;
  int left = 0, top = 0;
  if (Windowed() && Shell().GetWindowPosition(&left, &top)) {
    Shell().MoveWindow(left, y);
  }
}

void PSettings::SetWindow(int width, int height) {
  // The size is stored in full screen too, where nothing else happens.
  m_state.windowWidth = width;
  m_state.windowHeight = height;
  if (!Windowed()) {
    return;
  }
  Shell().SetWindowClientSize(width, height);
  // The ratio comes from the shell after the resize and not from the requested size; a changed
  // ratio also lays out the level's screens again.
  SetScreenAspectRatio(Shell().AspectRatio());
}

bool PSettings::GetDisplayModeSize(int index, int* width, int* height) {
  // For an index out of range the outputs are left untouched, so callers have to look at the
  // result.
  if (index < 0 || index >= kDisplayModes) {
    return false;
  }
  *width = kDisplayModeTable[index].width;
  *height = kDisplayModeTable[index].height;
  return true;
}

void PSettings::SetDisplayMode(int index) {
  int width = 0, height = 0;
  // Mode 5, for instance, asks for a 1280 by 720 window; with 11 modes, index 11 is refused and
  // the warning names 0 to 10.
  if (!GetDisplayModeSize(index, &width, &height)) {
    PENGINE_WARNING("Settings: display mode %d refused (the table has 0 to %d)", index,
                    kDisplayModes - 1);
    return;
  }
  SetWindow(width, height);
}

// --- Tests, memory debugging and binaries ---

void PSettings::SetAutoTest(int flag) {
  m_state.autoTest = flag;
  if (flag != 0) {
    // A test run has nobody to answer a dialog. Setting the flag back to 0 does not undo this.
    Shell().SetCrashDialogUnattended();
  }
}

namespace {
// The shared range check in front of the parameter array; a refused read answers 0 and a refused
// write is dropped, both with a warning.
bool MemoryDebugParamIndex(int index) {
  if (index >= 0 && index < PSettings::kMemoryDebugParams) {
    return true;
  }
  PENGINE_WARNING("Settings: MemoryDebugParam index %d refused (0 to %d)", index,
                  PSettings::kMemoryDebugParams - 1);
  return false;
}
}  // namespace

int PSettings::GetMemoryDebugParam(int index) const {
  return MemoryDebugParamIndex(index) ? m_state.memoryDebugParam[index] : 0;
}

void PSettings::SetMemoryDebugParam(int index, int value) {
  if (MemoryDebugParamIndex(index)) {
    m_state.memoryDebugParam[index] = value;
  }
}

void PSettings::SetSaveTextureDictionary(int flag) {
  m_state.saveTextureDictionary = flag;
  // The texture code has its own copy of this switch, so the two must be changed together through
  // this setter.
  SetKeepTextureFileData(flag);
}

int PSettings::GetLoadAnyBinaries() const {
  return m_state.loadLayerBinaries != 0 || m_plain.LoadCharDictionary != 0 ? 1 : 0;
}

namespace {
// The meaning is inverted: loading binaries switches the shape offsets off. There is one switch
// for characters and layers, so the setter called last decides it.
void SetShapeOffsets(int binaries) { Graphics().SetShapeOffsets(binaries == 0 ? 1 : 0); }
}  // namespace

void PSettings::SetLoadCharBinaries(int flag) {
  m_state.loadCharBinaries = flag;
  SetShapeOffsets(flag);
}

void PSettings::SetLoadLayerBinaries(int flag) {
  m_state.loadLayerBinaries = flag;
  SetShapeOffsets(flag);
}

void PSettings::SetLoadBinaries(int flag) {
  m_state.loadCharBinaries = flag;
  m_state.loadLayerBinaries = flag;
  SetShapeOffsets(flag);
}

void PSettings::SetCreateBinaries(int flag) {
  m_state.createBinaries = flag;
  if (flag == 0) {
    return;
  }
  // Creating binaries is a batch job, so heap failures are made quiet and crashes need no answer.
  // Both stay that way when the flag is cleared later.
  PHeapManager::SetQuietFailure(true);
  Shell().SetCrashDialogUnattended();
}

// --- Screen ---

void PSettings::SetScreenAspectRatio(float ratio) {
  // Zero, negative values and NaN are refused, since NaN fails every comparison.
  if (std::isnan(ratio) || !(ratio > 0.0f)) {
    PENGINE_WARNING("Settings: screen aspect ratio %f refused", double(ratio));
    return;
  }
  // Laying out the screens again is work, so an unchanged ratio ends here.
  if (ratio == m_state.screenAspectRatio) {
    return;
  }
  // Stored before the layout is redone, so that code reading the ratio from the settings gets the
  // new one.
  m_state.screenAspectRatio = ratio;
  if (PLevel* level = LevelMaster().CurrentLevel()) {
    LevelMaster().RelayoutScreens(level);
  }
}

// The limits are 16:9 and 4:3, both included. A 16:10 screen with 1.6 is neither wide nor narrow.
bool PSettings::IsWideScreen() const { return m_state.screenAspectRatio >= 1.7777778f; }
bool PSettings::IsNarrowScreen() const { return m_state.screenAspectRatio <= 1.3333334f; }

// --- Language ---

void PSettings::SetLanguageCode(const char* code) {
  IResourceMaster& resources = ResourceMaster();
  // A null or unknown code does not keep the old language but selects the default one, or an empty
  // code if there is no default.
  if (code != nullptr && resources.KnowsLanguage(code)) {
    m_state.languageCode = code;
    return;
  }
  const char* fallback = resources.DefaultLanguageCode();
  m_state.languageCode = fallback != nullptr ? fallback : "";
}

// --- Audio ---

namespace {
// Stores a gain and hands it to the audio master once the node is initialised.
void StoreGain(const PSettings& settings, float& field, float gain,
               void (IAudioMaster::*audio)(float)) {
  // The field is written in either case, so the getter answers the new gain even before the audio
  // master has heard of it.
  field = gain;
  if (settings.IsInitialized()) {
    (AudioMaster().*audio)(gain);
  }
}
}  // namespace

void PSettings::SetSoundGain(float gain) {
  StoreGain(*this, m_state.soundGain, gain, &IAudioMaster::SetSoundGain);
}
void PSettings::SetMusicGain(float gain) {
  StoreGain(*this, m_state.musicGain, gain, &IAudioMaster::SetMusicGain);
}
void PSettings::SetAmbientGain(float gain) {
  StoreGain(*this, m_state.ambientGain, gain, &IAudioMaster::SetAmbientGain);
}

void PSettings::SetOptionsMusicVolume(float volume) {
  m_state.optionsMusicVolume = volume;
  SetMusicGain(volume);
}

void PSettings::SetOptionsSoundVolume(float volume) {
  m_state.optionsSoundVolume = volume;
  SetSoundGain(volume);
  // Ambient sound follows the sound volume, scaled: volume 0.8 with multiplier 0.5 gives an
  // ambient gain of 0.4.
  SetAmbientGain(volume * m_state.ambientGainMultiplier);
}

void PSettings::SetAmbientGainMultiplier(float multiplier) {
  if (multiplier == m_state.ambientGainMultiplier) {
    return;
  }
  m_state.ambientGainMultiplier = multiplier;
  // Runs the whole volume setter again to recompute the ambient gain. This also sets the sound
  // gain back to the options volume, replacing one given directly through SetSoundGain.
  SetOptionsSoundVolume(m_state.optionsSoundVolume);
}

// --- Saving ---

int PSettings::GetAutoSave() const {
  // Reads as off while input is recorded or replayed; the stored flag is untouched and counts
  // again afterwards.
  if (m_plain.InputReplay != 0 || m_plain.InputRecord != 0) {
    return 0;
  }
  return m_state.autoSave;
}

void PSettings::SetAutoSave(int flag) {
  // Compares with the stored flag, not with GetAutoSave, which may be masked. An unchanged flag
  // prints nothing.
  if (flag == m_state.autoSave) {
    return;
  }
  m_state.autoSave = flag;
  PString text;
  text.Format("Autosave set to %s\n", flag != 0 ? "on" : "off");
  PConsolePrint(text.c_str());
}

// --- Platform ---

void PSettings::SetPlatformTarget(int platform) {
  // Stored first, because SetInputControls below reads the platform to decide which kinds it
  // accepts and which suffix applies.
  m_state.platformTarget = platform;
  // A platform other than the PC (0 and 1); -1, "not set yet", is none.
  if (platform != -1 && platform != 0 && platform != 1) {
    g_noSteam = true;
  }
  // While binaries are created the target is the platform being built for, so the input controls
  // are left alone.
  const bool creating = m_state.createBinaries != 0;
  switch (platform) {
    case 0:
    case 1:
      // Keyboard and mouse are just the starting choice; controls that were picked earlier survive
      // a repeated call.
      if (!creating && GetInputControls() == PControllerMaster::kUnset) {
        SetInputControls(PControllerMaster::kKeyboardMouse);
      }
      break;
    case 2:
    case 3:
      if (!creating) {
        // Unlike the other platforms, these two do not look at the current kind and ask for the
        // pad on each call.
        SetInputControls(PControllerMaster::kPad);
      }
      break;
    case 4:
    case 5: {
      if (!creating && GetInputControls() == PControllerMaster::kUnset) {
        SetInputControls(PControllerMaster::kTouch);
      }
      tagDEVICESTATE& device = g_DeviceState;
      // Platforms 4 and 5 run with the costly effects off. This happens on each call, also while
      // creating binaries, so effects enabled earlier are lost.
      device.shadows = 0;
      // The shader library has to be told separately, as in SetEnableShadows; writing the device
      // field does not reach it.
      ShaderLibrary().ShadowSettingChanged(0);
      device.mirrors = 0;
      device.refractions = 0;
      device.bloom = 0;
      device.normalMaps = 0;
      device.specularMaps = 0;
      device.envMaps = 0;
      SetSpecularSwitch(0);
      break;
    }
    default:
      break;
  }
}

void PSettings::SetPlatformIfNecessary() {
  // Acts just once: after the default of 0 is stored, or if a platform was chosen before, later
  // calls return here.
  if (m_state.platformTarget != -1) {
    return;
  }
  SetPlatformTarget(0);
  CLogFile::Printf(g_pLogFile, 3, "PSettings::SetPlatformIfNecessary: %d", m_state.platformTarget);
}

bool PSettings::IsMobilePlatform() const {
  return m_state.platformTarget == 4 || m_state.platformTarget == 5;
}
const char* PSettings::GetPadPCSuffix() const {
  // An unset platform (-1) is not a desktop one, so it gives an empty suffix even with the pad.
  return GetInputControls() == 0 && IsDesktopPlatform() ? "PadPC" : "";
}

bool PSettings::IsDesktopPlatform() const {
  return m_state.platformTarget == 0 || m_state.platformTarget == 1;
}

const char* PSettings::GetPlatformSuffix(bool detailed) {
  // Asking for the suffix has a side effect: an unset platform becomes 0 for good, along with the
  // input controls that SetPlatformTarget chooses.
  SetPlatformIfNecessary();
  return PlatformSuffix(m_state.platformTarget, detailed);
}

int PSettings::AddPlatformSuffix(PString& fileName, bool detailed) {
  const char* suffix = GetPlatformSuffix(detailed);
  if (suffix[0] == '\0') {
    return 0;
  }
  // Keeps a second call from adding the suffix twice. The suffix may stand anywhere in the name,
  // folders included, and the result is 1 as if it had been added.
  if (fileName.Contains(suffix)) {
    return 1;
  }
  const char* text = fileName.c_str();
  const char* dot = std::strrchr(text, '.');
  // A dot followed by a slash belongs to a folder and not to an extension. On platform 2,
  // "tree.dds" becomes "tree_ps3.dds" with the insertion at 4, while "maps.v2/tree" gets the
  // suffix at its end.
  if (dot != nullptr && std::strpbrk(dot, "/\\") == nullptr) {
    fileName.Insert(int(dot - text), suffix);
  } else {
    fileName += suffix;
  }
  return 1;
}

void PSettings::AddFileNameSuffix(PString& text, const char* suffix) const {
  // Null means the settings' own suffix, whereas an empty string asks for none. With "Touch",
  // "menu" becomes "menu_Touch"; an extension is not looked for, so the text should come without
  // one.
  if (suffix == nullptr) {
    suffix = m_plain.FileNameSuffix.c_str();
  }
  if (suffix[0] == '\0') {
    return;
  }
  text += "_";
  text += suffix;
}

// --- Process-wide values ---

int PSettings::GetEnableShadows() const { return g_DeviceState.shadows != 0 ? 1 : 0; }

void PSettings::SetEnableShadows(int level) {
  // The level is stored as given, though GetEnableShadows reduces it to 0 or 1.
  g_DeviceState.shadows = level;
  ShaderLibrary().ShadowSettingChanged(level);
}

float PSettings::GetFogDensity() const { return g_DeviceFog.density; }
void PSettings::SetFogDensity(float density) { g_DeviceFog.density = density; }

PVec4 PSettings::GetFogColor() const {
  const float* c = g_DeviceFog.colour;
  return {c[0], c[1], c[2], c[3]};
}

// The fourth component is ignored and keeps its value in the device fog, which GetFogColor returns
// along with the other three.
void PSettings::SetFogColor(PVec4 colour) {
  g_DeviceFog.colour[0] = colour.x;
  g_DeviceFog.colour[1] = colour.y;
  g_DeviceFog.colour[2] = colour.z;
}

// The depth-of-field values: distance, range, frame blur, depth blur.
float PSettings::GetFocalDistance() const { return g_ShadingParams.focalData[0]; }
float PSettings::GetFocalRange() const { return g_ShadingParams.focalData[1]; }
float PSettings::GetFocalFrameBlur() const { return g_ShadingParams.focalData[2]; }
float PSettings::GetFocalDepthBlur() const { return g_ShadingParams.focalData[3]; }
void PSettings::SetFocalDistance(float value) { g_ShadingParams.focalData[0] = value; }
void PSettings::SetFocalRange(float value) { g_ShadingParams.focalData[1] = value; }
void PSettings::SetFocalFrameBlur(float value) { g_ShadingParams.focalData[2] = value; }
void PSettings::SetFocalDepthBlur(float value) { g_ShadingParams.focalData[3] = value; }

int PSettings::GetParticlesMultiThreaded() const { return Graphics().ParticlesMultiThreaded(); }

// The graphics service holds this flag, so ResetToDefaults does not change it.
void PSettings::SetParticlesMultiThreaded(int flag) { Graphics().SetParticlesMultiThreaded(flag); }

int PSettings::GetStripify() const { return g_DeviceState.stripify; }
void PSettings::SetStripify(int flag) { g_DeviceState.stripify = flag; }

int PSettings::GetLowMem() const { return (g_memoryState & kMemoryStateLowMem) != 0 ? 1 : 0; }

void PSettings::SetLowMem(int flag) {
  // Reduced to 0 or 1 before the comparison, so that a 2 while the state is already on does not
  // repeat the steps below.
  const int on = flag != 0 ? 1 : 0;
  if (on == GetLowMem()) {
    return;
  }
  if (on != 0) {
    g_memoryState |= kMemoryStateLowMem;
    // Low memory halves the shared character count multiplier, gives up full-resolution textures
    // and has textures destroyed when a level is removed.
    m_plain.SharedCharacterCountMultiplier = 0.5f;
    Graphics().SetFullResolutionTextures(0);
    m_state.destroyTexturesOnRemoveLevel = 1;
  } else {
    g_memoryState &= ~kMemoryStateLowMem;
    // Of the three measures just the multiplier is taken back; the two texture settings stay as
    // they are.
    m_plain.SharedCharacterCountMultiplier = 1.0f;
  }
}

int PSettings::GetReceivedLowMemWarning() const {
  return (g_memoryState & kMemoryStateLowMemWarning) != 0 ? 1 : 0;
}

void PSettings::SetReceivedLowMemWarning(int flag) {
  if (flag != 0) {
    g_memoryState |= kMemoryStateLowMemWarning;
    // Stays set when the warning is cleared. The warning alone does not touch the character
    // multiplier or the texture resolution.
    m_state.destroyTexturesOnRemoveLevel = 1;
  } else {
    g_memoryState &= ~kMemoryStateLowMemWarning;
  }
}

// --- The global node ---

PSettings* GetSettings() {
  // The node is built and named on the first call, before its pointer is handed out, and the same
  // pointer is returned from then on. Callers do not own it.
  static PSettings* settings = [] {
    static PSettings node;
    node.SetName("Settings");
    return &node;
  }();
  return settings;
}

bool GetNoSteamFlag() { return g_noSteam; }
int GetMemoryState() { return g_memoryState; }

namespace {
// Asks the settings afresh on each call, so a platform set later is seen without a notification.
class SettingsPlatformTarget : public IPlatformTarget {
 public:
  PlatformTargetInfo Target() override { return PlatformTargetOfSettings(); }
};
SettingsPlatformTarget g_platformTarget;
}  // namespace

IPlatformTarget& PlatformTargetProvider() { return g_platformTarget; }
