#pragma once
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "anim/PAniControllerBase.h"
#include "engine/PBehaviour.h"
#include "engine/PDNode.h"
#include "gfx/PTexture.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

class IRenderQueueContainer;
class PDirtyFlagList;
class PInitAction;
class PLevel;
class PMaterial;
class PShapeRenderQueueBase;

// The container node of the scene: sorts the nodes added to it by kind (objects, behaviours,
// animation controllers, dependency nodes), keeps the per-frame lists through which its
// nodes are driven (frame move, before and after the physics step), the shapes of its
// objects, its materials and init actions, resolves names and '|'-separated name paths to
// nodes, and saves chosen nodes' attributes to a readback file in the user's save folder.
// Layers, screen groups, the main group and characters derive from it.
//
// Every list but the owned materials and init actions holds its nodes by handle: a node
// deleted while listed drops out of the list and is never reached. Main thread only.
class PGroup : public PDNode {
  PNODE_CLASS(PGroup, PDNode)

 public:
  PGroup();
  // Off the current level's group list; children deleted last to first; materials and init
  // actions deleted.
  ~PGroup() override;

  // Readback saved (when there are readback nodes), the PDNode pass, off the level physics,
  // then every material and every init action cleaned up.
  void FinalCleanup() override;

  // The PDNode part, then the controllers, init actions, the two pending name lists and the
  // materials (see the .cpp).
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

  void PreInitOnce(PDNode* group) override;
  // PreInitOnce first when it has not run, then the PDNode pass.
  void InitOnce(PDNode* group) override;
  // The dependency nodes in order.
  void InitRun() override;
  // Joins the current level's group list, the PDNode pass, then the post-initialised flag.
  void PostInitOnce(PDNode* group) override;
  // Before the physics step: the dependency nodes in order.
  void ResetPhysics() override;
  // After the physics step: the post-physics list in order.
  void FrameMovePhysics(float dt) override;
  // The frame-move list from the last entry to the first; each active node gets FrameMove.
  void FrameMove(float dt) override;
  // PDNode AddChild, then RegisterChild.
  void AddChild(PDNode* child) override;
  // PDNode RemoveChild; an object is unregistered and taken off the editor's highlighted
  // objects, a behaviour unregistered; the node's parent group becomes null.
  int RemoveChild(PDNode* child) override;
  // False for an animation controller (written in its own list), else the PDNode rule.
  bool IsPersistentChild(PDNode* child) override;

  // What the nodes of the group ask of it (the engine's seams).
  void AddFrameMoveNode(PDNode* node) override { RegisterFrameMove(node); }
  void RemoveFrameMoveNode(PDNode* node) override { UnregisterFrameMove(node); }
  bool AddReadBackNode(PDNode* node) override { return AddToReadBack(node) != 0; }
  // The first non-null of the dependency, object, shape, material and texture lookups, then
  // PDNode's GetChildByName below the group.
  PNode* GetNodeByName(const char* name) override;
  void RefreshActiveNodes() override { OnFrameMoveListsChanged(); }
  // Executes every init action again with this group.
  void ReinitScriptModules() override;

