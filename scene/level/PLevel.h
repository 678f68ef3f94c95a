#pragma once
#include <cstdint>

#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStdArray.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "scene/nodes/PNodeKeyedList.h"
#include "scene/curves/PLevelCurves.h"

class ILayerDictionary;
class IRenderQueueContainer;
class PDNode;
class PCamera;
class PDebugCamera;
class PGameStateBase;
class PGroup;
class PLayer;
class PLayerRef;
class PLevelInfo;
class PLevelOctreeSceneManager;
class PLevelScreens;
class PLevelTraffic;
class PLevelReplay;
class PEventReplayRecorder;
class IReplayLevel;
class PObject;
class PPythonModule;
class PRenderSettings;
class PSharedCharacter;
class PTextureDictionary;
class PXMLDocument;
struct tagXF;

// One line the debug overlay draws: from, to, colour bytes red, green, blue, alpha.
struct PDebugLine {
  float from[3];
  float to[3];
  std::uint8_t colour[4];
};

// The root object of one loaded level: its layers (through layer references), screen layers
// (through the level screens), two worlds, the main-group layer with the debug camera and the
// entity list, the script module "Level" and the registries other parts fill while the level
// runs. At most one level exists; the main group makes it, keeps it as the current level and
// deletes it on unload. Names are looked up exactly; '|' separates a layer name from a name
// inside it. Main thread only.
class PLevel : public PNode {
  PNODE_CLASS(PLevel, PNode)

 public:
  static constexpr int kOctreeDepth = 6;

  static PLevel* Create(const char* name) { return CreateNamed(name); }

  PLevel();
  // The octree, screens, physics and traffic go; the current-level pointer is cleared.
  ~PLevel() override;

  // The release order of the level's contents (see the .cpp); node state 2.
  void FinalCleanup() override;

  // --- Accessors ---
  PLayer* GetMainGroup() const;
  PNode* GetWorld() const { return m_renderWorld; }
  PNode* GetCollisionWorld() const { return m_collisionWorld; }
  PLevelScreens* GetLevelScreens() const { return m_screens; }
  PRenderSettings* GetRenderSettings() const { return m_renderSettings; }
  PLevelInfo* GetLevelInfo() const;
  void ResetLevelInfo();
  PDebugCamera* GetDebugCamera() const { return m_debugCamera; }
  PDNode* GetLevelEntities() const { return m_levelEntities; }
  PNode* GetLevelPhysics() const { return m_levelPhysics; }
  PArray<PLayerRef>& GetLayerRefs() { return m_layerRefs; }
  PNodeHandleArray<PNode>& GetLevelNodes() { return m_levelNodes; }
  PNodeKeyedList<PGroup>& GetGroups() { return m_groups; }
  ILayerDictionary* GetLayerDictionary() const { return m_layerDictionary; }
  PTextureDictionary* GetTextureDictionary() const { return m_textureDictionary; }
  void SetTextureDictionary(PTextureDictionary* dictionary) { m_textureDictionary = dictionary; }
  PPythonModule* GetScriptModule() const { return m_scriptModule; }
  PBaseArray<PNode>& GetSharedCharacterServers() { return m_sharedCharacterServers; }
  PRenderQueueContainer* GetRenderQueueContainer() { return &m_renderQueues; }
  float GetLevelTime() const { return m_levelTime; }
  float GetActiveTime() const { return m_activeTime; }
  // The level's traffic manager (every level owns one, so traffic ways move).
  PLevelTraffic* GetLevelTraffic() const { return m_levelTraffic; }
  // The level's replay: it records from the level's start (its recorder of events registered)
  // and its clean-up keeps the recording in the replay data file of the save folder.
  PLevelReplay* GetLevelReplay() const { return m_levelReplay; }
  PLevelCurves& GetLevelCurves() { return m_levelCurves; }
  // What the contents provider has (null while none is installed or not built).
  PLevelOctreeSceneManager* GetOctree();
  PNode* GetLevelLight();
  PNode* GetLevelCharacters();
  PNode* GetLevelParticles();
  PNode* GetLevelMenuHelper();
  const char* GetIncludePath() const { return m_includePath.c_str(); }
  void AddIncludePath(const char* path) { m_includePath = path != nullptr ? path : ""; }
  const char* GetLevelFolder() const { return m_levelFolder.c_str(); }
  void SetLevelFolder(const char* folder) { m_levelFolder = folder != nullptr ? folder : ""; }
  // The folder the level's worlds, scene file and dictionaries are read from (the data root
  // followed by the level file's folder); the data root while none is set.
  const char* GetDataPath() const;
  void SetDataPath(const char* path) { m_dataPath = path != nullptr ? path : ""; }
  void MemoryDump() {}
  void BeforeUnload() {}
  void PostRender() {}

