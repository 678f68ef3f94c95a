#pragma once
#include <cstdint>

class P3DText;
class PAmbientLight;
class PCamera;
class PLevel;
class PNode;
class PObject;
class PWorld;

// Services of subsystems built beside the engine core (audio, cameras and resources, text and
// fonts, the level and its import master, debugging, animation, the game). The engine master,
// its module, the settings node, the loading screen and the game state reach them only
// through these tables; each subsystem fills its entries when it starts. An empty entry is
// skipped: an action does nothing, a query answers "none" (0, null or an empty text).

// Runs an action entry when it is filled.
template <class... P, class... A>
inline void CallHook(void (*entry)(P...), A... args) {
  if (entry != nullptr) {
    entry(args...);
  }
}

// The audio master.
struct SAudioMasterHooks {
  void (*setFrozen)(int frozen) = nullptr;
  void (*requestVoiceUpdate)() = nullptr;
  void (*update)() = nullptr;
  void (*frameMove)(float dt) = nullptr;  // sound nodes and the music gain ramp
  void (*createStreams)() = nullptr;      // music and ambience streams
  void (*shutdown)() = nullptr;
  void (*setSoundGain)(float gain) = nullptr;
  void (*setMusicGain)(float gain) = nullptr;
  void (*setAmbientGain)(float gain) = nullptr;
  void (*soundMute)() = nullptr;
  void (*soundUnMute)() = nullptr;
};
extern SAudioMasterHooks g_AudioMasterHooks;

// The camera master and its cameras.
struct SCameraMasterHooks {
  void (*setDefaults)(int argument) = nullptr;
  void (*createDefaultCamera)() = nullptr;  // "defaultCam" on "defaultCamTrans"
  void (*finalCleanup)() = nullptr;         // default camera and frame buffers
  PCamera* (*getCurrentCamera)() = nullptr;
  void (*setCurrentCamera)(PCamera* camera) = nullptr;
  PCamera* (*makeDefaultCameraCurrent)() = nullptr;  // answers the default camera
  bool (*clearSuppressed)() = nullptr;
  void (*countDownRunningTimer)(float dt) = nullptr;  // by its rate x dt while above 0
  void (*lookAtTarget)(PCamera* camera) = nullptr;
  void (*orthoNormalizeFrames)(PCamera* camera) = nullptr;
  void (*clearWithBackground)(PCamera* camera) = nullptr;
  // Hands the camera's background colour to the post effects in place of a clear.
  void (*keepBackgroundForPostEffects)(PCamera* camera) = nullptr;
  int (*bloomDebugMode)() = nullptr;                     // the render settings' bloom level, 0-2
  void (*setViewSize)(int width, int height) = nullptr;  // the view size; makes the frame buffers
};
extern SCameraMasterHooks g_CameraMasterHooks;

// The resource master: localised texts, languages and configuration lists.
struct SResourceMasterHooks {
  void (*setInitialised)() = nullptr;  // node state 1
  void (*finalCleanup)() = nullptr;    // logs the missing textures
  const char* (*languageCode)() = nullptr;
  const char* (*defaultLanguageCode)() = nullptr;
  bool (*knowsLanguage)(const char* code) = nullptr;
  bool (*isTextKeyExisting)(const char* keyPath) = nullptr;
  const char* (*getText)(const char* keyPath, int convert) = nullptr;
  // Visits the child elements of the element at path below "/global/" ("menu_hint") in order
  // with their names and texts (null for an element without text).
  void (*visitChildTexts)(const char* path, void* context,
                          void (*visit)(void* context, const char* name,
                                        const char* text)) = nullptr;
};
extern SResourceMasterHooks g_ResourceMasterHooks;

// The text master and its fonts.
struct STextMasterHooks {
  void (*buildFontsForAllLanguages)() = nullptr;
  void (*setTextVariantSuffixes)(const char* first, const char* second) = nullptr;
  void (*cleanupFonts)() = nullptr;
  bool (*isReady)() = nullptr;
};
extern STextMasterHooks g_TextMasterHooks;

// The current level (the main group's) and its import master.
struct SLevelHooks {
  void (*renderFrame)(PLevel* level) = nullptr;  // render targets, scene, physics debug drawing
  void (*moveWorlds)(PLevel* level, float dt) = nullptr;
  void (*resetCharacterAnimControls)(PLevel* level) = nullptr;
  bool (*debugCameraActive)(PLevel* level) = nullptr;
  void (*moveDebugCamera)(PLevel* level, float dt) = nullptr;
  void (*relayoutScreens)(PLevel* level) = nullptr;
  void (*resetLevelInfo)(PLevel* level) = nullptr;
  void (*loadLayer)(PLevel* level, const char* name) = nullptr;
  void (*loadScreenLayer)(PLevel* level, const char* name) = nullptr;
  PLevel* (*currentLevel)() = nullptr;  // the main group's current level, null when none
  // Import master: texture and group dictionaries at engine shutdown.
  bool (*textureDictionaryLoaded)() = nullptr;
  void (*finishTextureDictionary)() = nullptr;
  void (*dropDictionaries)() = nullptr;
  void (*cancelDebugCameraDrag)(PLevel* level) =
      nullptr;  // the level's debug camera stops dragging
};
extern SLevelHooks g_LevelHooks;

