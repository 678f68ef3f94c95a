/*
 * Shares a small set of hidden char refs among many users, so that a level need not hold one
 * character per user. A PSharedCharacterBehaviour declares the character and registers with the
 * level; behaviours that belong together feed one PSharedCharacter pool, whose slots each hold one
 * char ref. A PSharedCharacterServer finds such a behaviour by name in InitOnce and owns a list of
 * worker behaviours. A request runs from the server through the behaviour to the pool's Acquire,
 * and the server then places the result on one of its transform objects. Giving back takes the
 * same path and hides the char ref again.
 */
#include "scene/chars/PSharedCharacter.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "engine/IGameState.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/PLevel.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/IEntities.h"
#include "scene/nodes/PNodeHandleArrayRow.h"

PNODE_DESCRIPTION(PSharedCharacterBehaviour) {
  using S = PSharedCharacterBehaviour;
  // The CharCount attribute reads the authored count, while the script method GetCharCount reads
  // the count in use, so the two can differ. The script name GetCharRef is bound to
  // GetFreeCharRef, not to the C++ GetCharRef that takes the asking node.
  static constexpr PClassRow kRows[] = {
      Attr::String<&S::GetCharacterFileName, &S::SetCharacterFileName>("CharacterFileName")
          .Listed(1),
      Attr::String<&S::GetEntityName, &S::SetEntityName>("EntityName").Listed(2),
      Attr::Int<&S::GetAuthoredCharCount, &S::SetCharCount>("CharCount").Listed(3),
      Script::Action<&S::GiveBackCharRef>("GiveBackCharRef"),
      Script::Method<&S::GetFreeCharRef>("GetCharRef"),
      Script::Method<&S::GetCharacterFileName>("GetCharacterFileName"),
      Script::Action<&S::SetCharacterFileName>("SetCharacterFileName"),
      Script::Method<&S::GetCharCount>("GetCharCount"),
      Script::Action<&S::SetCharCount>("SetCharCount"),
      Script::Method<&S::GetEntityName>("GetEntityName"),
      Script::Action<&S::SetEntityName>("SetEntityName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "SharedCharacterBehaviour",
      .rows = kRows,
  };
};
PNODE_DEFINE(PSharedCharacterBehaviour);

PNODE_DESCRIPTION(PSharedCharacter) {
  static constexpr PClassDescription kDescription{
      .typeName = "SharedCharacter",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PSharedCharacter);

PNODE_DESCRIPTION(PSharedCharacterServer) {
  using S = PSharedCharacterServer;
  static void SetTransformObjectRow(S & server, PDNode * group, const char* name) {
    server.SetTransformObject(group, name);
  }
  static constexpr PClassRow kRows[] = {
      Attr::Int<&S::GetAuthoredCharCount, &S::SetCharCount>("CharCount").Listed(1),
      Attr::String<&S::GetBehaviourName, &S::SetBehaviourName>("BehaviourName").Listed(2),
      Attr::String<&S::GetTransformObjectName, &S::SetTransformObjectName>("TransformObjectName")
          .Listed(3),
      Attr::String<&S::GetSharedCharacterName, &S::SetSharedCharacterName>("SharedCharacterName")
          .Listed(4),
      Attr::Bool<&S::GetFixedBehaviourPlacements, &S::SetFixedBehaviourPlacements>(
          "FixedBehaviourPlacements")
          .Listed(5),
      Script::Method<&S::GetActiveBehavioursCount>("GetActiveBehavioursCount"),
      Script::Action<&SetTransformObjectRow>("SetTransformObject"),
      Script::Action<&S::SetTransformCharRefObject>("SetTransformCharRefObject"),
      Script::Action<&S::ResetTransformObjects>("ResetTransformObjects"),
      Script::Action<&S::DeactivateBehaviours>("DeactivateBehaviours"),
      NodeHandleArrayRow<S, PBehaviour, &S::GetBehaviours>("GetBehaviours"),
      Script::Action<&S::GiveBackCharRef>("GiveBackCharRef"),
      Script::Method<&S::GetFreeCharRef>("GetCharRef"),
      Script::Method<&S::GetBehaviourName>("GetBehaviourName"),
      Script::Action<&S::SetBehaviourName>("SetBehaviourName"),
      Script::Method<&S::GetCharCount>("GetCharCount"),
      Script::Action<&S::SetCharCount>("SetCharCount"),
      Script::Method<&S::GetSharedCharacterName>("GetSharedCharacterName"),
      Script::Action<&S::SetSharedCharacterName>("SetSharedCharacterName"),
      Script::Method<&S::GetTransformObjectName>("GetTransformObjectName"),
      Script::Action<&S::SetTransformObjectName>("SetTransformObjectName"),
      Script::Method<&S::GetLastGivenTransformObject>("GetLastGivenTransformObject"),
      Script::Method<&S::GetLastGivenCharRef>("GetLastGivenCharRef"),
      Script::Action<&S::SetFixedBehaviourPlacements>("SetFixedBehaviourPlacements"),
      Script::Method<&S::GetFixedBehaviourPlacements>("GetFixedBehaviourPlacements"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "SharedCharacterServer",
      .rows = kRows,
  };
};
PNODE_DEFINE(PSharedCharacterServer);

namespace {

constexpr char kSlotSuffix[] = "_Shared";

// The level of the group (the current level when the group has none).
PLevel* LevelOf(PDNode* group) {
  if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    if (PLevel* level = static_cast<PGroup*>(group)->GetLevel()) {
      return level;
    }
  }
  return GetCurrentLevel();
}

PGroup* AsGroup(PDNode* node) {
  return node != nullptr && node->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(node) : nullptr;
}

// Downcast checked by node type id. Null or a node of another type gives null, so the result of a
// lookup by name can be passed straight in.
template <class T>
T* As(PNode* node) {
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

// The level's pools of shared characters.
class SharedCharacterPools final : public ISharedCharacters {
 public:
  PSharedCharacter* CreateSharedCharacter(PDNode* behaviour) override {
    // The interface hands over plain PDNode pointers, so the type is checked here; a node that is
    // not a shared character behaviour gets no pool.
    auto* declaring = As<PSharedCharacterBehaviour>(behaviour);
    return declaring != nullptr ? declaring->CreatePool() : nullptr;
  }
  const char* GetSharedCharacterName(PSharedCharacter* character) override {
    return character->GetName();
  }
  void SetSharedCharacterLevel(PSharedCharacter* character, PLevel& level) override {
    character->Init(&level);
  }
  void AddSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) override {
    if (auto* declaring = As<PSharedCharacterBehaviour>(behaviour)) {
      character->AddBehaviour(declaring);
    }
  }
  void RemoveSharedCharacterBehaviour(PSharedCharacter* character, PDNode* behaviour) override {
    if (auto* declaring = As<PSharedCharacterBehaviour>(behaviour)) {
      character->RemoveBehaviour(declaring);
    }
  }
  int GetSharedCharacterBehaviourCount(PSharedCharacter* character) override {
    return character->GetBehaviourCount();
  }
  // Cleanup and deletion are separate steps. The char refs are let go by the cleanup, since the
  // pool's destructor does not call Release on its slots.
  void CleanupSharedCharacter(PSharedCharacter* character) override { character->FinalCleanup(); }
  void DeleteSharedCharacter(PSharedCharacter* character) override { delete character; }
};

// The class adds no data of its own, so this one object can serve any level; the state lives in
// the pools passed to its methods.
SharedCharacterPools g_pools;

}  // namespace

// Picks the group a node works in: the group given by the pass, else the node's parent group, else
// its parent if that is a group. The result may be null. The node itself must not be null unless a
// group is given.
PGroup* GroupForPass(PDNode* group, PDNode* node) {
  if (PGroup* given = AsGroup(group)) {
    return given;
  }
  if (PGroup* parentGroup = AsGroup(node->GetParentGroup())) {
    return parentGroup;
  }
  return AsGroup(node->GetParent());
}

// Scales an authored count by the settings' multiplier, rounding to nearest. With a multiplier of
// 0.5, 5 gives 3.0 and so 3, while 2 gives 1.5 and so 1. Scaling never yields less than 1, even
// for 0. Without settings, or while binaries are created, the count stays as authored apart from
// the upper limit. The owner serves only the error message and may be null.
int ScaleSharedCharCount(int n, const PNode* owner) {
  PSettings* settings = GetSettings();
  int count = n;
  if (settings != nullptr && settings->GetCreateBinaries() == 0) {
    // The upper test compares with 2 to the power of 31, because converting a float that large to
    // int is undefined.
    const float scaled = settings->GetSharedCharacterCountMultiplier() * float(n) + 0.5f;
    // NaN and products below 2 give 1.
    count = !(scaled >= 2.0f)         ? 1
            : scaled >= 2147483648.0f ? std::numeric_limits<int>::max()
                                      : int(scaled);
  }
  // Applies to unscaled counts too, so no path returns more than the limit.
  if (count > kMaxSharedCharCount) {
    PENGINE_ERROR("%s '%s': CharCount %d is more than %d (clamped)",
                  owner != nullptr ? owner->GetTypeName() : "shared character",
                  owner != nullptr ? owner->GetName() : "", count, kMaxSharedCharCount);
    count = kMaxSharedCharCount;
  }
  return count;
}

ISharedCharacters& SharedCharactersProvider() { return g_pools; }

// --- PSharedCharacterBehaviour ---

PSharedCharacterBehaviour::~PSharedCharacterBehaviour() {
  PSharedCharacter* pool = m_pool.Get();
  // FinalCleanup has already left the pool and cleared the handle, so this only matters for a
  // behaviour deleted without that cleanup.
  if (pool != nullptr && GetNodeState() != kCleanedUp) {
    pool->RemoveBehaviour(this);
  }
}

void PSharedCharacterBehaviour::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  if (PLevel* level = LevelOf(GroupForPass(group, this))) {
    level->AddSharedCharacterBehaviour(this);
  }
}

void PSharedCharacterBehaviour::FinalCleanup() {
  PBehaviour::FinalCleanup();
  // The servers' workers are switched off before this behaviour leaves its pool, so they do not go
  // on running with a shared character whose source is going away.
  for (int i = 0; i < m_users.GetCount(); ++i) {
    if (PSharedCharacterServer* user = m_users.Get(i)) {
      user->DeactivateBehaviours();
      user->DetachSharedBehaviour();
    }
  }
  m_users.Clear();
  PLevel* level = LevelOf(GroupForPass(nullptr, this));
  // The level is told first when there is one; the pool is addressed directly only when no level
  // can be found.
  if (level != nullptr) {
    level->RemoveSharedCharacterBehaviour(this);
  } else if (PSharedCharacter* pool = m_pool.Get()) {
    pool->RemoveBehaviour(this);
  }
  // Cleared last, because the branch above still reads it. The destructor then finds no pool and
  // does not remove the behaviour twice.
  m_pool = nullptr;
}

PSharedCharacter* PSharedCharacterBehaviour::CreatePool() {
  return PSharedCharacter::CreateNamed(GetFullName().c_str());
}

POCharRef* PSharedCharacterBehaviour::GetCharRef(PNode* owner) {
  PSharedCharacter* pool = m_pool.Get();
  // Null when there is no pool yet or when every usable slot is taken. Callers must expect this,
  // and the use count rises only on success.
  POCharRef* charRef = pool != nullptr ? pool->Acquire(owner) : nullptr;
  if (charRef != nullptr) {
    ++m_inUse;
  }
  return charRef;
}

void PSharedCharacterBehaviour::GiveBackCharRef(POCharRef* charRef) {
  if (PSharedCharacter* pool = m_pool.Get()) {
    pool->GiveBack(charRef);
  }
  --m_inUse;
}

void PSharedCharacterBehaviour::AddUser(PSharedCharacterServer* server) {
  if (server != nullptr && !m_users.Contains(server)) {
    m_users.Add(server);
  }
}

// --- PSharedCharacterData ---

bool PSharedCharacterData::Create(const char* name, const char* fileName, PGroup* group,
                                  const char* entityName) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  if (charRef == nullptr) {
    return false;
  }
  charRef->SetCharFileName(fileName);
  m_charRef = charRef;
  if (group != nullptr) {
    group->AddChild(charRef);
  }
  // The entity is optional: if the level has no entity list or the entity cannot be created, the
  // slot still counts as made. Its name joins the slot name and the entity name, so slot
  // "Guard_Shared0" with entity "Brain" gives "Guard_Shared0_Brain", which keeps the entities of
  // different slots apart.
  if (entityName != nullptr && entityName[0] != '\0') {
    PLevel* level = LevelOf(group);
    auto* entities = level != nullptr ? As<PLevelEntities>(level->GetLevelEntities()) : nullptr;
    PEntity* entity = entities != nullptr ? entities->CreateEntity(entityName, group) : nullptr;
    if (entity != nullptr) {
      char entityFullName[256];
      std::snprintf(entityFullName, sizeof entityFullName, "%s_%s", name, entityName);
      entity->SetName(entityFullName);
      charRef->SetEntity(entity);
      entity->SetCharRefName(charRef->GetName());
      if (group != nullptr) {
        group->AddChild(entity);
      }
    }
  }
  // A pooled char ref starts hidden, and neither Acquire nor the server's GetCharRef shows it.
  // Whoever takes it must make it visible.
  charRef->SetVisible(0);
  charRef->SetInitialVisibility(0);
  return true;
}

