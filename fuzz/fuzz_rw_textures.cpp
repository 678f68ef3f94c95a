// Texture dictionary files, texture records and material records are outside input (".dic"
// and model files): any bytes must read or be rejected without reading out of bounds. The
// first byte picks the reader. A texture or material that reads must write as many bytes as
// it measures, and what it writes must read back to the same bytes. Without a device, no
// texture gets a device texture, so a dictionary that reads writes a count of 0.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

RwObject* Make(int reader) {
  if (reader == 1) {
    return RwTexture::Create();
  }
  return RpMaterial::Create();
}

bool ReadInto(RwObject* object, const uint8_t* data, uint32_t size, uint32_t* used) {
  RwMemoryBlock block{const_cast<uint8_t*>(data), size};
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
  Check(stream != nullptr);
  const bool ok = object->StreamRead(stream);
  Check(ok == !stream->HasError());
  *used = size - stream->BytesLeft();
  RwStream::Close(stream);
  return ok;
}

std::vector<uint8_t> Write(const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  Check(stream != nullptr && object.StreamWrite(stream));
  RwStream::Close(stream);
  std::vector<uint8_t> bytes(block.data, block.data + block.size);
  RwMemoryStream::Free(block);
  return bytes;
}

void FuzzDictionary(const uint8_t* data, uint32_t size) {
  RwTexDictionary* dictionary = RwTexDictionary::Create();
  Check(dictionary != nullptr);
  uint32_t used = 0;
  if (ReadInto(dictionary, data, size, &used)) {
    Check(used <= size);
    Check(Write(*dictionary) == std::vector<uint8_t>(4, 0));
  }
  RwTexDictionary::Destroy(dictionary);
}

void FuzzRecord(int reader, const uint8_t* data, uint32_t size) {
  RwObject* object = Make(reader);
  uint32_t used = 0;
  if (ReadInto(object, data, size, &used)) {
    Check(used <= size);
    const std::vector<uint8_t> written = Write(*object);
    Check(int32_t(written.size()) == object->StreamSize());
    RwObject* back = Make(reader);
    uint32_t again = 0;
    Check(ReadInto(back, written.data(), uint32_t(written.size()), &again));
    Check(again == written.size() && Write(*back) == written);
    back->Release();
  }
  object->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) {
    return 0;
  }
  RwTexDictionaryStart();
  const int reader = data[0] % 3;
  if (reader == 0) {
    FuzzDictionary(data + 1, uint32_t(size - 1));
  } else {
    FuzzRecord(reader, data + 1, uint32_t(size - 1));
  }
  RwTexDictionaryShutdown();
  return 0;
}
