#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PDNode.h"

// The plain stored settings: the setter stores, the getter answers (name, default).
#define PSETTINGS_PLAIN_INTS(X)                \
  X(ShowLanguageSelect, 1)                     \
  X(EnablePhysics, 1)                          \
  X(PausePhysics, 0)                           \
  X(DebugCameraEnabled, 0)                     \
  X(EnablePSPExport, 0)                        \
  X(EnableWiiExport, 0)                        \
  X(EnablePS3Export, 0)                        \
  X(BloomFXActive, 0)                          \
  X(MemoryCardEnabled, 1)                      \
  X(AudioStreamEnabled, 1)                     \
  X(WorldRenderMode, 0)                        \
  X(SelectVideoMode, 1)                        \
  X(CameraInvertX, 0)                          \
  X(ShowAssertDialogWindow, 0)                 \
  X(BreakOnAssertsNoDialog, 0)                 \
  X(PrintSoundStateChanges, 0)                 \
  X(NumAutoTestCycles, -1)                     \
  X(NumClients, 1)                             \
  X(MemoryDebug, 0)                            \
  X(DebugPyMemory, 0)                          \
  X(MemoryDebugDumpMap, 0)                     \
  X(LoadCharDictionary, 0)                     \
  X(SaveCharDictionary, 0)                     \
  X(LoadTextureDictionary, 0)                  \
  X(LoadLayerDictionary, 0)                    \
  X(SaveLayerDictionary, 0)                    \
  X(LoadSoundDictionary, 0)                    \
  X(SaveSoundDictionary, 0)                    \
  X(FlushConsolePrintOuts, 1)                  \
  X(BuildDistributionData, 0)                  \
  X(LoadLayerRefsAtStartup, 0)                 \
  X(LoadOneLayerAfterAnotherAutomatically, 0)  \
  X(UsePS2Textures, 0)                         \
  X(UsePSPTextures, 0)                         \
  X(LightmapsMode, 1)                          \
  X(UseFrameTexture, 1)                        \
  X(RenderCanvas, 1)                           \
  X(RenderMirror, 1)                           \
  X(FullScreenMode, 1)                         \
  X(StartFullScreen, 0)                        \
  X(RenderWaypoints, 0)                        \
  X(StreamOut, 0)                              \
  X(StreamIn, 0)                               \
  X(FreezeEngine, 0)                           \
  X(CheatMode, 0)                              \
  X(RumbleEffects, 1)                          \
  X(StartWithTorvaEditor, 0)                   \
  X(StartWithTorvaConsole, 0)                  \
  X(StartWithTorvaControlPanel, 0)             \
  X(ClumpInstancing, 0)                        \
  X(ImportTextFromSQL, 0)                      \
  X(ImportTextFromOO, 0)                       \
  X(ImportTextFromXML, 1)                      \
  X(LoadTextDictionary, 0)                     \
  X(ShowTextWarnings, 0)                       \
  X(ShowResourceIDs, 0)                        \
  X(EnlengthText, 0)                           \
  X(EnableTextBoundaries, 1)                   \
  X(SaveTextDictionary, 0)                     \
  X(ProfileEngine, 0)                          \
  X(Testing, 0)                                \
  X(PrintScriptMethodCalls, 0)                 \
  X(DistributionMode, 1)                       \
  X(FastCutSceneJumpOver, 0)                   \
  X(SuppressHintMessages, 0)                   \
  X(InputRecord, 0)                            \
  X(InputReplay, 0)                            \
  X(VibrationStrength, 7)                      \
  X(DistributeInputMapping, 0)                 \
  X(AllowInputMapping, 0)                      \
  X(AllowInventoryKeys, 1)                     \
  X(AllowMouseControls, 0)                     \
  X(Copilot1Enabled, 0)                        \
  X(Copilot2Enabled, 0)                        \
  X(ControllerSetup, 0)                        \
  X(RenderHelpers, 0)                          \
  X(LoadExampleGame, 0)                        \
  X(LoadGame, -1)                              \
  X(PhysXSPUFeature_NARROWPHASE, 1)            \
  X(PhysXSPUFeature_ISLAND_GEN, 1)             \
  X(PhysXSPUFeature_DYNAMICS, 1)               \
  X(PhysXSPUFeature_NARROWPHASE1, 1)           \
  X(PhysXSPUFeature_NARROWPHASE2, 1)           \
  X(PhysXSPUFeature_NARROWPHASE3, 1)           \
  X(PhysXSPUFeature_NARROWPHASE4, 1)           \
  X(PhysXSPUFeature_HEIGHT_FIELD, 1)           \
  X(PhysXSPUFeature_CLOTH, 1)                  \
  X(PhysXSPUFeature_RAYCAST, 1)                \
  X(PhysXSPUFeature_FLUID_DYNAMICS, 1)         \
  X(PhysXSPUFeature_FLUID_COLLISION, 1)        \
  X(PhysXSPUFeature_FLUID_PARTICLES_UPDATE, 1) \
  X(PhysXSPUFeature_FLUID_PACKETS, 1)          \
  X(PhysXBroadPhase, 0)                        \
  X(PhysXSeperateThread, 1)                    \
  X(PhysXUseHardware, 1)                       \
  X(PhysXMultithread, 0)                       \
  X(AllowCementRegularLevels, 0)               \
  X(DictionaryMode, 0)                         \
  X(CrashOnAssertAbortButton, 0)               \
  X(HighEnd, 1)                                \
  X(IsTablet, 1)

