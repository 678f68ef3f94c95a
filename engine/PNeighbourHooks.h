#pragma once
#include <cstdint>

#include "core/PInstalled.h"

class P3DText;
struct PMatrix;
struct PVec3;
class PAmbientLight;
class PCamera;
class PLevel;
class PNode;
class PObject;
class PWorld;

void PumpMessages();  // the system's message queue (core)

// Services of subsystems built beside the engine core (audio, cameras and resources, text and
// fonts, the level and its import master, debugging, animation, the game, the application
// shell). The engine master, its module, the settings node, the loading screen and the game
// state reach them only through these interfaces; each subsystem installs its implementation
// when it starts (InstallX(&impl); InstallX(nullptr) restores the default). Every interface
// has a default object that is in place while its subsystem is missing: an action does
// nothing, a query answers "none" (0, false, null or an empty text).
// Elsewhere: the module "torva" reaches the level side through IScriptServices (the main
// group installs it) and the masters through IScriptMasters (the debug library installs it),
// engine/script/PScriptServices.h; the engine master and the game classes reach the main
// group through IMainGroupView (engine/game/IMainGroupView.h, the scene installs it).

// The audio master.
class IAudioMaster {
 public:
  virtual ~IAudioMaster() = default;
  virtual PNode* Node() { return nullptr; }  // the master node scripts are handed
  virtual void SetFrozen(int frozen) {}
  virtual void RequestVoiceUpdate() {}
  virtual void Update() {}
  virtual void FrameMove(float dt) {}  // sound nodes and the music gain ramp
  virtual void CreateStreams() {}      // music and ambience streams
  virtual void Shutdown() {}
  virtual void SetSoundGain(float gain) {}
  virtual void SetMusicGain(float gain) {}
  virtual void SetAmbientGain(float gain) {}
  virtual void SoundMute() {}
  virtual void SoundUnMute() {}
  // The listener's pose (a world matrix, rows right, up, at, position), position and velocity.
  virtual void SetListener(const PMatrix& matrix, const PVec3& position, const PVec3& velocity) {}
};
inline IAudioMaster& AudioMaster() { return PInstalled<IAudioMaster>::Get(); }
inline void InstallAudioMaster(IAudioMaster* master) { PInstalled<IAudioMaster>::Install(master); }

// The camera master and its cameras.
class ICameraMaster {
 public:
  virtual ~ICameraMaster() = default;
  virtual void SetDefaults(int argument) {}
  virtual void CreateDefaultCamera() {}  // "defaultCam" on "defaultCamTrans"
  virtual void FinalCleanup() {}         // default camera and frame buffers
  virtual PCamera* GetCurrentCamera() { return nullptr; }
  virtual void SetCurrentCamera(PCamera* camera) {}
  virtual PCamera* MakeDefaultCameraCurrent() { return nullptr; }  // answers the default camera
  virtual bool ClearSuppressed() { return false; }
  virtual void CountDownRunningTimer(float dt) {}  // by its rate x dt while above 0
  virtual void LookAtTarget(PCamera* camera) {}
  virtual void OrthoNormalizeFrames(PCamera* camera) {}
  virtual void ClearWithBackground(PCamera* camera) {}
  // Hands the camera's background colour to the post effects in place of a clear.
  virtual void KeepBackgroundForPostEffects(PCamera* camera) {}
  virtual int BloomDebugMode() { return 0; }          // the render settings' bloom level, 0-2
  virtual void SetViewSize(int width, int height) {}  // the view size; makes the frame buffers
  // The debug camera's needs: the default camera ("defaultCam"), making a camera current or
  // not, its target-position switch, the camera requested while the debug camera held the
  // view (made current again and forgotten), and the pose of the default camera's object
  // ("defaultCamTrans": quaternion x, y, z, w and position).
  virtual PCamera* GetDefaultCamera() { return nullptr; }
  virtual void SetCameraIsCurrent(PCamera* camera, int current) {}
  virtual void SetCameraUseTargetPosition(PCamera* camera, int use) {}
  virtual void RestoreRequestedCamera() {}
  virtual void SetDefaultCameraPose(const float quaternion[4], const float position[3]) {}
};
inline ICameraMaster& CameraMaster() { return PInstalled<ICameraMaster>::Get(); }
inline void InstallCameraMaster(ICameraMaster* master) {
  PInstalled<ICameraMaster>::Install(master);
}

// The resource master: localised texts, languages and configuration lists.
class IResourceMaster {
 public:
  // Receives the child elements of a text element in order: their names and texts (null for
  // an element without text).
  using ChildVisitor = void (*)(void* context, const char* name, const char* text);