// The graphics features and the render device's loaders.
struct SGraphicsHooks {
  int (*particlesMultiThreaded)() = nullptr;  // the process-wide particle multithreading switch
  // Stores the switch and applies it with the current worker count.
  void (*setParticlesMultiThreaded)(int flag) = nullptr;
  void (*setFullResolutionTextures)(int on) = nullptr;  // full-resolution texture loading
  // With offsets on, a source model's further shapes are stored as offsets from its first.
  void (*setShapeOffsets)(int on) = nullptr;
};
extern SGraphicsHooks g_GraphicsHooks;

// Debugging and profiling.
struct SDebugMasterHooks {
  void (*init)() = nullptr;
  void (*setTimeStep)(float dt) = nullptr;
  void (*resetFrameCounters)() = nullptr;
  void (*finalCleanup)() = nullptr;
  void (*setProfileFrameStart)() = nullptr;
};
extern SDebugMasterHooks g_DebugMasterHooks;

// Animation, the game and what the engine master releases of the texture layer.
struct SGameHooks {
  void (*createDummyTrackAni)() = nullptr;  // "DummyTrackAni"
  void (*incrementStat)(const char* name, int amount) = nullptr;
  void (*deleteTextureLayerObjects)() = nullptr;
  bool (*playingCementLevel)() = nullptr;  // the current game state plays a level-editor level
};
extern SGameHooks g_GameHooks;

// The application: process-wide values of its record and its window.
struct SShellHooks {
  uint32_t (*debugSwitchWord)() = nullptr;  // "-dipsw"
  float (*aspectRatio)() = nullptr;         // the application's (window's) aspect ratio
  bool (*localOrPackageMode)() = nullptr;   // "-local" or "-package" given
  const char* (*appDataRoot)() = nullptr;
  bool (*fullScreen)() = nullptr;
  bool (*getWindowPosition)(int* x, int* y) = nullptr;  // the window's left and top edges
  void (*moveWindow)(int x, int y) = nullptr;           // keeps its size
  // Resizes the window so that its client area has that size (keeping its position and
  // adding the frame for its style) and shows it.
  void (*setWindowClientSize)(int width, int height) = nullptr;
  void (*setCrashDialogUnattended)() = nullptr;  // the crash dialog closes at once from now on
  void (*pumpMessages)() = nullptr;              // the application's window messages
  int (*getAppState)() = nullptr;                // the application state
  void (*setAppState)(int state) = nullptr;
  void (*focusWindow)() = nullptr;        // keyboard focus to the application window
  void (*showSplashScreens)() = nullptr;  // the splash sequence, once at the game's start
};
extern SShellHooks g_ShellHooks;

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
// g_CameraMasterHooks.
struct SLoadingScreenHooks {
  PObject* (*createObject)(const char* name) = nullptr;
  PCamera* (*createCamera)(const char* name) = nullptr;
  void (*attachCamera)(PObject* object, PCamera* camera) = nullptr;
  void (*setCameraPosition)(PCamera* camera, const float position[3]) = nullptr;
  void (*setCameraTarget)(PCamera* camera, const float target[3]) = nullptr;  // and uses it
  void (*setViewWindow)(PCamera* camera, float width, float height) = nullptr;
  void (*getViewWindow)(PCamera* camera, float* width, float* height) = nullptr;
  void (*beginRender)(PCamera* camera) = nullptr;
  void (*endRender)(PCamera* camera) = nullptr;
  // A screen point (pixels, y down) at a view depth as a world point.
  void (*screenToWorld)(PCamera* camera, const float screen[2], float depth,
                        float world[3]) = nullptr;
  void (*deleteObject)(PObject* object) = nullptr;  // with what is attached to it
  PWorld* (*createWorld)() = nullptr;               // initialised
  void (*releaseWorld)(PWorld* world) = nullptr;
  PAmbientLight* (*createAmbientLight)(const char* name, float intensity) = nullptr;
  void (*releaseLight)(PAmbientLight* light) = nullptr;
  void (*addLight)(PWorld* world, PAmbientLight* light) = nullptr;
  void (*removeLight)(PWorld* world, PAmbientLight* light) = nullptr;
  void (*addCamera)(PWorld* world, PCamera* camera) = nullptr;
  void (*removeCamera)(PWorld* world, PCamera* camera) = nullptr;
  P3DText* (*createText)(const SLoadingTextDesc* desc, PObject** object) = nullptr;
  void (*setText)(P3DText* text, const char* key, const char* value) = nullptr;
  void (*setObjectPosition)(PObject* object, const float position[3]) = nullptr;
  void (*drawText)(P3DText* text, PCamera* camera, uint32_t colour) = nullptr;
  void (*deleteText)(PObject* object, P3DText* text) = nullptr;
};
extern SLoadingScreenHooks g_LoadingScreenHooks;
