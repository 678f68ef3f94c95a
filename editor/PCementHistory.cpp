/*
 * Keeps the editor's undo history: a list of records in the order of the edits and an index,
 * m_current, of the last one in force. The static Record functions make a record of an edit and
 * pass it to the current manager, which owns it; undo and redo move the index along the list. Move
 * and rotate records hold the value before and after. Create and delete records hold the object
 * itself, take it out of the level or put it back, and destroy it if they are deleted while it is
 * out. Record memory comes from a pool of equal blocks.
 */
#include "editor/PCementHistory.h"

#include <cstdlib>

#include "editor/PCementGrid.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"

namespace {

// The character joins the level's characters unless it is among them.
void KeepCharacterListed(POCharRef* object) {
  // Both TakeOut and PutBack end here, so the character of an object that is out of the layer
  // stays in the level's list until Destroy removes it. The Contains test avoids a second entry.
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PCharacter* character = object->GetCharacter();
  if (characters != nullptr && character != nullptr &&
      !characters->GetCharacters().Contains(character)) {
    characters->AddCharacter(character, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The record base

namespace {

// Every record class fits a block (checked at the end of the file).
constexpr std::size_t kRecordBlock = 112;
// Blocks are made this many at a time, side by side, so records made in turn lie together.
constexpr std::size_t kBlocksPerChunk = 256;

// Blocks of records gone (and of chunks not used yet), each holding the next one. Chunks are
// kept for the process: they hold at most the most records an editing session had at once.
void* g_freeRecords = nullptr;

// Pops the first free block, making a new chunk when none is left. Null means that the size
// exceeds a block or that memory ran out. The list has no lock, so records must be made and
// deleted on one thread.
void* TakeRecordBlock(std::size_t size) noexcept {
  if (size > kRecordBlock) {
    return nullptr;
  }
#if defined(KORVANTA_ASAN)
  // Here each block is an allocation of its own, so that the address sanitizer can notice the use
  // of a deleted record; a block reused from the pool would hide it.
  return ::operator new(kRecordBlock, std::nothrow);
#else
  if (g_freeRecords == nullptr) {
    // One chunk is 112 * 256 = 28672 bytes. As 112 is a multiple of 16, every block in it keeps a
    // 16-byte alignment of the chunk's start.
    auto* chunk = static_cast<char*>(::operator new(kRecordBlock* kBlocksPerChunk, std::nothrow));
    if (chunk == nullptr) {
      return nullptr;
    }
    // Runs from block 255 down to 0 and puts each at the head, so block 0 ends up first and a
    // fresh chunk is handed out in rising address order. The test before the decrement ends the
    // loop without an unsigned index running below zero.
    for (std::size_t i = kBlocksPerChunk; i-- > 0;) {
      void* block = chunk + i * kRecordBlock;
      *static_cast<void**>(block) = g_freeRecords;
      g_freeRecords = block;
    }
  }
  void* block = g_freeRecords;
  g_freeRecords = *static_cast<void**>(block);
  return block;
#endif
}

// The record's destructor has already run, so the first bytes of the block are free to hold the
// link. The block goes to the head and is the next one handed out.
void GiveRecordBlock(void* block) noexcept {
  if (block == nullptr) {
    return;
  }
#if defined(KORVANTA_ASAN)
  ::operator delete(block);
#else
  *static_cast<void**>(block) = g_freeRecords;
  g_freeRecords = block;
#endif
}

}  // namespace

// A throwing operator new must not return null, since the constructor would then run on it. The
// program stops instead, also for a class larger than a block.
void* PCementHistoryNode::operator new(std::size_t size) {
  void* block = TakeRecordBlock(size);
  if (block == nullptr) {
    std::abort();
  }
  return block;
}

// Null is allowed here: the new expression then skips the constructor and yields null, and the
// caller has to test for it.
void* PCementHistoryNode::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return TakeRecordBlock(size);
}

void PCementHistoryNode::operator delete(void* block) noexcept { GiveRecordBlock(block); }

// The language calls this form only if a constructor throws during a nothrow new; the plain form
// above serves every ordinary delete.
void PCementHistoryNode::operator delete(void* block, const std::nothrow_t&) noexcept {
  GiveRecordBlock(block);
}

PNODE_DESCRIPTION(PCementHistoryNode) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNode"};
};
PNODE_DEFINE(PCementHistoryNode);

// Undo and Redo ask this first and return without changing m_undone when it is true. The manager
// still moves its index past the record, so a lost object does not block the rest of the history.
bool PCementHistoryNode::ObjectGone(const PNode* object) {
  if (object != nullptr) {
    return false;
  }
  PENGINE_WARNING("undo history: the object of '%s' is gone; nothing to undo or redo", GetName());
  return true;
}

// Nothing is destroyed here: the object and its entity only leave their parents, and the object
// keeps its pointer to the entity, through which PutBack and Destroy find it later. The object
// must not be null; a missing parent, character or entity is skipped.
void PCementHistoryNode::TakeOut(POCharRef* object) {
  object->SetVisible(0);
  if (PDNode* parent = object->GetParent()) {
    parent->RemoveChild(object);
  }
  if (PCharacter* character = object->GetCharacter()) {
    character->AttachCharRef(object);
  }
  if (PDNode* entity = object->GetEntity()) {
    if (PDNode* parent = entity->GetParent()) {
      parent->RemoveChild(entity);
    }
  }
  KeepCharacterListed(object);
}

// The object goes into the layer being edited now, which need not be the one it was taken from.
// The entity follows it into the same layer.
void PCementHistoryNode::PutBack(POCharRef* object) {
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  PLayer* layer = location != nullptr ? location->GetEditLayer() : nullptr;
  if (layer == nullptr) {
    PENGINE_WARNING("undo history: no edited layer to put '%s' back into", object->GetName());
    return;
  }
  layer->AddChild(object);
  object->SetVisible(1);
  if (PDNode* entity = object->GetEntity()) {
    layer->AddChild(entity);
  }
  KeepCharacterListed(object);
}

// Ends the life of an object that is out of the level. The entity is cleaned up and unlinked
// first, so the object's own cleanup no longer reaches it, and the state tests prevent a second
// cleanup of either.
void PCementHistoryNode::Destroy(POCharRef* object) {
  PDNode* entity = object->GetEntity();
  if (entity != nullptr) {
    if (entity->GetNodeState() != kCleanedUp) {
      entity->FinalCleanup();
    }
    object->SetEntity(nullptr);
  }
  if (object->GetNodeState() != kCleanedUp) {
    object->FinalCleanup();
  }
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PCharacter* character = object->GetCharacter();
  if (characters != nullptr && character != nullptr &&
      characters->GetCharacters().Contains(character)) {
    // The character leaves the level's list while the object still exists; after the delete below
    // it must not refer to that object.
    character->ClearCharRef();
    characters->RemoveCharacter(character);
  }
  delete object;
  delete entity;
}

// Gives for example "Created Box (entity Door)". If the object is gone, the record's own name is
// used, which the manager's Record functions copied from the object. The returned pointer is good
// until the record is described again or deleted.
const char* PCementHistoryNode::DescribeWithEntity(const char* verb, POCharRef* object) {
  std::string& text = Description();
  text = verb;
  text += ' ';
  text += object != nullptr ? object->GetName() : GetName();
  if (PDNode* entity = object != nullptr ? object->GetEntity() : nullptr) {
    text += " (entity ";
    text += entity->GetName();
    text += ')';
  }
  return text.c_str();
}

// The prefix brings its own separator, unlike the verb above: "Moved: " and "Box" give "Moved:
// Box".
const char* PCementHistoryNode::Describe(const char* prefix, PNode* object) {
  std::string& text = Description();
  text = prefix;
  text += object != nullptr ? object->GetName() : GetName();
  return text.c_str();
}

// The string is made at the first request, so a record that is never described holds only a
// pointer, which helps it fit its block. Later calls reuse the same string.
std::string& PCementHistoryNode::Description() {
  if (m_description == nullptr) {
    m_description = std::make_unique<std::string>();
  }
  return *m_description;
}

// ---------------------------------------------------------------------------------------
// Creation

PNODE_DESCRIPTION(PCementHistoryNodeCreate) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeCreate"};
};
PNODE_DEFINE(PCementHistoryNodeCreate);

PCementHistoryNodeCreate::~PCementHistoryNodeCreate() {
  // While the creation is undone, the object belongs to this record and to no layer, so it has to
  // go with it. Otherwise it is part of the level and must be left alone.
  if (m_undone != 0) {
    if (POCharRef* object = m_object.Get()) {
      Destroy(object);
    }
  }
}

PNode* PCementHistoryNodeCreate::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  // A target of another type gets only the base's share of the copy. The same pattern is used by
  // the other records.
  if (auto* record = dynamic_cast<PCementHistoryNodeCreate*>(target)) {
    record->m_object = m_object;
  }
  return PCementHistoryNode::Clone(target);
}

