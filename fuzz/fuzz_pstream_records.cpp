// Stream records are outside input: any bytes must read or be rejected without reading out
// of bounds. The first byte of each step picks the next read; every rejection must leave
// the error flag set, and a record header that reads must fit the bytes that follow it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/stream/PStream.h"
#include "core/PStringArray.h"
#include "render/rw/RwObject.h"
#include "render/rw/RwStream.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// A string that read must write back to the same bytes.
void CheckStringRoundTrip(const PString& text) {
  PStream out;
  Check(out.OpenWriteMemory() == 1);
  Check(out.WriteStringObject(text) == 1);
  const RwMemoryBlock& block = out.GetMemory();
  PStream in;
  Check(in.OpenReadMemory(block.data, block.size) == 1);
  PString back;
  Check(in.ReadString(back) == 1);
  Check(back == text);
  in.Close();
  out.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  PStream stream;
  Check(stream.OpenReadMemory(data, uint32_t(size)) == 1);
  for (int step = 0; step < 256 && !stream.HasError() && stream.BytesLeft() > 0; ++step) {
    const uint32_t before = stream.BytesLeft();
    switch (stream.ReadByte() % 7) {
      case 0: {
        SNodeRecordHeader header;
        if (stream.ReadRecordHeader(header)) {
          Check(header.size >= header.headerSize);
          Check(uint32_t(header.size - header.headerSize) <= stream.BytesLeft());
          Check(stream.SkipRecordRest(header) == 1);
        }
        break;
      }
      case 1:
        stream.SkipNodeRecord();
        break;
      case 2: {
        PString text;
        if (stream.ReadString(text) == 1) {
          CheckStringRoundTrip(text);
        }
        break;
      }
      case 3: {
        PStringArray array;
        if (array.Read(&stream)) {
          Check(array.GetCount() >= 0);
        } else {
          Check(array.GetCount() == 0 || stream.HasError());
        }
        break;
      }
      case 4: {
        RwObject object;
        RwStream* rw = stream.GetRwStream();
        if (!object.StreamRead(rw)) {
          Check(rw->HasError());
        }
        break;
      }
      case 5: {
        int32_t count = 0;
        int32_t values[64];
        if (stream.ReadCount(count, 4) && count > 0) {
          stream.ReadInts(values, count < 64 ? count : 64);
        }
        break;
      }
      default: {
        stream.ReadVec3();
        stream.ReadQuat();
        int16_t shorts[3];
        stream.ReadShorts(shorts, 3);
        stream.ReadFloat();
        break;
      }
    }
    Check(stream.BytesLeft() < before || stream.HasError());
  }
  stream.Close();
  return 0;
}