void PSharedCharacterData::Release() {
  POCharRef* charRef = m_charRef.Get();
  // The handle is emptied before anything else, so a second Release does nothing. A char ref that
  // is already cleaned up is left alone.
  m_charRef = nullptr;
  if (charRef == nullptr || charRef->GetNodeState() == PNode::kCleanedUp) {
    return;
  }
  PDNode* group = charRef->GetParent();
  charRef->FinalCleanup();
  // While its group is cleaned up the char ref stays its child and goes with it.
  if (group != nullptr && group->GetNodeState() == PNode::kCleanedUp) {
    return;
  }
  if (group != nullptr) {
    // Unlinked before the delete, so the group is not left with a pointer to a deleted child.
    group->RemoveChild(charRef);
  }
  delete charRef;
}

const char* PSharedCharacterData::DumpInto(PString& text) {
  PNode* owner = m_owner.Get();
  // A slot taken without an owner, or whose owner is gone, is reported as unused even though its
  // flag is still set.
  if (m_inUse != 0 && owner != nullptr) {
    text.Append("PSharedCharacterData: Owner... \n");
    owner->DumpInto(text);
  } else {
    text.Append("PSharedCharacterData: Unused!\n");
  }
  return text.c_str();
}

// --- PSharedCharacter ---

PSharedCharacter::~PSharedCharacter() {
  // The pool owns its slots. They are deleted without Release, so FinalCleanup should have run
  // before.
  for (PSharedCharacterData* slot : m_slots) {
    delete slot;
  }
  m_slots.Clear();
}

