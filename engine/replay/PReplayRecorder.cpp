/*
 * Keeps time-stamped events and hands out those the level time crosses during replay. m_records
 * owns the events, while m_due only borrows them and is refilled by each query. m_cursor divides
 * the list into events already passed and events still ahead, which expects them in ascending time
 * order.
 */
#include "engine/replay/PReplayRecorder.h"

#include "engine/replay/PLevelReplay.h"
#include "engine/replay/PReplayData.h"
#include "core/PFileWriter.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PReplayRecorder) {
  static constexpr PClassDescription kDescription{.typeName = "ReplayRecorder"};
};
PNODE_DEFINE(PReplayRecorder);

PNODE_DESCRIPTION(PEventReplayRecorder) {
  static constexpr PClassDescription kDescription{.typeName = "EventReplayRecorder"};
};
PNODE_DEFINE(PEventReplayRecorder);

PEventReplayRecorder::~PEventReplayRecorder() { DropRecords(); }

void PEventReplayRecorder::DropRecords() {
  // The events die here, so the borrowed pointers in m_due must go with them.
  m_records.DeleteAll();
  m_due.Clear();
  m_cursor = 0;
}

void PEventReplayRecorder::FinalCleanup() {
  DropRecords();
  PReplayRecorder::FinalCleanup();
}

bool PEventReplayRecorder::Read(PFileWriter& stream) {
  int32_t count = 0;
  // Dividing the bytes left, instead of multiplying the count, cannot overflow and rejects an
  // absurd count before anything is allocated.
  if (!stream.ReadInt(count) || count < 0 ||
      static_cast<uint32_t>(count) > stream.GetBytesLeft() / PEvent::kEmptyRecordSize) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* event = new PEvent();
    if (!event->Read(stream)) {
      delete event;
      return false;
    }
    m_records.Add(event);
  }
  return true;
}

bool PEventReplayRecorder::WriteRange(PFileWriter& stream, float from, float to) {
  if (!stream.WriteInt(static_cast<int32_t>(m_records.GetCount()))) {
    return false;
  }
  for (PEvent* event : m_records) {
    if (!event->Write(stream)) {
      return false;
    }
  }
  return true;
}

void PEventReplayRecorder::Rewind() {
  m_cursor = 0;
  PLevelReplay* replay = GetReplayLevel().GetCurrentLevelReplay();
  // In replay mode the records are the material being played, so only the cursor goes back.
  if (replay == nullptr || !replay->IsReplayMode()) {
    DropRecords();
  }
}

PBaseArray<PEvent>& PEventReplayRecorder::GetDueEvents() {
  m_due.Clear();
  PLevelReplay* replay = GetReplayLevel().GetCurrentLevelReplay();
  if (replay == nullptr || !replay->IsReplayMode()) {
    return m_due;
  }
  const float t = GetReplayLevel().GetLevelTime();
  const int count = m_records.GetCount();
  // With times 1, 2, 3 and cursor 0, a level time of 2.5 yields 1 and 2 and leaves the cursor at
  // 2. A jump back to 1.5 then yields 2 through the second loop, with the cursor at 1.
  while (m_cursor < count && t >= m_records.GetAt(m_cursor)->GetTime()) {
    m_due.Add(m_records.GetAt(m_cursor++));
  }
  while (m_cursor > 0 && m_cursor <= count && t < m_records.GetAt(m_cursor - 1)->GetTime()) {
    m_due.Add(m_records.GetAt(--m_cursor));
  }
  return m_due;
}
