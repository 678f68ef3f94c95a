#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "core/PArray.h"
#include "core/PVector.h"
#include "core/PQuat.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "scene/chars/POCharRef.h"

// One undoable change of the level editor on one object, named after the object. It holds
// the object by handle: undoing or redoing a change of an object that is gone does nothing
// but log. Main thread only.
class PCementHistoryNode : public PNode {
  PNODE_CLASS(PCementHistoryNode, PNode)

 public:
  enum Kind { kNone = -1, kCreate = 0, kMove = 1, kRotate = 2, kDelete = 3 };

  PCementHistoryNode() = default;

  // Records come and go by the thousand while a level is edited: their blocks are kept for
  // the next records (in the sanitizer build each comes from the heap, so faults show).
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  virtual int GetKind() { return kNone; }
  // The change taken back; undone := 1 afterwards.
  virtual void Undo() { m_undone = 1; }
  // The change made again; undone := 0 afterwards.
  virtual void Redo() { m_undone = 0; }
  // The text of the undo and redo tooltips.
  virtual const char* GetDescription() { return "Implement me!"; }

  int GetUndone() const { return m_undone; }
  // A record that continues the one before it (one more object of the same move): undone and
  // redone together with it.
  bool GetJoined() const { return m_joined; }
  void SetJoined(bool joined) { m_joined = joined; }

 protected:
  // Logs that the record's object is gone; true when it is.
  bool ObjectGone(const PNode* object);
  // Takes the object out of the edited level: hidden, out of its group (its entity too),
  // its character kept in the level's list.
  static void TakeOut(POCharRef* object);
  // Puts it back into the editor's edited layer, shown, with its entity.
  static void PutBack(POCharRef* object);
  // The object and its entity finalised and deleted, its character off the level's lists.
  static void Destroy(POCharRef* object);
  // "<verb> <name>" and " (entity <name>)" for an object of an entity.
  const char* DescribeWithEntity(const char* verb, POCharRef* object);
  // "<prefix><name of the object, or of the record when it is gone>".
  const char* Describe(const char* prefix, PNode* object);
  std::string& Description();

  int m_undone = 0;
  bool m_joined = false;
  // The last description given; made when first asked for (most records never are).
  std::unique_ptr<std::string> m_description;
};

// The creation of a placed object: undone, it is out of the level and owned by the record.
class PCementHistoryNodeCreate : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeCreate, PCementHistoryNode)

 public:
  PCementHistoryNodeCreate() = default;
  // Destroys the object while the creation is undone.
  ~PCementHistoryNodeCreate() override;
  // A record of this name on the same object.
  PNode* Clone(PNode* target) override;

  int GetKind() override { return kCreate; }
  void Undo() override;
  void Redo() override;
  // "Created <name>" (+ " (entity <name>)").
  const char* GetDescription() override;

  void SetObject(POCharRef* object) { m_object = object; }
  POCharRef* GetObject() const { return m_object.Get(); }

 private:
  PNodeHandle<POCharRef> m_object;
};

// A move of an object between two world positions.
class PCementHistoryNodeMove : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeMove, PCementHistoryNode)

 public:
  PCementHistoryNodeMove() = default;
  ~PCementHistoryNodeMove() override = default;
  // A record of this name on the same object and positions.
  PNode* Clone(PNode* target) override;

  int GetKind() override { return kMove; }
  void Undo() override;
  void Redo() override;
  // "Moved: <name>".
  const char* GetDescription() override;

  void Set(PObject* object, const PVec3& oldPosition, const PVec3& newPosition);
  PObject* GetObject() const { return m_object.Get(); }
  const PVec3& GetOldPosition() const { return m_old; }
  const PVec3& GetNewPosition() const { return m_new; }

 private:
  PNodeHandle<PObject> m_object;
  PVec3 m_old{0, 0, 0};
  PVec3 m_new{0, 0, 0};
};