void PSharedCharacter::FinalCleanup() {
  PNode::FinalCleanup();
  for (PSharedCharacterData* slot : m_slots) {
    slot->Release();
  }
}

void PSharedCharacter::Init(PLevel* level) {
  m_level = level;
  // Behaviours added before this point are only collected; the slots for all of them are built
  // here in one go. Once the node is initialized, each added or removed behaviour triggers its own
  // Update.
  Update();
  SetNodeState(kInitialized);
}

void PSharedCharacter::AddBehaviour(PSharedCharacterBehaviour* behaviour) {
  if (behaviour == nullptr) {
    return;
  }
  m_behaviours.Add(behaviour);
  if (IsInitialized()) {
    Update();
  }
  behaviour->SetPool(this);
}

void PSharedCharacter::RemoveBehaviour(PSharedCharacterBehaviour* behaviour) {
  m_behaviours.Remove(behaviour);
  // The remaining behaviours decide the new size. Slots in use survive the shrinking.
  if (IsInitialized()) {
    Update();
  }
}

// Brings the number of slots to the largest CharCount among the behaviours, not to their sum:
// counts of 3 and 5 share 5 slots. A user can therefore find the pool empty although its own count
// is not used up.
void PSharedCharacter::Update() {
  int wanted = 0;
  for (int i = 0; i < m_behaviours.GetCount(); ++i) {
    if (PSharedCharacterBehaviour* behaviour = m_behaviours.Get(i)) {
      wanted = behaviour->GetCharCount() > wanted ? behaviour->GetCharCount() : wanted;
    }
  }
  // Overrides the behaviours' counts, whatever they ask for.
  if (GameState().PlayingCementLevel()) {
    wanted = 1;
  }
  PSharedCharacterBehaviour* first = m_behaviours.GetCount() > 0 ? m_behaviours.Get(0) : nullptr;
  // New slots take their names, character file, entity and group from the first behaviour alone,
  // so the other behaviours of the pool get that character too.
  if (m_slots.GetCount() < wanted && first != nullptr) {
    const PString fullName = first->GetFullName();
    PGroup* group = GroupForPass(nullptr, first);
    for (int i = m_slots.GetCount(); i < wanted; ++i) {
      char name[256];
      std::snprintf(name, sizeof name, "%s%s%d", fullName.c_str(), kSlotSuffix, i);
      auto* slot = new PSharedCharacterData;
      if (!slot->Create(name, first->GetCharacterFileName(), group, first->GetEntityName())) {
        delete slot;
        // Leaves the pool smaller than wanted. The next Update tries again, since it starts from
        // the slots that exist.
        break;
      }
      m_slots.Add(slot);
    }
  }
  // Negative when creation fell short, and then nothing is removed. With 5 slots, 3 wanted and
  // slot 4 in use, slots 3 and 2 go and slot 4 stays.
  int surplus = m_slots.GetCount() - wanted;
  for (int i = m_slots.GetCount() - 1; i >= 0 && surplus > 0; --i) {
    PSharedCharacterData* slot = m_slots[i];
    // A char ref that is handed out must not vanish under its user. GiveBack does not trim, so
    // such a slot stays until a later Update finds it free.
    if (slot->GetInUse() != 0) {
      continue;
    }
    m_slots.RemoveAt(i);
    slot->Release();
    delete slot;
    --surplus;
  }
}