#define PSETTINGS_PLAIN_FLOATS(X) \
  X(NearClipPlane, 0.1f)          \
  X(FarClipPlane, 10000.0f)       \
  X(StaticFramesPerSecond, 0.0f)  \
  X(RunTime, 0.0f)                \
  X(VoiceGain, 0.7f)              \
  X(PhysXMaxTimestep, 0.04f)      \
  X(SharedCharacterCountMultiplier, 1.0f)

#define PSETTINGS_PLAIN_STRINGS(X) \
  X(HostName)                      \
  X(TextureNameSuffix)             \
  X(LoadLevel)                     \
  X(FileNameSuffix)

// The engine's settings node: one global node named "Settings" (GetSettings) with the
// settings of the engine and the game. Every setting has a getter and a setter (script
// methods Get<Name> / Set<Name>); 25 of them are node attributes, so configuration files
// set them. A few settings are front ends for process-wide values of the render device and
// the graphics features (fog, depth of field, shadows, particle threads, triangle strips).
// Values that pass on to the audio master do so only once the node is initialised (state 1,
// set by the engine master's Start). Main thread only.
class PSettings : public PDNode {
  PNODE_CLASS(PSettings, PDNode)

 public:
  static constexpr int kVSyncOff = 1001;
  static constexpr int kVSyncOn = 1002;
  static constexpr int kMemoryDebugParams = 10;
  static constexpr int kDisplayModes = 11;
  // The numeric event thrown when the input control kind changes (int parameter: the kind).
  static constexpr int kSettingsEventGroup = 10001;
  static constexpr int kInputControlsChanged = 20001;
  // Bits of the process-wide memory state.
  static constexpr int kMemoryStateLowMem = 0x1;
  static constexpr int kMemoryStateLowMemWarning = 0x2;

  PSettings();
  ~PSettings() override;

