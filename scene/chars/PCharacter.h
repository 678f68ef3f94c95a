#pragma once
#include <vector>
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PMatrix.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"

class IPxJoint;
class IPxObject;
class PCamera;
class PBuildCustomRenderQueueInterface;
class PCharInfoDNode;
class PCustomCollisionObjectsContainer;
class PLevelCharacters;
class PObjLOD;
class PRenderFullInstancePreProcessInterface;
class POCharRef;
class PTextureDictionary;
class RpClump;
class RpHAnimHierarchy;

// A 3D sound node of a character's model, told each frame whether the character is visible.
class ICharSoundNode {
 public:
  virtual ~ICharSoundNode() = default;
  virtual void UpdateActivity(int visible) = 0;
};

// The loaded instance of one character file: a group that owns the model (a clump), the
// object tree built from the model's frames under the root object "char_RootObject", and
// the character's behaviours, animation controls, level-of-detail switches, billboards,
// sound nodes and physics objects. Exactly one char ref shows a character; char refs of the
// same file share the texture dictionary and model data through cloning. The level's
// character list loads, initialises and drives it.
//
// Record after the group part: the file name (string), an int32 byte count and the model
// stream of a copy of the clump.
class PCharacter : public PGroup {
  PNODE_CLASS(PCharacter, PGroup)

 public:
  PCharacter();
  // Releases the clump and the texture dictionary; the box-dirty table goes. The entity
  // behaviours its clean-up took out and no entity owns go after the children.
  ~PCharacter() override;

  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  // An existing root object is deleted; an invalid model header leaves no clump and still
  // succeeds.
  int ReadFromStream(PStream* stream) override;
  // The node dump, then "CharReference:\n" and the char ref's dump, or
  // "CharReference == NULL ".
  const char* DumpInto(PString& text) override;
  void PreInitOnce(PDNode* group) override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The char ref's own flag and its parent group's visibility.
  int GetVisible() override;
  void ApplyCharInfo() override;
  PGroup* GetCharacter() override { return this; }
  PObject* GetCharacterRootObject() override { return m_rootObject; }
  // The char ref that shows the character, or null.
  PObject* GetCharacterCharRef() override;
  // The char info's render priority; false without a char info.
  bool GetCharacterRenderPriority(int& priority) override;
  const float* GetInverseRootMatrix() override;
  const float* GetRootMatrix() override;
  void OnFrameMoveListsChanged() override { OnUpdateListsChanged(); }
  void OnObjectAdded(PObject* object) override;
  void GetSharedAniControllers(PBaseArray<PAniControllerBase>& controllers) override;

  // Operations characters add.
  virtual void ResetState();
  virtual void PrepareResources();
  virtual void AddVisibleObject(PObject* object);
  virtual void OnUpdateListsChanged();
  virtual void SyncRootToCharRef();

  // The model: builds the root object and the object tree from the frames.
  void SetClump(RpClump* clump);
  RpClump* GetClump() const { return m_clump; }
  PObject* GetRootObject() const { return m_rootObject; }
  // The behaviour named "aniPlayer", or null.
  PBehaviour* GetAniPlayer();
  // The name of a right-side joint's left partner: a trailing "R" becomes "L"; any other
  // name is returned as it is.
  static PString MirrorPartnerName(const char* name);
  PCharInfoDNode* GetCharInfo() const { return m_charInfo; }
  // Stored only while none is set, then applied; later calls are ignored.
  void SetCharInfo(PCharInfoDNode* info);
  PTextureDictionary* GetTextureDictionary() const { return m_textureDictionary; }
  // Counted swap.
  void SetTextureDictionary(PTextureDictionary* dictionary);
  const char* GetFileName() const { return m_fileName.c_str(); }
  void SetFileName(const char* name) { m_fileName = name != nullptr ? name : ""; }
  PObject* GetBoundingBoxObject() const { return m_bboxObject; }

  // The char ref that shows this character.
  void AttachCharRef(POCharRef* charRef);
  void ClearCharRef() { m_charRef = nullptr; }
  bool HasCharRef() const { return m_charRef != nullptr; }
  POCharRef* GetCharRef() const { return m_charRef; }

