#pragma once
#include "core/PArray.h"
#include "engine/PNode.h"

class PEvent;
class PFileWriter;

// The base of the level replay's recorders: each records one kind of thing during a
// recording, writes and reads its block of a replay file and re-poses what it recorded when
// the replay time is pushed to it. Every operation does nothing in the base.
class PReplayRecorder : public PNode {
  PNODE_CLASS(PReplayRecorder, PNode)

 public:
  virtual void Clear() {}
  // Reads this recorder's block; false (logged by the caller) when the block is malformed.
  virtual bool Read(PFileWriter& stream) { return true; }
  virtual bool WriteRange(PFileWriter& stream, float from, float to) { return true; }
  virtual void Rewind() {}
  virtual void StopRecording() {}
  virtual void StartRecording() {}
  virtual void SetTime(float levelTime) {}
};

// The recorder of time-stamped records. In replay mode GetDueEvents hands back the records the
// level time has passed since the last query.
class PEventReplayRecorder : public PReplayRecorder {
  PNODE_CLASS(PEventReplayRecorder, PReplayRecorder)

 public:
  ~PEventReplayRecorder() override;

  // Drops all records.
  void FinalCleanup() override;
  // Appends the block's records: an int32 count (at most what the bytes left can hold), then
  // the records. False on a bad count or a cut record; the records read before stay.
  bool Read(PFileWriter& stream) override;
  // An int32 count of all records, then each; the range is not applied.
  bool WriteRange(PFileWriter& stream, float from, float to) override;
  // Cursor 0; outside replay mode also destroys all records.
  void Rewind() override;
  void Clear() override { DropRecords(); }

  // Appends a record (owned from now on).
  void AddRecord(PEvent* event) { m_records.Add(event); }
  int GetRecordCount() const { return m_records.GetCount(); }
  PEvent* GetRecord(int index) const { return m_records.GetAt(index); }
  int GetCursor() const { return m_cursor; }

  // Empty outside replay mode. In replay mode, with T the level time: the records from the
  // cursor on whose time T has reached (the cursor moves past them), then, while T is before
  // the record before the cursor, that record (the cursor moves back): forward in time order,
  // backward in reverse order.
  PBaseArray<PEvent>& GetDueEvents();

 private:
  void DropRecords();

  int m_cursor = 0;
  PArray<PEvent> m_records;
  PBaseArray<PEvent> m_due;
};
