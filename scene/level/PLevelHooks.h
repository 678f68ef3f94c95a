#pragma once
#include "core/PBaseArray.h"
#include "core/PInstalled.h"

class IRenderQueueContainer;
class PCamera;
class PDNode;
class PGroup;
class PLayer;
class PLevel;
class PLevelOctreeSceneManager;
class PNode;
class PObject;
class PSharedCharacter;
class PTextureDictionary;
class TiXmlElement;

// What the level asks of the per-level managers of subsystems built above or beside it:
// the octree, the worlds, the physics, the characters and shared characters, the particles,
// the lights, the menu helper, the screens' camera and world and the entities (shared
// characters have their own interface below). Each subsystem installs its part when it starts (InstallLevelContents(&impl);
// nullptr restores the default); the default makes nothing, answers "none" and does nothing,
// so a level without them loads, runs and unloads as an empty level. Every call names the
// level it is for. Main thread only.
class ILevelContents {
 public:
  virtual ~ILevelContents() = default;

  // Construction. Nodes handed back are owned by the level (deleted with it), but for the
  // entity list, which becomes a child of the main-group layer.
  virtual void CreateOctree(PLevel& level) {}
  virtual PNode* CreateLevelPhysics(PLevel& level) { return nullptr; }
  virtual PDNode* CreateLevelEntities(PLevel& level) { return nullptr; }
  virtual void LoadEntityDefinitions(PLevel& level, PDNode* entities) {}
  // The nodes of the managers that join the level nodes at the end of the construction, in
  // the level's order (null: none).
  // The particles are no level node; their getter asks for them.
  enum LevelNodeKind { kCameraMaster, kCharacters, kScreens, kLight, kMenuHelper, kParticles };
  virtual PNode* GetLevelNode(PLevel& level, LevelNodeKind kind) { return nullptr; }
  // The level's destructor: the octree goes.
  virtual void DeleteOctree(PLevel& level) {}
  // The level's octree, or null.
  virtual PLevelOctreeSceneManager* GetOctree(PLevel& level) { return nullptr; }

  // Worlds: a new world node (initialised) named so; collision worlds are flagged as such
  // with render mode 2. Load reads the world's file (a missing file leaves it empty).
  virtual PNode* CreateWorld(PLevel& level, const char* name, bool collision) { return nullptr; }
  virtual void LoadWorld(PLevel& level, PNode* world) {}
  // The world's box; false without one.
  virtual bool GetWorldBoundingBox(PNode* world, float min[3], float max[3]) { return false; }

  // Post-load initialisation steps, in the order the level calls them.
  virtual void InitParticles(PLevel& level) {}
  virtual void BuildOctree(PLevel& level, const float min[3], const float max[3], int depth) {}
  virtual void InitCharacters(PLevel& level, IRenderQueueContainer* queues) {}
  virtual void InitMenuHelper(PLevel& level) {}
  virtual void SetLightLevel(PLevel& level) {}
  virtual void SetupScreens(PLevel& level) {}
  virtual void InitPhysics(PLevel& level, PNode* physics) {}
  // Names the ambient light "ambientLevelLight", initialises it for no object, intensity 1.
  virtual void InitAmbientLight(PLevel& level) {}
  virtual void InitPendingCharacters(PLevel& level) {}
  virtual void CreateDefaultLights(PLevel& level) {}

  // Per frame.
  virtual void FrameMovePhysics(PLevel& level, PNode* physics, float dt) {}
  virtual void FrameMoveMenuHelper(PLevel& level, float dt) {}
  virtual void FrameMoveScreens(PLevel& level, float dt) {}
  virtual void FrameMoveCharacters(PLevel& level, float dt) {}
  virtual void FrameMoveParticles(PLevel& level, float dt) {}
  virtual void InitRunCharacters(PLevel& level) {}

  // Clean-up steps, in the order the level calls them.
  virtual void ClearFlaggedMaterials() {}
  virtual void ClearDebugCameraToggle() {}
  virtual void WaitForParticleWorkers() {}
  virtual void CleanupMenuHelper(PLevel& level) {}
  virtual void CleanupScreens(PLevel& level) {}
  virtual void ClearXmlNodeHandle(PLevel& level) {}
  virtual void CleanupCharacters(PLevel& level) {}
  virtual void CleanupLight(PLevel& level) {}
  virtual void CleanupAmbientLight(PLevel& level) {}