// A rotation of an object between two quaternions.
class PCementHistoryNodeRotate : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeRotate, PCementHistoryNode)

 public:
  PCementHistoryNodeRotate() = default;
  ~PCementHistoryNodeRotate() override = default;
  // A record of this name on the same object and rotations.
  PNode* Clone(PNode* target) override;

  int GetKind() override { return kRotate; }
  void Undo() override;
  void Redo() override;
  // "Rotated: <name>".
  const char* GetDescription() override;

  void Set(PObject* object, const PQuat& oldRotation, const PQuat& newRotation);
  PObject* GetObject() const { return m_object.Get(); }
  const PQuat& GetOldRotation() const { return m_old; }
  const PQuat& GetNewRotation() const { return m_new; }

 private:
  PNodeHandle<PObject> m_object;
  PQuat m_old{0, 0, 0, 1};
  PQuat m_new{0, 0, 0, 1};
};

// The deletion of a placed object: in effect, the object is out of the level and owned by
// the record.
class PCementHistoryNodeDelete : public PCementHistoryNode {
  PNODE_CLASS(PCementHistoryNodeDelete, PCementHistoryNode)

 public:
  PCementHistoryNodeDelete() = default;
  // Destroys the object while the deletion is in effect.
  ~PCementHistoryNodeDelete() override;
  // A record of this name on the same object.
  PNode* Clone(PNode* target) override;

  int GetKind() override { return kDelete; }
  void Undo() override;
  void Redo() override;
  // "Deleted <name>" (+ " (entity <name>)").
  const char* GetDescription() override;

  void SetObject(POCharRef* object) { m_object = object; }
  POCharRef* GetObject() const { return m_object.Get(); }

 private:
  PNodeHandle<POCharRef> m_object;
};

// The editor's undo history: records oldest first (owned) and the index of the one the next
// undo reverts (-1 for none); those after it are the redo tail. The most recently made
// manager is the one the record functions use. Main thread only.
class PCementHistoryManager : public PStateMachine {
  PNODE_CLASS(PCementHistoryManager, PStateMachine)

 public:
  // Becomes the process-wide history.
  PCementHistoryManager();
  // Deletes every record in list order (destroying the objects they own); the process-wide
  // history is cleared when it is this one.
  ~PCementHistoryManager() override;
  // Into the given manager or a new one of the same name, then the state machine's copy (the
  // records stay with this one).
  PNode* Clone(PNode* target) override;

  // The redo tail goes (last first), then the record is appended and becomes current.
  void RecordHistory(PCementHistoryNode* record);
  // Nothing with no current record; a record joined to the one before takes that one along.
  void UndoHistory();
  // Nothing with no record after the current one; records joined to it come along.
  void RedoHistory();
  // The next undo's record, or null.
  PCementHistoryNode* GetCurrentRecord() const;
  // The next redo's record, or null.
  PCementHistoryNode* GetNextRecord() const;
  int GetCurrentIndex() const { return m_current; }
  int GetRecordCount() const { return m_records.GetCount(); }
  PCementHistoryNode* GetRecord(int index) const;

  // The process-wide history, or null.
  static PCementHistoryManager* GetCurrent() { return s_current; }
  // Records into the process-wide history (logged and dropped without one).
  static void RecordCreate(POCharRef* object);
  // joined: the record continues the one before it (the same move of several objects).
  static void RecordMove(PObject* object, const PVec3& oldPosition, const PVec3& newPosition,
                         bool joined = false);
  static void RecordRotate(PObject* object, const PQuat& oldRotation, const PQuat& newRotation);
  // No record for a grid piece (a definition with a footprint).
  static void RecordDelete(POCharRef* object);

 private:
  // Into the current history, or deleted with a logged error without one.
  static void Record(PCementHistoryNode* record);

  PArray<PCementHistoryNode> m_records;
  int m_current = -1;

  static inline PCementHistoryManager* s_current = nullptr;
};
