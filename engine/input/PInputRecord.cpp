/*
 * Converts one frame of recorded input to and from its stream form. Read takes the fields in the
 * order Write puts them, and holds them in locals until the whole record has arrived, so a failed
 * read changes nothing.
 */
#include "engine/input/PInputRecord.h"

#include <algorithm>

#include "core/PFiniteValues.h"
#include "render/stream/PStream.h"

int PInputRecord::Write(PStream* stream) const {
  if (stream == nullptr) {
    return 0;
  }
  // The cap keeps the count within its single byte.
  const int count = std::min(keys.GetCount(), kMaxStreamKeys);
  std::uint8_t bytes[kMaxStreamKeys + 1];
  bytes[0] = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    bytes[i + 1] = static_cast<std::uint8_t>(keys[i] & 0xFF);
  }
  int ok = stream->WriteFloat(timeStep);
  // The call stands left of && so that it runs even after an earlier failure.
  ok = stream->WriteShorts(values, 4) && ok;
  ok = stream->Write(bytes, count + 1) && ok;
  return ok ? 1 : 0;
}

int PInputRecord::Read(PStream* stream) {
  if (stream == nullptr) {
    return 0;
  }
  const float step = stream->ReadFloat();
  std::int16_t read[4] = {};
  stream->ReadShorts(read, 4);
  const std::uint8_t count = stream->ReadByte();
  if (stream->HasError()) {
    return 0;
  }
  if (count > stream->BytesLeft()) {
    stream->SetError("input record: keys past the end");
    return 0;
  }
  std::uint8_t bytes[kMaxStreamKeys];
  if (stream->Read(bytes, count) != count) {
    stream->SetError("input record: keys cut short");
    return 0;
  }
  // A step that is not a finite number is refused; the record keeps its own.
  if (FiniteOrRefused(stream->GetFileName().c_str(), "input record time step", &step, 1)) {
    timeStep = step;
  }
  std::copy(read, read + 4, values);
  // Only low bytes were written, so key 0x141 comes back as 0x41.
  for (int i = 0; i < count; ++i) {
    keys.Add(bytes[i]);
  }
  return 1;
}