  // Character references and entities in layers.
  virtual bool IsCharRef(PNode* node) { return false; }
  // False when the char ref is gone afterwards (a failed load deleted it): the caller must
  // not touch it again.
  virtual bool RegisterCharRef(PLevel& level, PObject* charRef) { return true; }
  virtual void UnregisterCharRef(PLevel& level, PObject* charRef) {}
  // The char ref's octree entry: created, bound, taken out while hidden, re-sorted when the
  // character is there.
  virtual void AttachOctreeEntry(PLevel& level, PObject* charRef) {}
  // Loads the character of every char ref of the layer.
  virtual void LoadCharRefCharacters(PLevel& level, PLayer* layer) {}
  virtual bool IsEntity(PNode* node) { return false; }
  // The entity's behaviour nodes, appended.
  virtual void GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) {}
  // A layer's "layerEntities" element read into the layer.
  virtual void ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) {}
  // A scene file's entity companion (an XML file) read for the group.
  virtual void LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) {}
  // A layer's visibility changed: a char ref refreshes its visibility, a light its lists.
  virtual void OnLayerVisibilityChanged(PObject* object) {}
  // A visible char ref of a screen layer: when its character is loaded it is flagged in the
  // scene, activated once, its billboards turned to the camera and its shapes queued.
  virtual void RenderScreenCharRef(PLevel& level, PObject* charRef, PNode* camera) {}
  // Queues the character for reloading.
  virtual void ReloadCharacter(PGroup* character) {}

  // The screens' render-queue container (never null).
  virtual IRenderQueueContainer* GetScreenRenderQueues(PLevel& level);

  // Render passes: the char refs visible through the camera (from the octree), their shapes
  // put into the level's render queues, the characters' debug drawing and the screen layers.
  virtual void CullCharacters(PLevel& level, PCamera* camera) {}
  virtual void QueueVisibleCharacters(PLevel& level, PCamera* camera) {}
  virtual void DebugDrawCharacters(PLevel& level) {}
  virtual void RenderScreens(PLevel& level) {}
};
inline ILevelContents& LevelContents() { return PInstalled<ILevelContents>::Get(); }
inline void InstallLevelContents(ILevelContents* contents) {
  PInstalled<ILevelContents>::Install(contents);
}

// The level's shared characters (one pool per behaviour full name), as the character library
// that builds them installs them (InstallSharedCharacters(&impl); nullptr restores the
// default). The default makes none, so behaviours that declare pools get nothing. Main thread
// only.
class ISharedCharacters {
 public:
  virtual ~ISharedCharacters() = default;
  // The behaviour makes the pool; SetLevel attaches and initialises it; the level deletes it
  // through DeleteSharedCharacter.
  virtual PSharedCharacter* CreateSharedCharacter(PDNode* behaviour) { return nullptr; }
  virtual const char* GetSharedCharacterName(PSharedCharacter* character) { return ""; }
  virtual void SetSharedCharacterLevel(PSharedCharacter* character, PLevel& level) {}
  virtual void AddSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) {}
  virtual void RemoveSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) {}
  virtual int GetSharedCharacterBehaviourCount(PSharedCharacter* character) { return 0; }
  virtual void CleanupSharedCharacter(PSharedCharacter* character) {}
  virtual void DeleteSharedCharacter(PSharedCharacter* character) {}
};
inline ISharedCharacters& SharedCharacters() { return PInstalled<ISharedCharacters>::Get(); }
inline void InstallSharedCharacters(ISharedCharacters* shared) {
  PInstalled<ISharedCharacters>::Install(shared);
}

// The level's layer dictionary: layers stored whole, handed out by name.
class ILayerDictionary {
 public:
  virtual ~ILayerDictionary() = default;
  virtual void Load(const char* file) {}
  // Prepares the dictionary for saving under that file name.
  virtual void PrepareSave(const char* file) {}
  // The layer stored under that name, or null; the caller owns what it is handed.
  virtual PLayer* TakeLayer(const char* name) { return nullptr; }
  // The finishing pass at unload.
  virtual void Finish() {}
};

