#pragma once
#include <unordered_map>
#include <vector>

#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILevelRender.h"
#include "scene/level/ILayerDictionary.h"
#include "engine/PNodeHandle.h"

class PAmbientLight;
class PCamera;
class PLevelCharacters;
class PMenuHelper;
class PParticleMaster;
class PWorld;
class PLevelOctreeSceneManager;
class PSceneManagerEntry;

// The level's contents provider: the worlds, the level octree and its char-ref entries, the
// lights (level light, ambient light, default lights, light lists), the camera master's level
// node, for the level's calls through ILevelContents; it also answers the collision master's
// collision world, the level light's world and traffic's view of the current level. The
// world library's entry installs the one object (removing it resets it); Reset gives tests a
// fresh state. At most one level is live at a time, but the state is kept per level. Main
// thread only.
class PLevelContents : public PNullLevelContents {
 public:
  PLevelContents() = default;
  ~PLevelContents() override;
  PLevelContents(const PLevelContents&) = delete;
  PLevelContents& operator=(const PLevelContents&) = delete;

  // Everything the provider keeps for levels goes (tests).
  void Reset();

  // --- Octree ---
  void CreateOctree(PLevel& level) override;
  void BuildOctree(PLevel& level, const float min[3], const float max[3], int depth) override;
  void DeleteOctree(PLevel& level) override;
  PLevelOctreeSceneManager* GetOctree(PLevel& level) override;
  void AttachOctreeEntry(PLevel& level, PObject* charRef) override;
  void UnregisterCharRef(PLevel& level, PObject* charRef) override;
  // The char ref's entry, or null.
  PSceneManagerEntry* FindOctreeEntry(PLevel& level, PObject* charRef);

  // --- Characters (the level's character list, made with the level's state) ---
  bool IsCharRef(PNode* node) override;
  bool RegisterCharRef(PLevel& level, PObject* charRef) override;
  void LoadCharRefCharacters(PLevel& level, PLayer* layer) override;
  void InitCharacters(PLevel& level, IRenderQueueContainer* queues) override;
  void InitPendingCharacters(PLevel& level) override;
  void FrameMoveCharacters(PLevel& level, float dt) override;
  void InitRunCharacters(PLevel& level) override;
  void ClearAnimationChangedFlags(PLevel& level) override;
  void CleanupCharacters(PLevel& level) override;
  void RenderScreenCharRef(PLevel& level, PObject* charRef, PNode* camera) override;
  void ReloadCharacter(PGroup* character) override;
  void CullCharacters(PLevel& level, PCamera* camera) override;
  void QueueVisibleCharacters(PLevel& level, PCamera* camera) override;
  void DebugDrawCharacters(PLevel& level) override;
  // The level's character list, or null before the level asked for it.
  PLevelCharacters* FindLevelCharacters(PLevel& level);

  // --- Physics (the level physics node, its start and its frame) ---
  PNode* CreateLevelPhysics(PLevel& level) override;
  void InitPhysics(PLevel& level, PNode* physics) override;
  void FrameMovePhysics(PLevel& level, PNode* physics, float dt) override;

  // --- Worlds ---
  PNode* CreateWorld(PLevel& level, const char* name, bool collision) override;
  void LoadWorld(PLevel& level, PNode* world) override;
  bool GetWorldBoundingBox(PNode* world, float min[3], float max[3]) override;

  // --- Lights and level nodes ---
  PNode* GetLevelNode(PLevel& level, LevelNodeKind kind) override;
  void SetLightLevel(PLevel& level) override;
  void InitAmbientLight(PLevel& level) override;
  void CreateDefaultLights(PLevel& level) override;
  void CleanupLight(PLevel& level) override;
  void CleanupAmbientLight(PLevel& level) override;