  void GetBoundingBox(PBoundingBox& out);
  PBoundingBox* GetWorldBoundingBox();
  PBoundingBox* GetLocalBoundingBox();
  PBaseArray<PObject>& GetObjectsForCharRef(POCharRef* charRef) { return m_visibleObjects; }
  void GetCharRefPosition(PVec3& out);
  void SetBoundingBoxDirty() { m_boundingBoxDirty = 1; }
  void ApplyBBoxObject();

  void UpdateLOD();
  void UpdateLODRanges();
  // Every registered billboard turns toward the camera while the character is in the scene.
  void UpdateBillboards(PCamera* camera);
  // Appends the billboard (no duplicate check).
  void RegisterBillboard(PObject* object) override { m_billboards.Add(object); }
  void UpdateStatic();
  int GetStatic() const { return m_static; }
  void DebugRender(POCharRef* charRef);
  void RegisterLOD(PObjLOD* lod);

  // Per-frame entry points of the level's character list. An update is needed for sound
  // nodes or an active mode-1/2 node (players only while the char ref is visible), or an
  // active node of the fourth list while it is visible.
  bool NeedsAnimationUpdate();
  // The active nodes of the first list (players), then those of the fourth (dynamics).
  void FrameMoveAnimations(float dt);
  bool NeedsPostPhysicsUpdate();
  void PostPhysicsUpdate(float dt);

  // The level physics' entry points after its step.
  bool HasPostPhysicsActors();
  void CallPostPhysicsActors(float dt);
  bool HasQueuedActorUpdates() const { return !m_queuedActors.IsEmpty(); }
  void FlushQueuedActorUpdates();
  void AddPostPhysicsActor(IPxObject* actor);
  void RemovePostPhysicsActor(IPxObject* actor);
  void QueueActorUpdate(IPxObject* actor);

  // Physics actors and joints register themselves here.
  void AddActor(IPxObject* actor);
  void SetTransformActor(IPxObject* actor);
  IPxObject* GetTransformActor() const { return m_transformActor; }
  PBaseArray<IPxObject>& GetActors() { return m_actors; }
  // The first registered actor (the transform actor comes first), or null.
  IPxObject* GetMainActor() { return m_actors.IsEmpty() ? nullptr : m_actors[0]; }
  // Every physics actor's body is put back to its node's pose.
  void ResetPhysicsPose();
  // The behaviour (owner) that loads a char ref's own state into the shared parts before the
  // char ref is drawn, queued or collided, through its three faces; null: none. The faces
  // read as null once the owner is gone.
  void SetFullInstanceHandlers(PNode* owner, PRenderFullInstancePreProcessInterface* render,
                               PBuildCustomRenderQueueInterface* queue,
                               PCustomCollisionObjectsContainer* collision) {
    m_fullInstanceOwner = owner;
    m_fullInstanceRender = render;
    m_fullInstanceQueue = queue;
    m_fullInstanceCollision = collision;
  }
  PRenderFullInstancePreProcessInterface* GetFullInstanceRender() const {
    return m_fullInstanceOwner.Get() != nullptr ? m_fullInstanceRender : nullptr;
  }
  PBuildCustomRenderQueueInterface* GetFullInstanceQueue() const {
    return m_fullInstanceOwner.Get() != nullptr ? m_fullInstanceQueue : nullptr;
  }
  PCustomCollisionObjectsContainer* GetFullInstanceCollision() const {
    return m_fullInstanceOwner.Get() != nullptr ? m_fullInstanceCollision : nullptr;
  }
  void AddJoint(IPxJoint* joint) { m_joints.Add(joint); }
  // 3D sound nodes add and remove themselves.
  void AddSound3DNode(ICharSoundNode* node);
  void RemoveSound3DNode(ICharSoundNode* node);
  const std::vector<ICharSoundNode*>& GetSound3DNodes() const { return m_sound3DNodes; }
  PBaseArray<PObjLOD>& GetLODSwitches() { return m_lodSwitches; }
  PBaseArray<PObject>& GetBillboards() { return m_billboards; }
  PBaseArray<PMaterial>& GetCharMaterials() { return m_charMaterials; }