void PCementHistoryNodeCreate::Undo() {
  POCharRef* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  TakeOut(object);
  // From here the record is responsible for the object, until Redo puts it back and clears the
  // flag.
  m_undone = 1;
}

void PCementHistoryNodeCreate::Redo() {
  POCharRef* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  PutBack(object);
  m_undone = 0;
}

const char* PCementHistoryNodeCreate::GetDescription() {
  return DescribeWithEntity("Created", m_object.Get());
}

// ---------------------------------------------------------------------------------------
// Move

PNODE_DESCRIPTION(PCementHistoryNodeMove) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeMove"};
};
PNODE_DEFINE(PCementHistoryNodeMove);

PNode* PCementHistoryNodeMove::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  if (auto* record = dynamic_cast<PCementHistoryNodeMove*>(target)) {
    record->Set(m_object.Get(), m_old, m_new);
  }
  return PCementHistoryNode::Clone(target);
}

void PCementHistoryNodeMove::Set(PObject* object, const PVec3& oldPosition,
                                 const PVec3& newPosition) {
  m_object = object;
  m_old = oldPosition;
  m_new = newPosition;
}

void PCementHistoryNodeMove::Undo() {
  PObject* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  // The stored world position is set as a whole instead of moving the object by a difference, so
  // repeated undo and redo cannot build up rounding errors.
  object->SetWorldPosition(m_old);
  m_undone = 1;
}