  virtual ~IResourceMaster() = default;
  virtual PNode* Node() { return nullptr; }  // the master node scripts are handed
  virtual void SetInitialised() {}           // node state 1
  virtual void FinalCleanup() {}             // logs the missing textures
  virtual const char* LanguageCode() { return nullptr; }
  virtual const char* DefaultLanguageCode() { return nullptr; }
  virtual bool KnowsLanguage(const char* code) { return false; }
  virtual bool IsTextKeyExisting(const char* keyPath) { return false; }
  virtual const char* GetText(const char* keyPath, int convert) { return nullptr; }
  // Visits the child elements of the element at path below "/global/" ("menu_hint").
  virtual void VisitChildTexts(const char* path, void* context, ChildVisitor visit) {}
};
inline IResourceMaster& ResourceMaster() { return PInstalled<IResourceMaster>::Get(); }
inline void InstallResourceMaster(IResourceMaster* master) {
  PInstalled<IResourceMaster>::Install(master);
}

// The text master and its fonts.
class ITextMaster {
 public:
  virtual ~ITextMaster() = default;
  virtual void BuildFontsForAllLanguages() {}
  // Reloads the font list, loads every font and gives every 3D text its font again.
  virtual void LoadFonts() {}
  // Lets every font build its glyphs from the resource master's global texts.
  virtual void PrepareFontsForTexts() {}
  virtual void SetTextVariantSuffixes(const char* first, const char* second) {}
  virtual void CleanupFonts() {}
  virtual bool IsReady() { return false; }
};
inline ITextMaster& TextMaster() { return PInstalled<ITextMaster>::Get(); }
inline void InstallTextMaster(ITextMaster* master) { PInstalled<ITextMaster>::Install(master); }

// The current level (the main group's) and what is done to it; the scene's level library
// installs it.
class ILevelMaster {
 public:
  virtual ~ILevelMaster() = default;
  virtual PLevel* CurrentLevel() { return nullptr; }  // the main group's, null when none
  virtual void RenderFrame(PLevel* level) {}  // render targets, scene, physics debug drawing
  virtual void MoveWorlds(PLevel* level, float dt) {}
  virtual void ResetCharacterAnimControls(PLevel* level) {}
  virtual bool DebugCameraActive(PLevel* level) { return false; }
  virtual void MoveDebugCamera(PLevel* level, float dt) {}
  virtual void SetDebugCameraActive(PLevel* level, bool active) {}  // the debug menu's switch
  virtual void CancelDebugCameraDrag(PLevel* level) {}  // the level's debug camera stops dragging
  // The world box of an object (a highlighted one, for the debug camera); false without one.
  virtual bool WorldBoundingBox(PNode* object, float min[3], float max[3]) { return false; }
  virtual void RelayoutScreens(PLevel* level) {}
  virtual void ResetLevelInfo(PLevel* level) {}
  virtual void LoadLayer(PLevel* level, const char* name) {}
  virtual void LoadScreenLayer(PLevel* level, const char* name) {}
};
inline ILevelMaster& LevelMaster() { return PInstalled<ILevelMaster>::Get(); }
inline void InstallLevelMaster(ILevelMaster* master) { PInstalled<ILevelMaster>::Install(master); }

// The import master: its texture and group dictionaries at engine shutdown.
class IImportMaster {
 public:
  virtual ~IImportMaster() = default;
  virtual bool TextureDictionaryLoaded() { return false; }
  virtual void FinishTextureDictionary() {}
  virtual void DropDictionaries() {}
};
inline IImportMaster& ImportMaster() { return PInstalled<IImportMaster>::Get(); }
inline void InstallImportMaster(IImportMaster* master) {
  PInstalled<IImportMaster>::Install(master);
}

// The graphics features, the render device's loaders and the texture layer.
class IGraphics {
 public:
  virtual ~IGraphics() = default;
  virtual int ParticlesMultiThreaded() { return 0; }  // the process-wide particle switch
  // Stores the switch and applies it with the current worker count.
  virtual void SetParticlesMultiThreaded(int flag) {}
  virtual void SetFullResolutionTextures(int on) {}  // full-resolution texture loading
  // With offsets on, a source model's further shapes are stored as offsets from its first.
  virtual void SetShapeOffsets(int on) {}
  virtual void DeleteTextureLayerObjects() {}  // what the engine master releases at shutdown
};
inline IGraphics& Graphics() { return PInstalled<IGraphics>::Get(); }
inline void InstallGraphics(IGraphics* graphics) { PInstalled<IGraphics>::Install(graphics); }

// Debugging and profiling.
class IDebugMaster {
 public:
  virtual ~IDebugMaster() = default;
  virtual PNode* Node() { return nullptr; }  // the master node scripts are handed
  virtual void Init() {}
  virtual void SetTimeStep(float dt) {}
  virtual void ResetFrameCounters() {}
  virtual void FinalCleanup() {}
  virtual void SetProfileFrameStart() {}
};
inline IDebugMaster& DebugMaster() { return PInstalled<IDebugMaster>::Get(); }
inline void InstallDebugMaster(IDebugMaster* master) { PInstalled<IDebugMaster>::Install(master); }

// The animation master.
class IAnimMaster {
 public:
  virtual ~IAnimMaster() = default;
  virtual void CreateDummyTrackAni() {}  // "DummyTrackAni"
};
inline IAnimMaster& AnimMaster() { return PInstalled<IAnimMaster>::Get(); }
inline void InstallAnimMaster(IAnimMaster* master) { PInstalled<IAnimMaster>::Install(master); }