  // Operations the group adds, in slot order.
  virtual void PrepareAniControllers();
  // Empty; a character fills the array with the controllers it shares.
  virtual void GetSharedAniControllers(PBaseArray<PAniControllerBase>& controllers) {}
  virtual int GetVisible() { return 1; }
  // PDNode AddChild for every node, then RegisterChild for every node.
  virtual void AddChildren(const PBaseArray<PDNode>& nodes);
  virtual void ApplyCharInfo() {}
  virtual void RegisterCurveObject(PObject* object) {}
  // Stores both (only when they differ).
  virtual void SetLevel(PLevel* level, IRenderQueueContainer* queues);
  // The first material of that name; null when none (see the .cpp for scene scripts).
  virtual PMaterial* GetMaterialByName(const char* name);
  virtual void RegisterFrameMove(PDNode* node);
  // Null; a character returns itself.
  virtual PGroup* GetCharacter() { return nullptr; }
  // A character's root object, the char ref that shows it and its char info's render
  // priority (false without one); null and false for other groups.
  virtual PObject* GetCharacterRootObject() { return nullptr; }
  virtual PObject* GetCharacterCharRef() { return nullptr; }
  virtual bool GetCharacterRenderPriority(int& priority) { return false; }
  virtual void RegisterShapeObject(PObject* object) {}
  // A billboard of the group that turns to the camera each frame; only a character keeps them.
  virtual void RegisterBillboard(PObject* object) {}
  virtual const float* GetInverseRootMatrix() { return nullptr; }
  virtual const float* GetRootMatrix() { return nullptr; }
  virtual PDNode* GetDependencyNodeByName(const char* name);
  virtual PBehaviour* GetBehaviourByName(const char* name);
  // (GetNodeByName above.)
  virtual PObject* GetCharRefByName(const char* name);
  virtual PShape* GetShapeByName(const char* name);
  virtual PAniControllerBase* GetAniControl();
  virtual PArray<PInitAction>* GetInitActions() { return &m_initActions; }
  virtual void AddInitAction(PInitAction* action);
  virtual PDNode* GetObjectByName(const char* name);
  virtual int GetObjectCount() { return m_objects.GetCount(); }
  virtual PObject* GetObject(int index) { return m_objects.Get(index); }
  // Empty; a character re-registers with the physics.
  virtual void OnFrameMoveListsChanged() {}
  // An object goes to OnObjectAdded (1), a behaviour to RegisterBehaviour (2); 0 for
  // anything else.
  virtual int RegisterChild(PDNode* node);
  // Empty; layers and characters append the object to the objects list.
  virtual void OnObjectAdded(PObject* object) {}
  virtual void UnregisterObject(PObject* object);
  virtual void RegisterBehaviour(PDNode* node);
  virtual void UnregisterBehaviour(PDNode* node);

  // Level and render queues.
  PLevel* GetLevel() const { return m_level; }
  IRenderQueueContainer* GetRenderQueueContainer() const { return m_renderQueues; }
  void SetRenderQueueContainer(IRenderQueueContainer* queues) { m_renderQueues = queues; }
  // The container's queue for the shape and material, null without a container.
  PShapeRenderQueueBase* GetRenderQueue(PShape* shape, int materialIndex);

  // Lookups and lists.
  PTexture* GetTextureByName(const char* name);
  PBehaviour* GetDependencyNode(int index) { return m_dependencyNodes.Get(index); }
  int GetDependencyNodeCount() const { return m_dependencyNodes.GetCount(); }
  PBehaviour* GetDependencyNodeByType(int typeId);
  PAniControllerBase* GetDefaultAniControl() { return GetAniControl(); }
  int GetBehaviourCount() const { return m_behaviours.GetCount(); }
  PBehaviour* GetBehaviour(int index) { return m_behaviours.Get(index); }
  PNodeHandleArray<PObject>& GetObjects() { return m_objects; }
  // Appends the object to the objects list. A full list takes the room of the child list at
  // once when that is larger (a group read from a record has room for its stored children),
  // instead of growing by doubling.
  void ListObject(PObject* object);
  PNodeHandleArray<PBehaviour>& GetBehaviours() { return m_behaviours; }
  PNodeHandleArray<PAniControllerBase>& GetAniControllers() { return m_aniControllers; }
  PNodeHandleArray<PTexture>& GetTextures() { return m_textures; }
  PArray<PMaterial>& GetMaterials() { return m_materials; }
  PNodeHandleArray<PShape>& GetShapes() { return m_shapes; }
  PNodeHandleArray<PShape>& GetVisibleSingleMaterialShapes() { return m_visibleSingle; }
  PNodeHandleArray<PShape>& GetVisibleMultiMaterialShapes() { return m_visibleMulti; }
  PNodeHandleArray<PDNode>& GetFrameMoveList() { return m_frameMove; }
  PNodeHandleArray<PDNode>& GetFrameMoveFirstList() { return m_frameMoveFirst; }
  PNodeHandleArray<PDNode>& GetFrameMoveThirdList() { return m_frameMoveThird; }
  PNodeHandleArray<PDNode>& GetFrameMoveFourthList() { return m_frameMoveFourth; }
  PNodeHandleArray<PDNode>& GetPostPhysicsNodes() { return m_postPhysics; }
  PNodeHandleArray<PDNode>& GetReadBackNodes() { return m_readBack; }
  PStringArray& GetPendingTargetNames() { return m_targetNames; }
  PStringArray& GetPendingBehaviourNames() { return m_behaviourNames; }
  PDirtyFlagList* GetDirtyFlagList() const { return m_dirtyList; }

