#pragma once
#include "core/PArray.h"
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PObject.h"

class PBehaviour;
class PCamera;
class PGroup;
class PCharacter;
class PSceneManagerEntry;
class PLevelCharacters;
class RwTexture;

// Answers whether a char ref accepts a collision of a kind with another object.
class PCollisionCallBackInterface {
 public:
  virtual ~PCollisionCallBackInterface() = default;
  virtual int CollisionCallback(int kind, PObject* charRef, PObject* other) { return 0; }
};

// The placed instance of a character file: an object with a transform and a visibility, the
// file name of its character and, once the level's character list has loaded it, exactly one
// character (counted). It is what the level's octree sorts for camera culling, what render
// queue builders and ray tests walk, and where game code hangs per-instance data (user data,
// trigger behaviours, an entity). The character follows the char ref's transform and
// visibility.
//
// Record after the object part: the character file name (without its extension) and the
// character name, each a string.
class POCharRef : public PObject {
  PNODE_CLASS(POCharRef, PObject)

 public:
  POCharRef();
  // User data lists and owned user data go, the level's character list forgets it, the
  // octree entry goes, then the character is released.
  ~POCharRef() override;

  // A new char ref of the same name unless a target is given; the object part, the file
  // name, the character name and the initial visibility.
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  // The file name loses its extension first, and keeps it lost.
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // The object's XML and the child element "CharFileName".
  int WriteXml(TiXmlElement* element) override;
  int ReadXml(TiXmlElement* element) override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  PBoundingBox* GetWorldBoundingBox() override;
  void SetVisible(int visible) override;
  // The own flag ANDed with the parent group's visibility.
  int GetVisible() override;
  void UpdateFrame() override;
  POCharRef* AsCharRef() override { return this; }

  // The group that holds the char ref: its parent group, else its parent when that is a
  // group (a layer's objects can lose their parent group link when the layer is attached).
  PGroup* GetOwnerGroup();

  virtual void ResetState();
  // The parent group's visibility changed: the octree entry, the physics and the character
  // list follow as for SetVisible.
  void OnParentVisibilityChanged();

  PCharacter* GetCharacter() const { return m_character; }
  // Called by the character's AttachCharRef.
  void AttachCharacter(PCharacter* character);
  // One reference less; the character goes when no char ref shows it any more.
  void ReleaseCharacter();

  const char* GetCharFileName() const { return m_charFileName.c_str(); }
  // Stored in the platform form (backslashes become slashes).
  void SetCharFileName(const char* name);
  const char* GetCharName() const { return m_charName.c_str(); }
  void SetCharName(const char* name) { m_charName = name != nullptr ? name : ""; }

  PDNode* GetEntity() const { return m_entity.Get(); }
  void SetEntity(PDNode* entity) { m_entity = entity; }

  // The user data list is created on first use; owned nodes are finalised and deleted with
  // the char ref.
  void AddUserData(PNode* node, int owned);
  void RemoveUserData(PNode* node);
  PBaseArray<PNode>* GetCharRefUserDatas() const { return m_userData; }
  int GetCharRefUserDataCount() const;
  // Null outside the list.
  PNode* GetCharRefUserData(int index) const;
  // The first node of that type, null when none.
  PNode* GetCharRefUserDataByType(int typeId) const;
  int GetCharRefUserFlags() const { return m_userFlags; }
  void SetCharRefUserFlags(int flags) { m_userFlags = flags; }

  void RegisterTriggerBehaviour(PBehaviour* behaviour);
  void DeregisterTriggerBehaviour(PBehaviour* behaviour);
  PBehaviour* GetTriggerBehaviour() const;

