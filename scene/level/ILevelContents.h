#pragma once
#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PMatrix.h"
#include "core/PVector.h"

class IRenderQueueContainer;
class PCamera;
class PDNode;
class PGroup;
class PLayer;
class PLevel;
class PLevelOctreeSceneManager;
class PNode;
class PObject;
class TiXmlElement;

class PNullLevelContents;

// What the level asks of the per-level managers of subsystems built above or beside it:
// the octree, the worlds, the physics, the characters and shared characters, the particles,
// the lights, the menu helper, the screens' camera and world and the entities (shared
// characters have their own interface below). Each subsystem installs its part when it starts (InstallLevelContents(&impl);
// nullptr restores the default); the default makes nothing, answers "none" and does nothing,
// so a level without them loads, runs and unloads as an empty level. Every call names the
// level it is for. Main thread only.
class ILevelContents {
 public:
  using Null = PNullLevelContents;  // the default while no provider is installed
  virtual ~ILevelContents() = default;

  // Construction. Nodes handed back are owned by the level (deleted with it), but for the
  // entity list, which becomes a child of the main-group layer.
  virtual void CreateOctree(PLevel& level) = 0;
  virtual PNode* CreateLevelPhysics(PLevel& level) = 0;
  virtual PDNode* CreateLevelEntities(PLevel& level) = 0;
  virtual void LoadEntityDefinitions(PLevel& level, PDNode* entities) = 0;
  // The nodes of the managers that join the level nodes at the end of the construction, in
  // the level's order (null: none).
  // The particles are no level node; their getter asks for them.
  enum LevelNodeKind { kCameraMaster, kCharacters, kScreens, kLight, kMenuHelper, kParticles };
  virtual PNode* GetLevelNode(PLevel& level, LevelNodeKind kind) = 0;
  // The level's destructor: the octree goes.
  virtual void DeleteOctree(PLevel& level) = 0;
  // The level's octree, or null.
  virtual PLevelOctreeSceneManager* GetOctree(PLevel& level) = 0;

  // Worlds: a new world node (initialised) named so; collision worlds are flagged as such
  // with render mode 2. Load reads the world's file (a missing file leaves it empty).
  virtual PNode* CreateWorld(PLevel& level, const char* name, bool collision) = 0;
  virtual void LoadWorld(PLevel& level, PNode* world) = 0;
  // The world's box; false without one.
  virtual bool GetWorldBoundingBox(PNode* world, float min[3], float max[3]) = 0;

  // Post-load initialisation steps, in the order the level calls them.
  virtual void InitParticles(PLevel& level) = 0;
  virtual void BuildOctree(PLevel& level, const float min[3], const float max[3], int depth) = 0;
  virtual void InitCharacters(PLevel& level, IRenderQueueContainer* queues) = 0;
  virtual void InitMenuHelper(PLevel& level) = 0;
  virtual void SetLightLevel(PLevel& level) = 0;
  virtual void SetupScreens(PLevel& level) = 0;
  virtual void InitPhysics(PLevel& level, PNode* physics) = 0;
  // Names the ambient light "ambientLevelLight", initialises it for no object, intensity 1.
  virtual void InitAmbientLight(PLevel& level) = 0;
  virtual void InitPendingCharacters(PLevel& level) = 0;
  virtual void CreateDefaultLights(PLevel& level) = 0;

  // Per frame.
  virtual void FrameMovePhysics(PLevel& level, PNode* physics, float dt) = 0;
  virtual void FrameMoveMenuHelper(PLevel& level, float dt) = 0;
  virtual void FrameMoveScreens(PLevel& level, float dt) = 0;
  virtual void FrameMoveCharacters(PLevel& level, float dt) = 0;
  virtual void FrameMoveParticles(PLevel& level, float dt) = 0;
  virtual void InitRunCharacters(PLevel& level) = 0;
  // Before the level moves: every animation control of every character clears its changed flag.
  virtual void ClearAnimationChangedFlags(PLevel& level) = 0;

  // Clean-up steps, in the order the level calls them.
  virtual void ClearFlaggedMaterials() = 0;
  virtual void ClearDebugCameraToggle() = 0;
  virtual void WaitForParticleWorkers() = 0;
  virtual void CleanupMenuHelper(PLevel& level) = 0;
  virtual void CleanupScreens(PLevel& level) = 0;
  virtual void ClearXmlNodeHandle(PLevel& level) = 0;
  virtual void CleanupCharacters(PLevel& level) = 0;
  virtual void CleanupLight(PLevel& level) = 0;
  virtual void CleanupAmbientLight(PLevel& level) = 0;