  // Nothing when a material of that name is held; else appended, its set texture slots
  // joining the textures.
  void AddMaterial(PMaterial* material);
  // Nothing (0) when the behaviour name is empty; else both names join the pending lists.
  int ConnectBehaviour(const char* targetName, const char* behaviourName);
  void ConnectBehaviours();

  // The position of the node in the post-physics list (appended when missing; the level
  // physics is told when the list stops being empty).
  int AddPostPhysicsNode(PDNode* node);
  void RemovePostPhysicsNode(PDNode* node);
  bool HasPostPhysicsNodes() const { return m_postPhysics.GetCount() > 0; }
  void UnregisterFrameMove(PDNode* node);

  // Readback files: the file path + "_readback.xml", below the user's save folder.
  int AddToReadBack(PDNode* node);
  int SaveReadBack();
  int LoadReadBack();
  PString GetReadBackFileName() const;

  int GetMirrored() const { return m_mirrored; }
  void SetMirrored(int flag) { m_mirrored = flag; }
  int GetMirrorJoints() const { return m_mirrorJoints; }
  // Tells a character to give its joints their mirror records (set by the importer).
  void EnableMirrorHelpers() { m_mirrorJoints = 1; }

  PNodeHandleArray<PObject>* GetProximitySensors() { return &m_proximitySensors; }
  // Every sensor's world box in red.
  void DebugDrawProximitySensors();

  // The name without its trailing digits, followed by one more than the largest trailing
  // number among the group's nodes that begin with it ("box13" beside "box12").
  PString MakeUniqueName(const char* name);

  const char* GetFilePath() const { return m_filePath.c_str(); }
  void SetFilePath(const char* path) { m_filePath = path != nullptr ? path : ""; }
  const char* GetSourceFileName() const { return m_sourceFileName.c_str(); }
  void SetSourceFileName(const char* name) { m_sourceFileName = name != nullptr ? name : ""; }

  bool IsPreInitialised() const { return m_preInitialised != 0; }
  bool IsPostInitialised() const { return m_postInitialised != 0; }

 protected:
  // The box-dirty table of the group's objects (a character's; null for other groups). The
  // group does not own it.
  void SetDirtyFlagList(PDirtyFlagList* list) { m_dirtyList = list; }

 private:
  // The readback file's place in the save folder; false (logged) for a file path that is
  // absolute or leaves the folder.
  bool ReadBackPath(PString& path) const;

  PDirtyFlagList* m_dirtyList = nullptr;
  PNodeHandleArray<PObject> m_objects;
  PArray<PInitAction> m_initActions;
  PArray<PMaterial> m_materials;
  PNodeHandleArray<PTexture> m_textures;
  PStringArray m_targetNames;
  PStringArray m_behaviourNames;
  PNodeHandleArray<PAniControllerBase> m_aniControllers;
  PNodeHandleArray<PBehaviour> m_behaviours;
  PNodeHandleArray<PBehaviour> m_dependencyNodes;
  PNodeHandleArray<PDNode> m_frameMove;
  PNodeHandleArray<PDNode> m_frameMoveFirst;   // modes 1 and 2
  PNodeHandleArray<PDNode> m_frameMoveThird;   // mode 4
  PNodeHandleArray<PDNode> m_frameMoveFourth;  // cleared by UnregisterFrameMove only
  PNodeHandleArray<PDNode> m_postPhysics;
  PNodeHandleArray<PShape> m_shapes;
  PNodeHandleArray<PShape> m_visibleSingle;
  PNodeHandleArray<PShape> m_visibleMulti;
  int m_mirrorJoints = 0;
  PNodeHandleArray<PDNode> m_readBack;
  PString m_filePath;
  PString m_sourceFileName;
  int m_mirrored = 0;
  PNodeHandleArray<PObject> m_proximitySensors;
  PLevel* m_level = nullptr;
  IRenderQueueContainer* m_renderQueues = nullptr;
  int m_preInitialised = 0;
  int m_postInitialised = 0;
};

// While a scene's attribute script runs, a missing material is answered with one shared
// stand-in material (the scene loader switches this on around the script).
void SetSceneScriptRunning(bool running);
bool IsSceneScriptRunning();
