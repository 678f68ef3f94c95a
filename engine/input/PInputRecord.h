#pragma once
#include <cstdint>

#include "core/PStdArray.h"

class PStream;

// One recorded frame of input: the time step, four 16-bit values and the key codes. Stream
// form, little-endian: float time step, 4 x int16, uint8 key count, one byte per key.
class PInputRecord {
 public:
  // Keys one record carries in the stream; further keys are not written.
  static constexpr int kMaxStreamKeys = 255;

  PInputRecord() = default;
  virtual ~PInputRecord() = default;

  // The time step, the values, then at most 255 keys (the low byte of each), so the count
  // always matches the bytes that follow. 1 on success.
  int Write(PStream* stream) const;
  // Appends the keys read to the key array. A record cut short (or a count beyond the bytes
  // left) is rejected with the stream's error and leaves the record unchanged; 1 on success.
  int Read(PStream* stream);

  float timeStep = 0.0f;
  std::int16_t values[4] = {};
  PStdArray<std::int32_t> keys;
};