POCharRef* PSharedCharacter::Acquire(PNode* owner) {
  for (PSharedCharacterData* slot : m_slots) {
    // The char ref is held by a handle and may have been deleted elsewhere, so a free slot without
    // one is passed over.
    if (slot->GetInUse() == 0 && slot->GetCharRef() != nullptr) {
      slot->SetOwner(owner);
      slot->SetInUse(1);
      return slot->GetCharRef();
    }
  }
  return nullptr;
}

bool PSharedCharacter::GiveBack(POCharRef* charRef) {
  if (charRef == nullptr) {
    return false;
  }
  for (PSharedCharacterData* slot : m_slots) {
    // Slots are matched by pointer. A char ref from another pool is neither hidden nor changed,
    // and the answer is false.
    if (slot->GetCharRef() == charRef) {
      charRef->SetVisible(0);
      slot->SetInUse(0);
      return true;
    }
  }
  return false;
}

// --- PSharedCharacterServer ---

PSharedCharacterServer::~PSharedCharacterServer() {
  // Takes the server off the user list, which the behaviour walks in its own cleanup.
  if (PSharedCharacterBehaviour* shared = m_shared.Get()) {
    shared->RemoveUser(this);
  }
}

PNode* PSharedCharacterServer::Clone(PNode* target) {
  return CloneWithValues(
      *this, target, [](PSharedCharacterServer& self, PSharedCharacterServer& into) {
        PBehaviour* first = self.m_behaviours.GetCount() > 0 ? self.m_behaviours.Get(0) : nullptr;
        PGroup* group = GroupForPass(nullptr, &self);
        if (first != nullptr) {
          for (int i = 1; i < self.m_charCount; ++i) {
            PNode* copy = first->Clone(nullptr);
            // A copy that is not a behaviour cannot serve as a worker; it is deleted here because
            // nothing else has taken it over yet.
            PBehaviour* worker = As<PBehaviour>(copy);
            if (worker == nullptr) {
              delete copy;
              continue;
            }
            into.m_behaviours.Add(worker);
            if (group != nullptr) {
              group->AddChild(worker);
            }
            // The copied worker targets the new server, not the one being cloned.
            worker->AddTarget(&into);
          }
        }
        into.m_transformName = self.m_transformName;
        into.m_behaviourName = self.m_behaviourName;
        into.m_sharedName = self.m_sharedName;
        into.SetCharCount(self.m_authoredCharCount);
      });
}

