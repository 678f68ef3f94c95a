#pragma once
#include <cstdint>

class PFileWriter;

// The base of recorded records.
class PReplayData {
 public:
  PReplayData() = default;
  PReplayData(const PReplayData&) = delete;
  PReplayData& operator=(const PReplayData&) = delete;
  // Writes nothing in the base.
  virtual bool Write(PFileWriter& stream) { return true; }
  virtual ~PReplayData() = default;
  // Reads nothing in the base.
  bool Read(PFileWriter& stream) { return true; }
};

// A time-stamped record: a numeric event id, the level time at which it happened and an owned
// data block. Record form: float32 time, int32 event id, int32 data size n, n bytes (nothing
// when n < 1), so an event without data takes 12 bytes.
class PEvent : public PReplayData {
 public:
  static constexpr int kEmptyRecordSize = 12;

  PEvent() = default;
  PEvent(int eventId, float time) : m_eventId(eventId), m_time(time) {}
  ~PEvent() override;

  bool Write(PFileWriter& stream) override;
  // False (the event keeps no data) when the record is cut off.
  bool Read(PFileWriter& stream);

  int GetEventId() const { return m_eventId; }
  void SetEventId(int id) { m_eventId = id; }
  float GetTime() const { return m_time; }
  void SetTime(float time) { m_time = time; }
  int GetDataSize() const { return m_dataSize; }
  const uint8_t* GetData() const { return m_data; }
  // A copy of size bytes (size < 1: no data).
  void SetData(const void* data, int size);

 private:
  void FreeData();

  int32_t m_eventId = -1;
  float m_time = 0;
  int32_t m_dataSize = 0;
  uint8_t* m_data = nullptr;
};