  // The object's world position, or the origin for null.
  void SetPositionByObject(PObject* object);
  float GetFadeAwayFactor() const { return m_fadeAwayFactor; }
  // Stored, written into every atomic of the character and applied to the alpha handling of
  // its shapes.
  void SetFadeAwayFactor(float factor);
  int GetFading() const { return m_fading; }
  float GetDynamicObjectRadius() const { return m_dynamicObjectRadius; }
  void SetDynamicObjectRadius(float radius) { m_dynamicObjectRadius = radius; }
  int GetInitialVisibility() const { return m_initialVisibility; }
  void SetInitialVisibility(int flag) { m_initialVisibility = flag != 0 ? 1 : 0; }
  const char* GetDualTextureName() const { return m_dualTextureName.c_str(); }
  void SetDualTextureName(const char* name) { m_dualTextureName = name != nullptr ? name : ""; }
  const char* GetTextureName() const { return m_textureName.c_str(); }
  void SetTextureName(const char* name) { m_textureName = name != nullptr ? name : ""; }
  RwTexture* GetDualTexture() const { return m_dualTexture; }
  RwTexture* GetTexture() const { return m_texture; }
  int GetSkinnedHierarchy() const { return m_skinnedHierarchy; }
  void SetSkinnedHierarchy(int flag) { m_skinnedHierarchy = flag; }
  int GetDictionaryAllowed() const { return m_dictionaryAllowed; }
  void SetDictionaryAllowed(int flag) { m_dictionaryAllowed = flag; }
  int GetUniqueCharacter() const { return m_uniqueCharacter; }
  void SetUniqueCharacter(int flag) { m_uniqueCharacter = flag; }
  int GetGatheredFlag() const { return m_gathered; }
  void SetGatheredFlag(int flag) { m_gathered = flag; }
  int GetPathDriven() const { return m_pathDriven; }
  void SetPathDriven(int flag) { m_pathDriven = flag; }

  PSceneManagerEntry* GetOctreeEntry() const { return m_octreeEntry; }
  void SetOctreeEntry(PSceneManagerEntry* entry) { m_octreeEntry = entry; }
  int GetInOctree() const { return m_inOctree; }
  void SetInOctree(int flag);
  // Re-sorted into the octree when the entry holds this char ref and it is visible.
  void UpdateOctreeEntry();
  void CopyBoxToOctreeNode() { UpdateOctreeEntry(); }

  void AddCollisionCallback(PCollisionCallBackInterface* callback) { m_callbacks.Add(callback); }
  // The OR of the callbacks' answers; 1 with none.
  int CollisionCallback(int kind, PObject* other);
  int IsVisibleToCamera(PObject* cameraShape) { return 1; }
  // Only while the character is in the scene: the character's full-instance behaviour loads
  // this char ref's state (from the view's eye), then its shapes that carry a surface flag of
  // the current render mask join their render queues.
  void AddShapesToRenderQueues(PCamera* view);
  // Registers the name with the importer under the char ref's file name.
  void AddImportExtra(const char* name);

  // The character list that knows this char ref (set by the list).
  void SetLevelCharacters(PLevelCharacters* list);
  PLevelCharacters* GetLevelCharacters() const;

 private:
  friend struct PNodeDescriptionOf<POCharRef>;
  void VisibilityChanged();

  int m_initialVisibility = 1;
  int m_skinnedHierarchy = 0;
  PCharacter* m_character = nullptr;
  PString m_charName;
  PString m_charFileName;
  PBaseArray<PBehaviour> m_triggerBehaviours;
  int m_userFlags = 1;
  PBaseArray<PNode>* m_userData = nullptr;
  PBaseArray<PNode>* m_ownedUserData = nullptr;
  PSceneManagerEntry* m_octreeEntry = nullptr;
  PNodeHandle<PDNode> m_entity;
  float m_dynamicObjectRadius = -1.0f;
  float m_fadeAwayFactor = 0.0f;
  int m_fading = 0;
  int m_dictionaryAllowed = 1;
  int m_uniqueCharacter = 0;
  PBaseArray<PCollisionCallBackInterface> m_callbacks;
  PString m_dualTextureName;
  RwTexture* m_dualTexture = nullptr;
  PString m_textureName;
  RwTexture* m_texture = nullptr;
  int m_inOctree = 1;
  int m_gathered = 0;
  int m_pathDriven = 0;
  PNodeHandle<PDNode> m_levelCharacters;
};