  // The construction values again (the name stays); the process-wide values this node owns
  // too: the no-Steam flag and the memory state (tests).
  void ResetToDefaults();

#define PSETTINGS_DECLARE_INT(Name, Default)     \
  int Get##Name() const { return m_plain.Name; } \
  void Set##Name(int value) { m_plain.Name = value; }
#define PSETTINGS_DECLARE_FLOAT(Name, Default)     \
  float Get##Name() const { return m_plain.Name; } \
  void Set##Name(float value) { m_plain.Name = value; }
#define PSETTINGS_DECLARE_STRING(Name)                           \
  const char* Get##Name() const { return m_plain.Name.c_str(); } \
  void Set##Name(const char* value) { m_plain.Name = value != nullptr ? value : ""; }
  PSETTINGS_PLAIN_INTS(PSETTINGS_DECLARE_INT)
  PSETTINGS_PLAIN_FLOATS(PSETTINGS_DECLARE_FLOAT)
  PSETTINGS_PLAIN_STRINGS(PSETTINGS_DECLARE_STRING)
#undef PSETTINGS_DECLARE_INT
#undef PSETTINGS_DECLARE_FLOAT
#undef PSETTINGS_DECLARE_STRING

  // --- Settings with more than a stored value ---
  // The level editor is started only with the Steam interface initialised; the flag itself
  // is what the setter stored.
  int GetStartCement() const;
  void SetStartCement(int flag) { m_state.startCement = flag; }
  int GetStartCementFlag() const { return m_state.startCement; }
  // The setter stores a flag; the getter always answers 1.
  int GetEnableVideo() const { return 1; }
  void SetEnableVideo(int flag) { m_state.enableVideo = flag; }

  // Input control kinds of the controller master (0 pad, 1 keyboard and mouse, 2 touch,
  // 3 not chosen yet).
  int GetInputControls() const;
  void SetInputControls(int kind);
  int GetUseTouchInput() const { return GetInputControls() == 2 ? 1 : 0; }
  int GetUseGamePad() const { return GetInputControls() == 0 ? 1 : 0; }
  // With the flag set, SetInputControls(0); 0 does nothing.
  void SetUseGamePad(int flag);
  int GetUseGamePadLayout() const { return m_state.useGamePadLayout; }
  // Stores the layout; the input master re-applies its pad layout.
  void SetUseGamePadLayout(int layout);
  // "PS3" on platform 2; else by kind: 0 "Pad", 2 "Touch", others empty.
  const char* GetInputControlsName() const;
  // With the flag set, the controller master's touch digitizer flag is cleared, so the
  // pointer stands in for touches again.
  void SetForceEmulateTouches(int flag);

  // Window: in full screen (or without a window) the setters only remember the values and
  // the getters answer them; in a window they move it and the getters read its position.
  int GetWindowPositionX() const;
  int GetWindowPositionY() const;
  void SetWindowPositionX(int x);
  void SetWindowPositionY(int y);
  // Resizes the window's client area (keeping its position), shows it and passes the
  // application's aspect ratio to SetScreenAspectRatio.
  void SetWindow(int width, int height);
  // SetWindow with the size of the display mode table; an index outside 0-10 is refused.
  void SetDisplayMode(int index);
  // The display mode table (width and height; false outside 0-10).
  static bool GetDisplayModeSize(int index, int* width, int* height);

  int GetAutoTest() const { return m_state.autoTest; }
  // A set flag also switches the crash dialog to close at once, never back.
  void SetAutoTest(int flag);

  // An array of ten values; indexes outside 0-9 are refused (the getter answers 0).
  int GetMemoryDebugParam(int index) const;
  void SetMemoryDebugParam(int index, int value);

  int GetSaveTextureDictionary() const { return m_state.saveTextureDictionary; }
  // Stores and copies the flag to the render device's texture loading (keeps DDS file data).
  void SetSaveTextureDictionary(int flag);

  // LoadLayerBinaries or LoadCharDictionary.
  int GetLoadAnyBinaries() const;
  int GetLoadCharBinaries() const { return m_state.loadCharBinaries; }
  int GetLoadLayerBinaries() const { return m_state.loadLayerBinaries; }
  // Each also sets the model loader's shape-offset switch to the opposite of the value.
  void SetLoadCharBinaries(int flag);
  void SetLoadLayerBinaries(int flag);
  void SetLoadBinaries(int flag);
  int GetCreateBinaries() const { return m_state.createBinaries; }
  // A set flag also switches on the heaps' quiet failure and the crash dialog's immediate
  // close; neither is switched off again.
  void SetCreateBinaries(int flag);