  // Set by code that draws or drives the character itself; each change of the lists flag
  // calls OnUpdateListsChanged.
  int GetInScene() const { return m_inScene; }
  void SetInScene(int flag) { m_inScene = flag; }
  int GetSceneListsRegistered() const { return m_sceneListsRegistered; }
  void SetSceneListsRegistered(int flag);
  int GetSkinned() const { return m_skinned; }
  // The bone matrices the skinned atomics of the model share: entry 0 follows the root object,
  // the skinned-bone joints take the next ones in depth-first order. Null before a skinned
  // model is attached.
  RpHAnimHierarchy* GetSkeleton() const { return m_skeleton; }
  int GetSkinnedHierarchy() const { return m_skinnedHierarchy; }
  void SetSkinnedHierarchy(int flag) { m_skinnedHierarchy = flag; }

  // Clones this character into target (the list's clone of a second char ref of the file):
  // shared texture dictionary, cloned clump, materials, root state, connections and child
  // nodes.
  void CloneInto(PCharacter* target);

  // The character list that holds this character (set by the list), or null.
  void SetLevelCharacters(PLevelCharacters* list);
  PLevelCharacters* GetLevelCharacters() const;

  // The global character level-of-detail distance ("ModelQuality": 0, 150 or 250). A new
  // value updates every character of the current level.
  static void SetCharacterLODDistance(float distance);
  static float GetCharacterLODDistance();

 private:
  static void CloneEntityBehaviours(PDNode* source, PDNode* copy, PCharacter* target);
  friend struct PNodeDescriptionOf<PCharacter>;
  void BuildObjectTree(RwFrame* frame, PDNode* parent);
  bool CharRefVisible();
  void CollectEntityBehaviours(PBaseArray<PDNode>& out);
  void LinkMirroredPairs();
  void BindSkeleton();
  PMatrix* GetRootSkinMatrix();

  PObject* m_bboxObject = nullptr;
  PTextureDictionary* m_textureDictionary = nullptr;
  PBaseArray<PObject> m_visibleObjects;
  RpClump* m_clump = nullptr;
  PDNode* m_skeletonRoot = nullptr;
  RpHAnimHierarchy* m_skeleton = nullptr;
  POCharRef* m_charRef = nullptr;
  PObject* m_rootObject = nullptr;
  PMatrix m_inverseRootMatrix;
  int m_inverseMatrixDirty = 1;
  PBaseArray<PObjLOD> m_lodSwitches;
  PBaseArray<PObject> m_billboards;
  int m_inScene = 0;
  int m_sceneListsRegistered = 0;
  int m_skinned = 0;
  PBoundingBox m_worldBox;
  std::vector<ICharSoundNode*> m_sound3DNodes;
  PBaseArray<PMaterial> m_charMaterials;
  PCharInfoDNode* m_charInfo = nullptr;
  PString m_fileName;
  PBaseArray<IPxJoint> m_joints;
  PBaseArray<IPxObject> m_actors;
  PNodeHandle<PNode> m_fullInstanceOwner;
  PRenderFullInstancePreProcessInterface* m_fullInstanceRender = nullptr;
  PBuildCustomRenderQueueInterface* m_fullInstanceQueue = nullptr;
  PCustomCollisionObjectsContainer* m_fullInstanceCollision = nullptr;
  PBaseArray<IPxObject> m_postPhysicsActors;
  PBaseArray<IPxObject> m_queuedActors;
  IPxObject* m_transformActor = nullptr;
  int m_static = 0;
  int m_boundingBoxDirty = 1;
  PBaseArray<IPxObject> m_monitoredPhysics;
  PBaseArray<IPxObject> m_awakePhysics;
  int m_skinnedHierarchy = 0;
  int m_refs = 0;
  PNodeHandle<PDNode> m_levelCharacters;
  // Entity behaviours taken out of the children at clean-up that their entity does not own
  // (it owns only its internal ones): deleted with the character, unless gone by then.
  std::vector<PNodeHandle<PDNode>> m_releasedBehaviours;
  friend class POCharRef;
};