  // --- Screens (PLevelContentsScreens.cpp): the screen camera and the screen pass ---
  static constexpr const char* kScreenCamera = "cameraScreen";
  // The level's own queues hold the screen layers' shapes too.
  IRenderQueueContainer* GetScreenRenderQueues(PLevel& level) override;
  // Initialises every screen layer; the screen camera: the shape of the first object
  // "cameraScreen" in the screen layers, in load order; its view window takes the screen's
  // aspect.
  void SetupScreens(PLevel& level) override;
  // With a screen camera and "Render2D" on: the visible char refs of the screen layers and
  // the visible 3D texts drawn through the screen camera over the frame.
  void RenderScreens(PLevel& level) override;
  bool GetDrawTransform(PNode* camera, PMatrix& viewProjection, PVec2& viewSize) override;
  // The screen camera, or null when the screen layers hold none.
  PCamera* GetScreenCamera(PLevel& level);
  // The screen world "screenWorld", made and initialised on first call.
  PWorld* GetScreenWorld(PLevel& level);
  // The screen camera and the ambient light leave the screen world, which is deleted.
  void CleanupScreens(PLevel& level) override;

  // --- Menus (the level's menu helper, made with the level's state) ---
  void InitMenuHelper(PLevel& level) override;
  void FrameMoveMenuHelper(PLevel& level, float dt) override;
  void CleanupMenuHelper(PLevel& level) override;
  void OnLayerVisibilityChanged(PObject* object) override;
  // --- Particles (PLevelContentsParticles.cpp): the level's particle master ---
  void InitParticles(PLevel& level) override;
  void FrameMoveParticles(PLevel& level, float dt) override;
  void WaitForParticleWorkers() override;
  // The level's master, made on first use.
  PParticleMaster* GetParticleMaster(PLevel& level);

  // The level's ambient light "ambientLevelLight" once initialised, else null.
  PAmbientLight* GetAmbientLight(PLevel& level);

  // Entities (PLevelContentsEntities.cpp): the level's entity list, its definitions, the
  // entity's behaviours, layer entities and a scene file's entity companion.
  PDNode* CreateLevelEntities(PLevel& level) override;
  void LoadEntityDefinitions(PLevel& level, PDNode* entities) override;
  bool IsEntity(PNode* node) override;
  void GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) override;
  void ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) override;
  void LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) override;

 private:
  struct LevelState {
    PLevel* level = nullptr;
    PLevelOctreeSceneManager* octree = nullptr;
    // The char refs' entries in the order made (null where one went), and each entry's
    // position by its char ref.
    std::vector<PSceneManagerEntry*> entries;
    std::unordered_map<const PObject*, std::size_t> entryAt;
    PAmbientLight* ambient = nullptr;
    PLevelCharacters* characters = nullptr;
    PMenuHelper* menuHelper = nullptr;
    PParticleMaster* particles = nullptr;
    PNodeHandle<PCamera> screenCamera;
    PWorld* screenWorld = nullptr;
    PAmbientLight* screenAmbient = nullptr;
  };
  static void CompactEntries(LevelState& state);
  // Cleans up and deletes the light; null afterwards.
  static void DeleteAmbientLight(PAmbientLight*& light);
  LevelState* Find(PLevel* level);
  LevelState& Get(PLevel& level);
  void Drop(LevelState& state);

  std::vector<LevelState> m_levels;
};

// The program's one contents provider.
PLevelContents& GetLevelContents();
// What the provider answers beside the level's contents: the collision world source, the light
// worlds, the traffic's level view, the proximity sensors' level view and the menus' layer
// render.
class ICollisionWorldSource;
class ILightWorlds;
class ITrafficLevel;
class IProximityLevel;
class IMenuLayerRender;
ICollisionWorldSource& CollisionWorldSourceProvider();
ILightWorlds& LightWorldsProvider();
ITrafficLevel& TrafficLevelProvider();
IProximityLevel& ProximityLevelProvider();
IMenuLayerRender& MenuLayerRenderProvider();