void PCementHistoryNodeMove::Redo() {
  PObject* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  object->SetWorldPosition(m_new);
  m_undone = 0;
}

const char* PCementHistoryNodeMove::GetDescription() { return Describe("Moved: ", m_object.Get()); }

// ---------------------------------------------------------------------------------------
// Rotation

PNODE_DESCRIPTION(PCementHistoryNodeRotate) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeRotate"};
};
PNODE_DEFINE(PCementHistoryNodeRotate);

PNode* PCementHistoryNodeRotate::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  if (auto* record = dynamic_cast<PCementHistoryNodeRotate*>(target)) {
    record->Set(m_object.Get(), m_old, m_new);
  }
  return PCementHistoryNode::Clone(target);
}

void PCementHistoryNodeRotate::Set(PObject* object, const PQuat& oldRotation,
                                   const PQuat& newRotation) {
  m_object = object;
  m_old = oldRotation;
  m_new = newRotation;
}

void PCementHistoryNodeRotate::Undo() {
  PObject* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  // As with moves, the full rotation is restored, not a turn in the opposite direction.
  object->SetQuaternion(m_old);
  m_undone = 1;
}

void PCementHistoryNodeRotate::Redo() {
  PObject* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  object->SetQuaternion(m_new);
  m_undone = 0;
}

const char* PCementHistoryNodeRotate::GetDescription() {
  return Describe("Rotated: ", m_object.Get());
}

// ---------------------------------------------------------------------------------------
// Deletion

PNODE_DESCRIPTION(PCementHistoryNodeDelete) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryNodeDelete"};
};
PNODE_DEFINE(PCementHistoryNodeDelete);

PCementHistoryNodeDelete::~PCementHistoryNodeDelete() {
  // The reverse of the creation record: as long as the deletion is in force the object is out of
  // the level and goes with the record; once undone, it belongs to the level again.
  if (m_undone == 0) {
    if (POCharRef* object = m_object.Get()) {
      Destroy(object);
    }
  }
}

PNode* PCementHistoryNodeDelete::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  if (auto* record = dynamic_cast<PCementHistoryNodeDelete*>(target)) {
    record->m_object = m_object;
  }
  return PCementHistoryNode::Clone(target);
}

// Undo and Redo swap roles compared with a creation: undoing puts the object back, redoing takes
// it out. The flag changes only after that step.
void PCementHistoryNodeDelete::Undo() {
  POCharRef* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  PutBack(object);
  m_undone = 1;
}

void PCementHistoryNodeDelete::Redo() {
  POCharRef* object = m_object.Get();
  if (ObjectGone(object)) {
    return;
  }
  TakeOut(object);
  m_undone = 0;
}

const char* PCementHistoryNodeDelete::GetDescription() {
  return DescribeWithEntity("Deleted", m_object.Get());
}

// ---------------------------------------------------------------------------------------
// The manager