// Makes layer dictionaries and reads scene files: the import side of the level.
class ILevelImport {
 public:
  virtual ~ILevelImport() = default;
  // A new, empty dictionary (the default keeps nothing).
  virtual ILayerDictionary* CreateLayerDictionary() { return new ILayerDictionary; }
  // The scene file at path (no extension) read into the group; false when not read.
  virtual bool LoadSceneFile(const char* path, PGroup* group) { return false; }
  // The texture dictionary at path loaded and made current; the current one is handed back
  // (not owned).
  virtual PTextureDictionary* LoadTextureDictionary(const char* path) { return nullptr; }
  // The character dictionary of the level whose data path is folder.
  virtual void LoadCharDictionary(const char* folder) {}
  virtual void FinishCharDictionary() {}
  virtual void SaveTextureDictionaryIfEnabled() {}
  // The level's texture dictionary dropped, the previous one current again.
  virtual void ReleaseLevelTextureDictionary() {}
  virtual void DeleteAnimationLists() {}
};
inline ILevelImport& LevelImport() { return PInstalled<ILevelImport>::Get(); }
inline void InstallLevelImport(ILevelImport* import) { PInstalled<ILevelImport>::Install(import); }

// The level's sounds, as the audio master offers them; dataPath is the level's own folder.
class ILevelSounds {
 public:
  virtual ~ILevelSounds() = default;
  // Waves and sound definitions of the level; the streams pause.
  virtual void LoadLevelSounds(const char* dataPath) {}
  virtual void SetPauseStreams(int pause) {}
  // The level's set-up is done: the streams resume and play.
  virtual void LevelStarted() {}
  virtual void UnloadLevelSounds() {}
  virtual void RestartLevelSounds() {}
  virtual void SaveSoundDictionaries(const char* dataPath) {}
};
inline ILevelSounds& LevelSounds() { return PInstalled<ILevelSounds>::Get(); }
inline void InstallLevelSounds(ILevelSounds* sounds) { PInstalled<ILevelSounds>::Install(sounds); }

// Progress of long loads: the loading text and the loading screen's spinner. The default
// hands both to the engine's loading screen (which shows no text and redraws at most every
// fifth of a second while it covers the screen).
class ILoadProgress {
 public:
  virtual ~ILoadProgress() = default;
  virtual void SetLoadingText(const char* text);
  virtual void UpdateLoadingScreen();
};
inline ILoadProgress& LoadProgress() { return PInstalled<ILoadProgress>::Get(); }
inline void InstallLoadProgress(ILoadProgress* progress) {
  PInstalled<ILoadProgress>::Install(progress);
}

// The game state's level hooks.
class ILevelGameHooks {
 public:
  virtual ~ILevelGameHooks() = default;
  // Loads the layers and screen layers the game adds to every level and sets the level's
  // include path.
  virtual void LoadLevelLayers(PLevel& level) {}
  // After the level is deleted.
  virtual void LevelUnloaded() {}
};
inline ILevelGameHooks& LevelGameHooks() { return PInstalled<ILevelGameHooks>::Get(); }
inline void InstallLevelGameHooks(ILevelGameHooks* hooks) {
  PInstalled<ILevelGameHooks>::Install(hooks);
}

// The classes the level editor places: what the records of a level that players made or
// downloaded may create. The editor installs its list; the default admits the scene's layers,
// objects, shapes, meshes, materials and textures.
class IPlacedClasses {
 public:
  virtual ~IPlacedClasses() = default;
  virtual bool MayCreate(const char* className);
};
inline IPlacedClasses& PlacedClasses() { return PInstalled<IPlacedClasses>::Get(); }
inline void InstallPlacedClasses(IPlacedClasses* classes) {
  PInstalled<IPlacedClasses>::Install(classes);
}

// The level's render passes, which reach the cameras, the render targets, the worlds and the
// post shaders above the level. The render library installs its side; the default draws
// nothing.
class ILevelRender {
 public:
  virtual ~ILevelRender() = default;
  virtual void RenderFrame(PLevel& level) {}
  virtual void RenderTargets(PLevel& level) {}
  virtual void RenderScene(PLevel& level, PCamera* camera) {}
  virtual void RenderDebugOverlay(PLevel& level, PCamera* camera) {}
};
inline ILevelRender& LevelRender() { return PInstalled<ILevelRender>::Get(); }
inline void InstallLevelRender(ILevelRender* render) { PInstalled<ILevelRender>::Install(render); }