  // --- Lookups ---
  PGroup* GetLayerByName(const char* name);
  PGroup* GetLayer(const char* name, PNode* asker) { return GetLayerByName(name); }
  PDNode* GetObjectByName(const char* name);
  PDNode* GetDNodeByName(const char* name);
  PLayerRef* GetLayerRefByLayerName(const char* name);
  int GetGroupCount() const { return m_layerRefs.GetCount(); }
  PLayer* GetGroup(int index);
  // The same list object on every call, holding this call's matches.
  PBaseArray<PGroup>& GetGroupsByName(const char* name);
  // The living groups, as a list the level owns and refills on every call.
  PBaseArray<PGroup>& GetGroupList();

  // --- Layers ---
  PLayer* LoadLayer(const char* name);
  PLayer* LoadScreenLayer(const char* name);
  PLayerRef* AddLayerRef(const char* name);
  void ScheduleLayerUnload(const char* name);
  void ScheduleLayerLoad(const char* name) { m_scheduledLayers.Add(name != nullptr ? name : ""); }
  void ScheduleAnimationReload(PNode* node) { m_animationReloads.Add(node); }
  const PStringArray& GetScheduledLayerLoads() const { return m_scheduledLayers; }
  // Reads into the reference's layer: a layer document's "Layer" element, else the layer's own
  // file found by the level file search.
  void LoadLayerFile(PLayerRef* ref);
  // The process-wide list of XML documents (not owned) searched for "Layer" node elements
  // before layer files; add skips a document already listed.
  static void AddLayerDocument(PXMLDocument* document);
  static void RemoveLayerDocument(PXMLDocument* document);
  // The retired objects of every loaded layer deleted.
  void PurgeRetiredObjects();

  // --- Loading ---
  void LoadScene(const char* name);
  void LoadWorld(const char* name);
  void LoadLayerDictionary();
  void FinishLayerDictionary();
  void InitAfterLoad();
  // The directory in which name + extension was found, or empty.
  PString FindLevelFile(const char* name, const char* folder, const char* extension,
                        const char* otherLevel, int report);
  void CreateEmptyWorlds();

  // Outside content: layer and file names must be plain base names, records create only the
  // classes the level editor places, scripts are dropped.
  bool IsTrusted() const { return m_trusted; }
  void SetTrusted(bool trusted) { m_trusted = trusted; }
  // An outside level is untrusted to the end of its load: from BeginOutsideLoad (the main
  // group's LoadLevel, before anything of the level is read) through InitAfterLoad
  // (characters, companions, entities) and the level's first frame, scripts are dropped and
  // records create only the placed classes. Nothing for a trusted level. The scope ends after
  // the first FrameMove, or at the clean-up of a level that never ran a frame.
  void BeginOutsideLoad();
  void EndOutsideLoad();
  bool InOutsideLoad() const { return m_outsideLoad != nullptr; }
  // A name of this level's content joined to folder under the data root by the content path
  // rule with the level's trust (ResolveContentPath); false, path empty, when refused.
  bool ResolveFilePath(const char* folder, const char* name, PString& path) const;

  // --- Registries ---
  void AddRenderTarget(PNode* target);
  void RemoveRenderTarget(PNode* target);
  PBaseArray<PNode>& GetRenderTargets() { return m_renderTargets; }
  void AddSharedCharacterServer(PNode* server);
  void RemoveSharedCharacterServer(PNode* server);
  void AddProxyGroup(PNode* group);
  void RemoveProxyGroup(PNode* group);
  PBaseArray<PNode>& GetProxyGroups() { return m_proxyGroups; }
  void AddSharedCharacterBehaviour(PDNode* behaviour);
  void RemoveSharedCharacterBehaviour(PDNode* behaviour);
  PBaseArray<PSharedCharacter>& GetSharedCharacters() { return m_sharedCharacters; }
  void AddRenderHelper(PNode* node);
  PBaseArray<PNode>& GetRenderHelpers() { return m_renderHelpers; }
  void AddDebugLine(const float from[3], const float to[3], float red, float green, float blue);
  PStdArray<PDebugLine>& GetDebugLines() { return m_debugLines; }