PNODE_DESCRIPTION(PCementHistoryManager) {
  static constexpr PClassDescription kDescription{.typeName = "CementHistoryManager",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PCementHistoryManager);

PNode* PCementHistoryManager::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PCementHistoryManager::PCementHistoryManager() { s_current = this; }

// Deleting the records also destroys the objects that are out of the level at that moment.
// s_current is cleared only if no later manager has taken its place.
PCementHistoryManager::~PCementHistoryManager() {
  for (PCementHistoryNode* record : m_records) {
    delete record;
  }
  m_records.Clear();
  if (s_current == this) {
    s_current = nullptr;
  }
}

void PCementHistoryManager::RecordHistory(PCementHistoryNode* record) {
  if (record == nullptr) {
    return;
  }
  // A new edit cuts off everything that could still be redone. With 4 records and m_current 1
  // after two undos, records 3 and 2 are deleted, the new one gets index 2 and m_current becomes
  // 2. Each leaves the list before its delete, so the list holds no dead pointer.
  while (m_records.GetCount() - 1 > m_current) {
    const int last = m_records.GetCount() - 1;
    PCementHistoryNode* dropped = m_records[last];
    m_records.RemoveAt(last);
    delete dropped;
  }
  m_records.Add(record);
  ++m_current;
  PCementLevelLocation::NotifyLevelEdited();
}

// A joined record forms one step with the record before it. With records 0, 1 and 2, the last two
// joined, and m_current 2, one call undoes 2, 1 and 0 and leaves m_current at -1, where no record
// is left to undo.
void PCementHistoryManager::UndoHistory() {
  while (PCementHistoryNode* record = GetCurrentRecord()) {
    record->Undo();
    --m_current;
    PCementLevelLocation::NotifyLevelEdited();
    if (!record->GetJoined()) {
      break;
    }
  }
}

void PCementHistoryManager::RedoHistory() {
  if (PCementHistoryNode* record = GetNextRecord()) {
    record->Redo();
    ++m_current;
    // After the first record, the joined ones behind it follow until one starts a step of its own.
    // In the example of three records, one call redoes 0, 1 and 2, and the level is notified once
    // at the end.
    while (PCementHistoryNode* joined = GetNextRecord()) {
      if (!joined->GetJoined()) {
        break;
      }
      joined->Redo();
      ++m_current;
    }
    PCementLevelLocation::NotifyLevelEdited();
  }
}

// Indexes outside the list give null, so the callers may ask with m_current at -1 or for the place
// after the last record.
PCementHistoryNode* PCementHistoryManager::GetRecord(int index) const {
  return index >= 0 && index < m_records.GetCount() ? m_records[index] : nullptr;
}

PCementHistoryNode* PCementHistoryManager::GetCurrentRecord() const { return GetRecord(m_current); }

PCementHistoryNode* PCementHistoryManager::GetNextRecord() const {
  return GetRecord(m_current + 1);
}

// Takes over the record in either case: the manager keeps it, or it is deleted when there is none.
// The caller must not use it afterwards.
void PCementHistoryManager::Record(PCementHistoryNode* record) {
  if (s_current == nullptr) {
    PENGINE_ERROR("undo history: no history manager for '%s'", record->GetName());
    delete record;
    return;
  }
  s_current->RecordHistory(record);
}

void PCementHistoryManager::RecordCreate(POCharRef* object) {
  if (object == nullptr) {
    return;
  }
  // The record takes the object's name so that descriptions and warnings can still name it once
  // the object is gone.
  auto* record = PCementHistoryNodeCreate::CreateNamed(object->GetName());
  record->SetObject(object);
  Record(record);
}

void PCementHistoryManager::RecordMove(PObject* object, const PVec3& oldPosition,
                                       const PVec3& newPosition, bool joined) {
  if (object == nullptr) {
    return;
  }
  auto* record = PCementHistoryNodeMove::CreateNamed(object->GetName());
  record->Set(object, oldPosition, newPosition);
  // When several objects are moved together, the first record is passed as not joined and the
  // others as joined; one undo then brings them all back.
  record->SetJoined(joined);
  Record(record);
}

void PCementHistoryManager::RecordRotate(PObject* object, const PQuat& oldRotation,
                                         const PQuat& newRotation) {
  if (object == nullptr) {
    return;
  }
  auto* record = PCementHistoryNodeRotate::CreateNamed(object->GetName());
  record->Set(object, oldRotation, newRotation);
  Record(record);
}

void PCementHistoryManager::RecordDelete(POCharRef* object) {
  // An object with a footprint grid gets no record, so its deletion cannot be undone. Nothing is
  // taken out of the level here; the function only notes the deletion.
  if (object == nullptr || HasFootprintGrid(object)) {
    return;
  }
  auto* record = PCementHistoryNodeDelete::CreateNamed(object->GetName());
  record->SetObject(object);
  Record(record);
}

// A record class that outgrew its block would get null from the pool and stop the program at the
// first plain new. These checks catch that when compiling, so a new record class needs its own
// line here.
static_assert(sizeof(PCementHistoryNodeCreate) <= kRecordBlock);
static_assert(sizeof(PCementHistoryNodeMove) <= kRecordBlock);
static_assert(sizeof(PCementHistoryNodeRotate) <= kRecordBlock);
static_assert(sizeof(PCementHistoryNodeDelete) <= kRecordBlock);