void PSharedCharacterServer::FinalCleanup() {
  PBehaviour::FinalCleanup();
  if (PLevel* level = LevelOf(GroupForPass(nullptr, this))) {
    level->RemoveSharedCharacterServer(this);
  }
  DeactivateBehaviours();
  PSharedCharacterBehaviour* shared = m_shared.Get();
  // A behaviour that was cleaned up first has already emptied its user list.
  if (shared != nullptr && shared->GetNodeState() != kCleanedUp) {
    shared->RemoveUser(this);
  }
}

void PSharedCharacterServer::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  PGroup* owner = GroupForPass(group, this);
  if (PLevel* level = LevelOf(owner)) {
    level->AddSharedCharacterServer(this);
  }
  // Workers are made only once: a server that already has some, for example from Clone, keeps
  // them. Without a worker name or a group there is nothing to look up.
  if (m_behaviours.GetCount() != 0 || m_behaviourName.IsEmpty() || owner == nullptr) {
    return;
  }
  PBehaviour* worker = As<PBehaviour>(owner->GetDependencyNodeByName(m_behaviourName.c_str()));
  if (worker == nullptr) {
    return;
  }
  for (int i = 0; i < m_charCount; ++i) {
    PBehaviour* clone = worker->CloneForOwner(nullptr, this);
    if (clone == nullptr) {
      continue;
    }
    char name[256];
    // Appends the index to the clone's name, so clones named "Walk" become "Walk0", "Walk1" and so
    // on.
    std::snprintf(name, sizeof name, "%s%d", clone->GetName(), i);
    clone->SetName(name);
    // CloneForOwner may hand back the worker itself, which was found through the group and must
    // not be added as a child again.
    if (clone != worker) {
      owner->AddChild(clone);
    }
    m_behaviours.Add(clone);
    clone->AddTarget(this);
  }
}

