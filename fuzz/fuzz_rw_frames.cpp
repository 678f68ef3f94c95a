// Frame and user-data records are outside input (model files): any bytes must read or be
// rejected without reading out of bounds. The first byte picks the reader. A record that
// reads must write as many bytes as it measures (names are measured to their first zero
// byte, so that may be fewer than it took), and what it writes must read back whole.
#include <cstdint>
#include <cstdlib>

#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

RwObject* Make(bool frame) {
  if (frame) {
    return RwFrame::Create();
  }
  return RpUserDataArray::Create();
}

// Reads one record of the kind from bytes; the object on success, else null (released).
RwObject* ReadOne(bool frame, const uint8_t* data, uint32_t size, uint32_t* used) {
  RwObject* object = Make(frame);
  object->AddRef();
  RwMemoryBlock block{const_cast<uint8_t*>(data), size};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  Check(stream != nullptr);
  bool ok = object->StreamRead(stream);
  Check(ok == !stream->HasError());
  *used = size - stream->BytesLeft();
  RwStream::Close(stream);
  if (!ok) {
    object->Release();
    return nullptr;
  }
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) {
    return 0;
  }
  const bool frame = (data[0] & 1) == 0;
  uint32_t used = 0;
  RwObject* object = ReadOne(frame, data + 1, uint32_t(size - 1), &used);
  if (object == nullptr) {
    return 0;
  }
  Check(used <= size - 1);
  RwMemoryBlock written;
  RwStream* out = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &written);
  Check(out != nullptr);
  Check(object->StreamWrite(out));
  RwStream::Close(out);
  Check(int32_t(written.size) == object->StreamSize());
  uint32_t again = 0;
  RwObject* back = ReadOne(frame, written.data, written.size, &again);
  Check(back != nullptr && again == written.size && back->StreamSize() == object->StreamSize());
  back->Release();
  RwMemoryStream::Free(written);
  object->Release();
  return 0;
}
