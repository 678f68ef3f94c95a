/*
 * Stores, copies and streams the data block owned by a recorded event. SetData and Read both free
 * the old block before taking a new one, and the destructor frees the last. The size is above 0
 * only while a block is held.
 */
#include "engine/replay/PReplayData.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PFiniteValues.h"
#include "core/PFileWriter.h"

PEvent::~PEvent() { FreeData(); }

void PEvent::FreeData() {
  if (m_dataSize > 0 && m_data != nullptr) {
    PHeapManager::Free(m_data);
  }
  m_data = nullptr;
  m_dataSize = 0;
}

void PEvent::SetData(const void* data, int size) {
  // The old block goes first, so data must not point into it.
  FreeData();
  if (size < 1 || data == nullptr) {
    return;
  }
  m_data = static_cast<uint8_t*>(PHeapManager::Alloc(static_cast<size_t>(size), PHEAP_ARRAYS));
  if (m_data == nullptr) {
    return;
  }
  std::memcpy(m_data, data, static_cast<size_t>(size));
  // Set only after the copy, so a failed allocation leaves an event without data.
  m_dataSize = size;
}

bool PEvent::Write(PFileWriter& stream) {
  return stream.WriteInt(m_time) && stream.WriteInt(m_eventId) &&
         stream.WriteBlock(m_data, m_dataSize > 0 ? m_dataSize : 0);
}

bool PEvent::Read(PFileWriter& stream) {
  FreeData();
  float time = 0.0f;
  if (!stream.ReadInt(time) || !stream.ReadInt(m_eventId)) {
    return false;
  }
  // A time that is not a finite number is refused; the event keeps its own.
  if (FiniteOrRefused(stream.GetFileName(), "event time", &time, 1)) {
    m_time = time;
  }
  void* data = nullptr;
  int32_t size = 0;
  if (!stream.ReadBlock(data, size)) {
    return false;
  }
  // The event takes over the buffer and later releases it through FreeData.
  m_data = static_cast<uint8_t*>(data);
  m_dataSize = data != nullptr ? size : 0;
  return true;
}
