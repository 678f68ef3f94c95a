#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PContentLimits.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PNodeHandleArray.h"

class PGroup;
class PLevel;
class PObject;
class PSharedCharacter;
class PSharedCharacterServer;

// The most char refs one pool or server holds: a larger count from content is clamped.
constexpr int kMaxSharedCharCount = ContentCountLimit("CharCount");
// The count a shared-character count becomes: n itself while binaries are created, else the
// settings' multiplier x n rounded to the nearest integer, at least 1; at most
// kMaxSharedCharCount, a larger count logged with the node that asked for it.
int ScaleSharedCharCount(int n, const PNode* owner);
// The group a node's initialisation pass works in: the group given, else the group that holds
// the node (its parent group, else its parent); null when neither is a group.
PGroup* GroupForPass(PDNode* group, PDNode* node);

// Declares a pool of hidden char refs of one character file, shared by every behaviour of the
// same full name in the level: how many char refs, and the entity definition each gets.
//
// Block: CharacterFileName (string), EntityName (string), CharCount (int32).
class PSharedCharacterBehaviour : public PBehaviour {
  PNODE_CLASS(PSharedCharacterBehaviour, PBehaviour)

 public:
  PSharedCharacterBehaviour() = default;
  ~PSharedCharacterBehaviour() override;

  // The level finds or makes the pool of the behaviour's full name, which adopts it.
  void PreInitOnce(PDNode* group) override;
  // Every user is detached, the behaviour leaves its pool (a pool left empty goes).
  void FinalCleanup() override;
  // A new pool named after the behaviour's full name (the level keeps it).
  virtual PSharedCharacter* CreatePool();

  // A free char ref of the pool, taken for the owner, or null.
  POCharRef* GetCharRef(PNode* owner);
  POCharRef* GetFreeCharRef() { return GetCharRef(nullptr); }
  // The char ref goes back to the pool; the in-use count drops by one in every case.
  void GiveBackCharRef(POCharRef* charRef);

  const char* GetCharacterFileName() const { return m_characterFileName.c_str(); }
  void SetCharacterFileName(const char* name) { m_characterFileName = name != nullptr ? name : ""; }
  const char* GetEntityName() const { return m_entityName.c_str(); }
  void SetEntityName(const char* name) { m_entityName = name != nullptr ? name : ""; }
  // The count in force: the authored count scaled (ScaleSharedCharCount).
  int GetCharCount() const { return m_charCount; }
  // The count as authored: what the attribute and the record give, so reading and writing
  // again never scales twice.
  int GetAuthoredCharCount() const { return m_authoredCharCount; }
  // Keeps n as authored and puts it in force scaled.
  void SetCharCount(int n) {
    m_authoredCharCount = n;
    m_charCount = ScaleSharedCharCount(n, this);
  }
  int GetInUse() const { return m_inUse; }
  PSharedCharacter* GetPool() const { return m_pool.Get(); }
  void SetPool(PSharedCharacter* pool) { m_pool = pool; }

  // The servers that draw from the pool (each joins once).
  void AddUser(PSharedCharacterServer* server);
  void RemoveUser(PSharedCharacterServer* server) { m_users.Remove(server); }
  int GetUserCount() const { return m_users.GetCount(); }

 private:
  PNodeHandleArray<PSharedCharacterServer> m_users;
  int m_charCount = 0;
  int m_authoredCharCount = 0;
  PString m_characterFileName;
  PString m_entityName;
  int m_inUse = 0;
  PNodeHandle<PSharedCharacter> m_pool;
};

// One slot of a pool: its char ref, whether it is handed out and to whom.
class PSharedCharacterData {
 public:
  PSharedCharacterData() = default;
  virtual ~PSharedCharacterData() = default;
  PSharedCharacterData(const PSharedCharacterData&) = delete;
  PSharedCharacterData& operator=(const PSharedCharacterData&) = delete;

  // A hidden char ref of the file named so, in the group, with an entity of the definition
  // when one is named; false when the char ref could not be made.
  bool Create(const char* name, const char* fileName, PGroup* group, const char* entityName);
  // The char ref leaves its group and goes, unless it was finally cleaned up already.
  void Release();
  // "PSharedCharacterData: Owner... \n" and the owner's dump while in use, else
  // "PSharedCharacterData: Unused!\n".
  const char* DumpInto(PString& text);

  POCharRef* GetCharRef() const { return m_charRef.Get(); }
  int GetInUse() const { return m_inUse; }
  void SetInUse(int flag) { m_inUse = flag; }
  PNode* GetOwner() const { return m_owner.Get(); }
  void SetOwner(PNode* owner) { m_owner = owner; }

 private:
  PNodeHandle<POCharRef> m_charRef;
  int m_inUse = 0;
  PNodeHandle<PNode> m_owner;
};

// A level's pool of char refs of one character file, one per pool name: sized by the largest
// count its behaviours ask for (one slot while a level-editor level is played).
class PSharedCharacter : public PNode {
  PNODE_CLASS(PSharedCharacter, PNode)

 public:
  PSharedCharacter() = default;
  // Deletes the slots.
  ~PSharedCharacter() override;

  // The node's clean-up, then every slot is released.
  void FinalCleanup() override;
  // Stores the level, sizes the pool and marks the node initialised.
  void Init(PLevel* level);