void PSharedCharacterServer::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  PGroup* owner = GroupForPass(group, this);
  PSharedCharacterBehaviour* shared = nullptr;
  // With an entity, the shared behaviour is looked for only among that entity's behaviours, with
  // no fallback to the group. If nothing is found the handle stays empty and GetCharRef gives
  // null.
  if (PDNode* entity = GetEntity()) {
    shared =
        As<PSharedCharacterBehaviour>(Entities().GetBehaviourByName(entity, m_sharedName.c_str()));
  } else if (owner != nullptr) {
    shared = As<PSharedCharacterBehaviour>(owner->GetDependencyNodeByName(m_sharedName.c_str()));
  }
  m_shared = shared;
  if (!m_transformName.IsEmpty()) {
    SetTransformObject(owner, m_transformName.c_str());
  }
  if (shared != nullptr) {
    shared->AddUser(this);
  }
}

void PSharedCharacterServer::DeactivateBehaviours() {
  for (int i = 0; i < m_behaviours.GetCount(); ++i) {
    if (PBehaviour* worker = m_behaviours.Get(i)) {
      worker->SetActive(false);
    }
  }
}

int PSharedCharacterServer::GetActiveBehavioursCount() {
  int active = 0;
  for (int i = 0; i < m_behaviours.GetCount(); ++i) {
    PBehaviour* worker = m_behaviours.Get(i);
    active += worker != nullptr && worker->GetActive() ? 1 : 0;
  }
  return active;
}