// The current game state, as the settings ask it; the game-state library installs it.
class IGameState {
 public:
  virtual ~IGameState() = default;
  virtual bool PlayingCementLevel() { return false; }  // plays a level-editor level
  virtual bool InLevelEditor() { return false; }       // the level editor's state is current
};
inline IGameState& GameState() { return PInstalled<IGameState>::Get(); }
inline void InstallGameState(IGameState* state) { PInstalled<IGameState>::Install(state); }

// The game's statistics.
class IGameStats {
 public:
  virtual ~IGameStats() = default;
  virtual void IncrementStat(const char* name, int amount) {}
};
inline IGameStats& GameStats() { return PInstalled<IGameStats>::Get(); }
inline void InstallGameStats(IGameStats* stats) { PInstalled<IGameStats>::Install(stats); }

// The application: process-wide values of its record and its window.
class IShell {
 public:
  virtual ~IShell() = default;
  virtual float AspectRatio() { return 0.0f; }         // the application's (window's) aspect ratio
  virtual bool LocalOrPackageMode() { return false; }  // "-local" or "-package" given
  virtual const char* AppDataRoot() { return ""; }
  virtual bool FullScreen() { return false; }
  // The window's left and top edges; false without a window to move.
  virtual bool GetWindowPosition(int* x, int* y) { return false; }
  virtual void MoveWindow(int x, int y) {}  // keeps its size
  // Resizes the window so that its client area has that size (keeping its position and
  // adding the frame for its style) and shows it.
  virtual void SetWindowClientSize(int width, int height) {}
  virtual void SetCrashDialogUnattended() {}         // the crash dialog closes at once from now on
  virtual void PumpMessages() { ::PumpMessages(); }  // the application's window messages
  virtual int GetAppState() { return 0; }            // the application state
  virtual void SetAppState(int state) {}
  virtual void FocusWindow() {}        // keyboard focus to the application window
  virtual void ShowSplashScreens() {}  // the splash sequence, once at the game's start
};
inline IShell& Shell() { return PInstalled<IShell>::Get(); }
inline void InstallShell(IShell* shell) { PInstalled<IShell>::Install(shell); }

// How the loading screen's texts are made: a text shape on its own object.
struct SLoadingTextDesc {
  const char* objectName;
  const char* shapeName;
  float position[3];
  float scale[3];
  const char* font;
  const char* text;
  int alignment;  // 0 left, 1 centred, 2 right
  uint32_t colour;
  int flow;  // flow text in a box of flowWidth x flowHeight
  float flowWidth, flowHeight;
  float fontHeight;  // 0: the font's own
};

// The loading screen's own camera, world, light and texts (cameras, worlds and 3D text).
// Making the camera current, turning it to its target and clearing it go through
// CameraMaster().
class ILoadingScreenScene {
 public:
  virtual ~ILoadingScreenScene() = default;
  virtual PObject* CreateObject(const char* name) { return nullptr; }
  virtual PCamera* CreateCamera(const char* name) { return nullptr; }
  virtual void AttachCamera(PObject* object, PCamera* camera) {}
  virtual void SetCameraPosition(PCamera* camera, const float position[3]) {}
  virtual void SetCameraTarget(PCamera* camera, const float target[3]) {}  // and uses it
  virtual void SetViewWindow(PCamera* camera, float width, float height) {}
  virtual void GetViewWindow(PCamera* camera, float* width, float* height) {}
  virtual void BeginRender(PCamera* camera) {}
  virtual void EndRender(PCamera* camera) {}
  // A screen point (pixels, y down) at a view depth as a world point.
  virtual void ScreenToWorld(PCamera* camera, const float screen[2], float depth, float world[3]) {}
  virtual void DeleteObject(PObject* object) {}      // with what is attached to it
  virtual PWorld* CreateWorld() { return nullptr; }  // initialised
  virtual void ReleaseWorld(PWorld* world) {}
  virtual PAmbientLight* CreateAmbientLight(const char* name, float intensity) { return nullptr; }
  virtual void ReleaseLight(PAmbientLight* light) {}
  virtual void AddLight(PWorld* world, PAmbientLight* light) {}
  virtual void RemoveLight(PWorld* world, PAmbientLight* light) {}
  virtual void AddCamera(PWorld* world, PCamera* camera) {}
  virtual void RemoveCamera(PWorld* world, PCamera* camera) {}
  virtual P3DText* CreateText(const SLoadingTextDesc* desc, PObject** object) { return nullptr; }
  virtual void SetText(P3DText* text, const char* key, const char* value) {}
  virtual void SetObjectPosition(PObject* object, const float position[3]) {}
  virtual void DrawText(P3DText* text, PCamera* camera, uint32_t colour) {}
  virtual void DeleteText(PObject* object, P3DText* text) {}
};
inline ILoadingScreenScene& LoadingScreenScene() { return PInstalled<ILoadingScreenScene>::Get(); }
inline void InstallLoadingScreenScene(ILoadingScreenScene* scene) {
  PInstalled<ILoadingScreenScene>::Install(scene);
}