  // Character references and entities in layers. A layer asks IsCharRef only of its
  // objects and IsEntity only of its behaviours.
  virtual bool IsCharRef(PNode* node) = 0;
  // False when the char ref is gone afterwards (a failed load deleted it): the caller must
  // not touch it again.
  virtual bool RegisterCharRef(PLevel& level, PObject* charRef) = 0;
  virtual void UnregisterCharRef(PLevel& level, PObject* charRef) = 0;
  // The char ref's octree entry: created, bound, taken out while hidden, re-sorted when the
  // character is there.
  virtual void AttachOctreeEntry(PLevel& level, PObject* charRef) = 0;
  // Loads the character of every char ref of the layer.
  virtual void LoadCharRefCharacters(PLevel& level, PLayer* layer) = 0;
  virtual bool IsEntity(PNode* node) = 0;
  // The entity's behaviour nodes, appended.
  virtual void GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) = 0;
  // A layer's "layerEntities" element read into the layer.
  virtual void ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) = 0;
  // A scene file's entity companion (an XML file) read for the group.
  virtual void LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) = 0;
  // A layer's visibility changed: a char ref refreshes its visibility, a light its lists.
  virtual void OnLayerVisibilityChanged(PObject* object) = 0;
  // A visible char ref of a screen layer: when its character is loaded it is flagged in the
  // scene, activated once, its billboards turned to the camera and its shapes queued.
  virtual void RenderScreenCharRef(PLevel& level, PObject* charRef, PNode* camera) = 0;
  // Queues the character for reloading.
  virtual void ReloadCharacter(PGroup* character) = 0;

  // The screens' render-queue container (never null).
  virtual IRenderQueueContainer* GetScreenRenderQueues(PLevel& level) = 0;

  // Render passes: the char refs visible through the camera (from the octree), their shapes
  // put into the level's render queues, the characters' debug drawing and the screen layers.
  virtual void CullCharacters(PLevel& level, PCamera* camera) = 0;
  virtual void QueueVisibleCharacters(PLevel& level, PCamera* camera) = 0;
  virtual void DebugDrawCharacters(PLevel& level) = 0;
  virtual void RenderScreens(PLevel& level) = 0;
  // The transform the camera draws with: its view-projection (row vectors, as drawn last) and
  // the size of its view in pixels; false when the node is no camera or has no view.
  virtual bool GetDrawTransform(PNode* camera, PMatrix& viewProjection, PVec2& viewSize) = 0;
};
inline ILevelContents& LevelContents() { return PInstalled<ILevelContents>::Get(); }
inline void InstallLevelContents(ILevelContents* contents) {
  PInstalled<ILevelContents>::Install(contents);
}

// The default ILevelContents, in place while no provider is installed.
class PNullLevelContents : public ILevelContents {
 public:
  void CreateOctree(PLevel& level) override {}
  PNode* CreateLevelPhysics(PLevel& level) override { return nullptr; }
  PDNode* CreateLevelEntities(PLevel& level) override { return nullptr; }
  void LoadEntityDefinitions(PLevel& level, PDNode* entities) override {}
  PNode* GetLevelNode(PLevel& level, LevelNodeKind kind) override { return nullptr; }
  void DeleteOctree(PLevel& level) override {}
  PLevelOctreeSceneManager* GetOctree(PLevel& level) override { return nullptr; }
  PNode* CreateWorld(PLevel& level, const char* name, bool collision) override { return nullptr; }
  void LoadWorld(PLevel& level, PNode* world) override {}
  bool GetWorldBoundingBox(PNode* world, float min[3], float max[3]) override { return false; }
  void InitParticles(PLevel& level) override {}
  void BuildOctree(PLevel& level, const float min[3], const float max[3], int depth) override {}
  void InitCharacters(PLevel& level, IRenderQueueContainer* queues) override {}
  void InitMenuHelper(PLevel& level) override {}
  void SetLightLevel(PLevel& level) override {}
  void SetupScreens(PLevel& level) override {}
  void InitPhysics(PLevel& level, PNode* physics) override {}
  void InitAmbientLight(PLevel& level) override {}
  void InitPendingCharacters(PLevel& level) override {}
  void CreateDefaultLights(PLevel& level) override {}
  void FrameMovePhysics(PLevel& level, PNode* physics, float dt) override {}
  void FrameMoveMenuHelper(PLevel& level, float dt) override {}
  void FrameMoveScreens(PLevel& level, float dt) override {}
  void FrameMoveCharacters(PLevel& level, float dt) override {}
  void FrameMoveParticles(PLevel& level, float dt) override {}
  void InitRunCharacters(PLevel& level) override {}
  void ClearAnimationChangedFlags(PLevel& level) override {}
  void ClearFlaggedMaterials() override {}
  void ClearDebugCameraToggle() override {}
  void WaitForParticleWorkers() override {}
  void CleanupMenuHelper(PLevel& level) override {}
  void CleanupScreens(PLevel& level) override {}
  void ClearXmlNodeHandle(PLevel& level) override {}
  void CleanupCharacters(PLevel& level) override {}
  void CleanupLight(PLevel& level) override {}
  void CleanupAmbientLight(PLevel& level) override {}
  bool IsCharRef(PNode* node) override { return false; }
  bool RegisterCharRef(PLevel& level, PObject* charRef) override { return true; }
  void UnregisterCharRef(PLevel& level, PObject* charRef) override {}
  void AttachOctreeEntry(PLevel& level, PObject* charRef) override {}
  void LoadCharRefCharacters(PLevel& level, PLayer* layer) override {}
  bool IsEntity(PNode* node) override { return false; }
  void GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) override {}
  void ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) override {}
  void LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) override {}
  void OnLayerVisibilityChanged(PObject* object) override {}
  void RenderScreenCharRef(PLevel& level, PObject* charRef, PNode* camera) override {}
  void ReloadCharacter(PGroup* character) override {}
  IRenderQueueContainer* GetScreenRenderQueues(PLevel& level) override;
  void CullCharacters(PLevel& level, PCamera* camera) override {}
  void QueueVisibleCharacters(PLevel& level, PCamera* camera) override {}
  void DebugDrawCharacters(PLevel& level) override {}
  void RenderScreens(PLevel& level) override {}
  bool GetDrawTransform(PNode* camera, PMatrix& viewProjection, PVec2& viewSize) override {
    return false;
  }
};