void PSharedCharacterServer::SetTransformObject(PDNode* group, const char* name) {
  // The old list goes even when the group or the name turns out to be unusable, so passing null
  // empties the placements.
  m_transformObjects.Clear();
  PGroup* owner = AsGroup(group);
  if (owner == nullptr || name == nullptr) {
    return;
  }
  if (PObject* object = As<PObject>(owner->GetObjectByName(name))) {
    m_transformObjects.Add(object);
  }
  // Numbered names are tried until the first gap. For "Spot" the list becomes Spot, Spot1, Spot2;
  // if Spot3 is missing, an existing Spot4 is not reached. A missing plain "Spot" does not stop
  // the numbered search.
  for (int i = 1;; ++i) {
    char numbered[256];
    std::snprintf(numbered, sizeof numbered, "%s%d", name, i);
    PObject* object = As<PObject>(owner->GetObjectByName(numbered));
    if (object == nullptr) {
      break;
    }
    m_transformObjects.Add(object);
  }
}

void PSharedCharacterServer::SetTransformCharRefObject(PObject* object, PNode* /*second*/) {
  // Replaces the first placement and keeps the later ones in order; with an empty list the object
  // becomes the only placement. Null leaves the list as it is and only clears the char ref link
  // below.
  if (object != nullptr) {
    std::vector<PObject*> objects{object};
    for (int i = 1; i < m_transformObjects.GetCount(); ++i) {
      objects.push_back(m_transformObjects.Get(i));
    }
    m_transformObjects.Clear();
    for (PObject* placement : objects) {
      m_transformObjects.Add(placement);
    }
  }
  m_transformCharRef = nullptr;
}

POCharRef* PSharedCharacterServer::GetCharRef(PNode* asking) {
  PSharedCharacterBehaviour* shared = m_shared.Get();
  POCharRef* charRef = shared != nullptr ? shared->GetCharRef(asking) : nullptr;
  if (charRef == nullptr) {
    m_lastGiven = nullptr;
    return nullptr;
  }
  const int count = m_transformObjects.GetCount();
  if (count > 0) {
    // With fixed placements each listed worker has its own spot: worker 4 with 3 placements gets 4
    // % 3 = 1. An asking node that is not in the list takes the next spot in turn.
    if (asking != nullptr && m_fixedPlacements != 0) {
      const int k = m_behaviours.IndexOf(As<PBehaviour>(asking));
      if (k >= 0) {
        m_nextPlacement = k % count;
      }
    }
    // The list may have become shorter since the last request, because replacing the placements
    // does not reset the index.
    if (m_nextPlacement >= count) {
      m_nextPlacement = 0;
    }
    PObject* placement = m_transformObjects.Get(m_nextPlacement);
    m_lastTransform = placement;
    // When the placement object is gone, the char ref keeps the matrix it had, but the turn still
    // moves on.
    if (placement != nullptr) {
      charRef->SetLocalMatrix(placement->GetWorldMatrix());
    }
    // Moves on in a circle: with 3 placements, index 2 is followed by 0.
    m_nextPlacement = m_nextPlacement + 1 >= count ? 0 : m_nextPlacement + 1;
  }
  m_lastGiven = charRef;
  return charRef;
}

void PSharedCharacterServer::GiveBackCharRef(POCharRef* charRef) {
  // Recorded even when there is no shared behaviour to pass the char ref on to.
  m_lastGivenBack = charRef;
  if (PSharedCharacterBehaviour* shared = m_shared.Get()) {
    shared->GiveBackCharRef(charRef);
  }
}