  // --- Rendering ---
  // The whole frame: the render targets, then the scene through the current camera.
  void RenderFrame();
  // The off-screen passes of the render targets, last to first.
  void RenderTargets();
  // One scene pass through the camera (off-screen while the targets are drawn).
  void RenderScene(PCamera* camera);
  void RenderDebugOverlay(PCamera* camera);
  // Each debug line twice: opaque black with the depth test off (so it shows black where it
  // is hidden), then in its own colour with the depth test as it was; the list is emptied.
  void RenderDebugLines();
  // One GL_LINES draw of two immediate-mode vertices; allocates nothing.
  void DrawDebugLine(const float from[3], const float to[3], const std::uint8_t colour[4]);
  // Appending a node to the level nodes (the attribute "LevelNodes"), a reference to the
  // layer references ("LayerRefs").
  void AppendLevelNode(PNode* node);
  void AppendLayerRef(PLayerRef* ref);

  // --- Per frame ---
  void FrameMove(float dt);
  void UpdateLayers(float dt);
  void RestartLevel();
  void ReloadGroup(const char* name);
  // The shader library reloads every shader.
  void ReloadShaders();

 private:
  // The Python master's level module stops being this level's (when it still is).
  void ForgetScriptModule();
  // FindLevelFile; with opened, the candidates are probed by opening them through the pack
  // and the file found is handed over open (null when none was found).
  PString SearchLevelFile(const char* name, const char* folder, const char* extension,
                          const char* otherLevel, int report, tagXF** opened);
  void ReplaceWorld(PNode*& slot, PNode* world);
  PDNode* FindInLayers(const char* name, bool dependency);

  PBaseArray<PSharedCharacter> m_sharedCharacters;
  PBaseArray<PNode> m_sharedCharacterServers;
  PNodeHandle<PLevelInfo> m_levelInfo;
  PRenderSettings* m_renderSettings = nullptr;
  PDNode* m_levelEntities = nullptr;
  PLevelScreens* m_screens = nullptr;
  PLevelCurves m_levelCurves;
  PNode* m_levelPhysics = nullptr;
  PDebugCamera* m_debugCamera = nullptr;
  PBaseArray<PNode> m_renderTargets;
  PRenderQueueContainer m_renderQueues;
  PLayerRef* m_mainGroupRef = nullptr;
  PArray<PLayerRef> m_layerRefs;
  PBaseArray<PNode> m_renderHelpers;
  PNode* m_renderWorld = nullptr;
  PNode* m_collisionWorld = nullptr;
  PBaseArray<PNode> m_proxyGroups;
  PStringArray m_scheduledLayers;
  PNodeHandleArray<PNode> m_animationReloads;
  float m_levelTime = 0.0f;
  PLevelReplay* m_levelReplay = nullptr;
  PEventReplayRecorder* m_replayEvents = nullptr;
  float m_activeTime = 0.0f;
  ILayerDictionary* m_layerDictionary = nullptr;
  PTextureDictionary* m_textureDictionary = nullptr;
  PNodeHandleArray<PNode> m_levelNodes;
  PPythonModule* m_scriptModule = nullptr;
  PString m_includePath;
  PNodeKeyedList<PGroup> m_groups;
  PBaseArray<PGroup> m_groupSearch;
  PBaseArray<PGroup> m_groupList;
  PString m_levelFolder;
  PString m_dataPath;
  PStdArray<PDebugLine> m_debugLines;
  PLevelTraffic* m_levelTraffic = nullptr;
  bool m_trusted = true;
  // The untrusted scope of one read; the open one of an outside level's whole load.
  class LoadTrust;
  LoadTrust* m_outsideLoad = nullptr;
};

// The level being loaded or running (set by its constructor, cleared by its destructor).
PLevel* GetCurrentLevel();
// The current level as the replay reaches it: its time, traffic, restart, replay and main group.
IReplayLevel& ReplayLevelProvider();

// The current level's group list as ILevelGroups.
class ILevelGroups;
ILevelGroups& LevelGroupsProvider();