  // Stored as 1001 (off) or 1002 (on); the getter answers whether it differs from 1001.
  int GetVSync() const { return m_state.vsync != kVSyncOff ? 1 : 0; }
  int GetVSyncCode() const { return m_state.vsync; }
  void SetVSync(int flag) { m_state.vsync = flag != 0 ? kVSyncOn : kVSyncOff; }

  float GetScreenAspectRatio() const { return m_state.screenAspectRatio; }
  // Ignored when not a number, not above 0 or unchanged; else stored, and the current
  // level's screens are laid out again.
  void SetScreenAspectRatio(float ratio);
  // ScreenAspectRatio >= 16/9, <= 4/3.
  bool IsWideScreen() const;
  bool IsNarrowScreen() const;

  const char* GetLanguageCode() const { return m_state.languageCode.c_str(); }
  // The code when the resource master knows it, else the resource master's default.
  void SetLanguageCode(const char* code);

  // Audio: the gains pass on to the audio master once the node is initialised.
  float GetOptionsSoundVolume() const { return m_state.optionsSoundVolume; }
  float GetOptionsMusicVolume() const { return m_state.optionsMusicVolume; }
  float GetAmbientGainMultiplier() const { return m_state.ambientGainMultiplier; }
  float GetSoundGain() const { return m_state.soundGain; }
  float GetMusicGain() const { return m_state.musicGain; }
  float GetAmbientGain() const { return m_state.ambientGain; }
  void SetOptionsSoundVolume(float volume);
  void SetOptionsMusicVolume(float volume);
  void SetAmbientGainMultiplier(float multiplier);
  void SetSoundGain(float gain);
  void SetMusicGain(float gain);
  void SetAmbientGain(float gain);

  // 0 while input is replayed or recorded, else the flag.
  int GetAutoSave() const;
  // On a change: stores it and prints "Autosave set to on/off" to the script console.
  void SetAutoSave(int flag);

  void SetNickname(const char* name) { m_state.nickname = name != nullptr ? name : ""; }
  const char* GetNicknameText() const { return m_state.nickname.c_str(); }
  // The input master's mappings.
  void SetInputMapping(int device, int index);
  void SetInputMappingByGUID(int index, const char* guid);
  void PrintInputMapping();
  void SaveInputMapping();
  const char* GetJoystickPath() const { return m_state.joystickPath.c_str(); }
  // Stores the folder with a backslash appended when it does not end in one.
  void SetJoystickPath(const char* path);

  // Platform: -1 not set yet, 0 and 1 the desktop, 2 and 3 the consoles, 4 and 5 mobile.
  int GetPlatformTarget() const { return m_state.platformTarget; }
  void SetPlatformTarget(int platform);
  // Sets the desktop (0) when no platform was set, with a log line.
  void SetPlatformIfNecessary();
  bool IsMobilePlatform() const;
  bool IsDesktopPlatform() const;
  // The first text-variant suffix: "PadPC" with pad controls on the PC, else "".
  const char* GetPadPCSuffix() const;
  // After SetPlatformIfNecessary: "_ps3", "_360", "_mobile" (detailed: "_android", "_ios").
  const char* GetPlatformSuffix(bool detailed);
  // Inserts the platform suffix before the extension unless the name contains it; 0 when
  // there is no suffix.
  int AddPlatformSuffix(PString& fileName, bool detailed);
  // text + "_" + suffix (FileNameSuffix when suffix is null); nothing for an empty suffix.
  void AddFileNameSuffix(PString& text, const char* suffix = nullptr) const;

  int GetEnableGameSave() const { return m_state.enableGameSave; }
  int GetEnableGameLoad() const { return m_state.enableGameLoad; }