  // Appended; an initialised pool is resized; the behaviour's pool becomes this one.
  void AddBehaviour(PSharedCharacterBehaviour* behaviour);
  // Removed; an initialised pool is resized.
  void RemoveBehaviour(PSharedCharacterBehaviour* behaviour);
  int GetBehaviourCount() const { return m_behaviours.GetCount(); }
  // Grows to the wanted size with new slots, or shrinks by releasing free slots from the end.
  void Update();

  // The first free slot's char ref, now in use for the owner; null when none is free.
  POCharRef* Acquire(PNode* owner);
  // The slot of the char ref hides it and becomes free (its owner stays recorded); false when
  // no slot holds it.
  bool GiveBack(POCharRef* charRef);

  int GetSlotCount() const { return m_slots.GetCount(); }
  PSharedCharacterData* GetSlot(int i) const { return m_slots[i]; }
  POCharRef* GetCharRef(int i) const { return m_slots[i]->GetCharRef(); }
  PLevel* GetLevel() const { return m_level; }

 private:
  PNodeHandleArray<PSharedCharacterBehaviour> m_behaviours;
  PArray<PSharedCharacterData> m_slots;
  PLevel* m_level = nullptr;
};

// Clones a worker behaviour a number of times and hands out char refs from a shared pool,
// placing each at the next of a set of transform objects. The game's traffic, special-effect
// and emitter servers derive from it.
//
// Block: CharCount (int32), BehaviourName, TransformObjectName, SharedCharacterName (strings),
// FixedBehaviourPlacements (int32).
class PSharedCharacterServer : public PBehaviour {
  PNODE_CLASS(PSharedCharacterServer, PBehaviour)

 public:
  PSharedCharacterServer() = default;
  ~PSharedCharacterServer() override;

  // The behaviour's clone, with CharCount - 1 more clones of the first worker for it.
  PNode* Clone(PNode* target) override;
  // The level drops the server; the workers are deactivated; the server leaves its pool's
  // users.
  void FinalCleanup() override;
  // Joins the level's servers; makes the worker clones once.
  void PreInitOnce(PDNode* group) override;
  // Resolves the pool's behaviour and the transform objects and joins the pool's users.
  void InitOnce(PDNode* group) override;
  // Every worker clone SetActive(0).
  virtual void DeactivateBehaviours();

  // A char ref from the pool for the asking node (may be null), placed at the next transform
  // object; null when the pool has none free.
  POCharRef* GetCharRef(PNode* asking);
  POCharRef* GetFreeCharRef() { return GetCharRef(nullptr); }
  // Remembered as the last given back and returned to the pool.
  void GiveBackCharRef(POCharRef* charRef);
  int GetActiveBehavioursCount();
  // The group's object named so, then those named so followed by 1, 2, 3, ... while found.
  void SetTransformObject(PDNode* group, const char* name);
  // The object becomes the first transform object; the transform char ref is cleared.
  void SetTransformCharRefObject(PObject* object, PNode* second);
  void ResetTransformObjects() { m_transformObjects.Clear(); }
  // The server no longer draws from its pool's behaviour.
  void DetachSharedBehaviour() { m_shared = nullptr; }

  PNodeHandleArray<PBehaviour>& GetBehaviours() { return m_behaviours; }
  const char* GetBehaviourName() const { return m_behaviourName.c_str(); }
  void SetBehaviourName(const char* name) { m_behaviourName = name != nullptr ? name : ""; }
  // In force and as authored, as the behaviour's.
  int GetCharCount() const { return m_charCount; }
  int GetAuthoredCharCount() const { return m_authoredCharCount; }
  void SetCharCount(int n) {
    m_authoredCharCount = n;
    m_charCount = ScaleSharedCharCount(n, this);
  }
  const char* GetSharedCharacterName() const { return m_sharedName.c_str(); }
  void SetSharedCharacterName(const char* name) { m_sharedName = name != nullptr ? name : ""; }
  const char* GetTransformObjectName() const { return m_transformName.c_str(); }
  void SetTransformObjectName(const char* name) { m_transformName = name != nullptr ? name : ""; }
  PObject* GetLastGivenTransformObject() const { return m_lastTransform.Get(); }
  POCharRef* GetLastGivenCharRef() const { return m_lastGiven.Get(); }
  POCharRef* GetLastGivenBack() const { return m_lastGivenBack.Get(); }
  int GetFixedBehaviourPlacements() const { return m_fixedPlacements; }
  void SetFixedBehaviourPlacements(int flag) { m_fixedPlacements = flag; }
  PSharedCharacterBehaviour* GetSharedBehaviour() const { return m_shared.Get(); }
  PNodeHandleArray<PObject>& GetTransformObjects() { return m_transformObjects; }

 private:
  PString m_behaviourName;
  PNodeHandleArray<PBehaviour> m_behaviours;
  PNodeHandleArray<PObject> m_transformObjects;
  PNodeHandle<POCharRef> m_transformCharRef;
  PString m_transformName;
  int m_nextPlacement = 0;
  int m_charCount = 0;
  int m_authoredCharCount = 0;
  PString m_sharedName;
  PNodeHandle<PSharedCharacterBehaviour> m_shared;
  PNodeHandle<POCharRef> m_lastGiven;
  PNodeHandle<POCharRef> m_lastGivenBack;
  PNodeHandle<PObject> m_lastTransform;
  int m_fixedPlacements = 0;
};

// The shared characters as the level's pools.
class ISharedCharacters;
ISharedCharacters& SharedCharactersProvider();
