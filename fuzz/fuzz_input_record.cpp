// Input records come from replay data: any bytes must read or be rejected without reading out
// of bounds, and a record that reads must write back to the very bytes it came from (a time
// step that is not a finite number is refused and written back as 0).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/stream/PStream.h"
#include "engine/input/PInputRecord.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PStream in;
  Check(in.OpenReadMemory(data, static_cast<std::uint32_t>(size)) == 1);
  std::uint32_t offset = 0;
  while (in.BytesLeft() > 0) {
    PInputRecord record;
    if (record.Read(&in) == 0) {
      Check(in.HasError());
      Check(record.keys.GetCount() == 0);
      break;
    }
    const std::uint32_t used = static_cast<std::uint32_t>(size) - in.BytesLeft();
    PStream out;
    Check(out.OpenWriteMemory() == 1);
    Check(record.Write(&out) == 1);
    const RwMemoryBlock& block = out.GetMemory();
    Check(block.size == used - offset);
    // A step that is not a finite number was refused: the record writes its own (0) instead.
    float step = 0.0f;
    std::memcpy(&step, data + offset, 4);
    const std::uint32_t from = std::isfinite(step) ? 0 : 4;
    Check(from == 0 || record.timeStep == 0.0f);
    Check(std::memcmp(block.data + from, data + offset + from, block.size - from) == 0);
    offset = used;
  }
  return 0;
}