  // Process-wide values.
  // The shadow level of the render device is not 0 / sets it and the shadow shaders.
  int GetEnableShadows() const;
  void SetEnableShadows(int level);
  float GetFogDensity() const;
  void SetFogDensity(float density);
  PVec4 GetFogColor() const;
  // Copies red, green and blue.
  void SetFogColor(PVec4 colour);
  float GetFocalDistance() const;
  float GetFocalRange() const;
  float GetFocalFrameBlur() const;
  float GetFocalDepthBlur() const;
  void SetFocalDistance(float value);
  void SetFocalRange(float value);
  void SetFocalFrameBlur(float value);
  void SetFocalDepthBlur(float value);
  int GetParticlesMultiThreaded() const;
  void SetParticlesMultiThreaded(int flag);
  int GetStripify() const;
  void SetStripify(int flag);

  // Bits 0 and 1 of the process-wide memory state.
  int GetLowMem() const;
  void SetLowMem(int flag);
  int GetReceivedLowMemWarning() const;
  void SetReceivedLowMemWarning(int flag);

  // Fields without script methods.
  int GetModal() const { return m_state.modal; }
  void SetModal(int flag) { m_state.modal = flag; }
  int GetDestroyTexturesOnRemoveLevel() const { return m_state.destroyTexturesOnRemoveLevel; }
  void SetDestroyTexturesOnRemoveLevel(int flag) { m_state.destroyTexturesOnRemoveLevel = flag; }
  // The game-pause switch: set while a menu, dialog or mission screen holds the game;
  // animation players and other timed systems stand still while it is set.
  int GetGamePause() const { return m_state.gamePause; }
  void SetGamePause(int flag) { m_state.gamePause = flag; }

 private:
  struct Plain {
#define PSETTINGS_FIELD_INT(Name, Default) int Name = Default;
#define PSETTINGS_FIELD_FLOAT(Name, Default) float Name = Default;
#define PSETTINGS_FIELD_STRING(Name) PString Name;
    PSETTINGS_PLAIN_INTS(PSETTINGS_FIELD_INT)
    PSETTINGS_PLAIN_FLOATS(PSETTINGS_FIELD_FLOAT)
    PSETTINGS_PLAIN_STRINGS(PSETTINGS_FIELD_STRING)
#undef PSETTINGS_FIELD_INT
#undef PSETTINGS_FIELD_FLOAT
#undef PSETTINGS_FIELD_STRING
  };
  struct State {
    int enableVideo = 1;
    int startCement = 0;
    int useGamePadLayout = 0;
    int gamePause = 0;
    bool inputControlsSet = false;  // SetInputControls ran once
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int autoTest = 0;
    int memoryDebugParam[kMemoryDebugParams] = {};
    int saveTextureDictionary = 0;
    int loadCharBinaries = 1;
    int loadLayerBinaries = 1;
    int createBinaries = 0;
    int vsync = kVSyncOff;
    float screenAspectRatio = 4.0f / 3.0f;
    PString languageCode;
    float optionsSoundVolume = 0.4f;
    float optionsMusicVolume = 0.2f;
    float ambientGainMultiplier = 1.0f;
    float soundGain = 0.4f;
    float musicGain = 0.2f;
    float ambientGain = 0.3f;
    int autoSave = 1;
    PString nickname;
    PString joystickPath;
    int platformTarget = -1;
    int enableGameSave = 1;
    int enableGameLoad = 1;
    int modal = 0;
    int destroyTexturesOnRemoveLevel = 1;
  };

  bool Windowed() const;

  Plain m_plain;
  State m_state;
};

// The global settings node "Settings".
PSettings* GetSettings();
// Whether a platform other than the PC (0, 1) was ever set (the Steam layer then does not start).
bool GetNoSteamFlag();
// The process-wide memory state (PSettings::kMemoryState* bits).
int GetMemoryState();
// The global node's platform target, as the save folder and the Steam layer read it.
class IPlatformTarget;
IPlatformTarget& PlatformTargetProvider();
