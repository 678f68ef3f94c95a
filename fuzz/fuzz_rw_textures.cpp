// Texture dictionary files, texture records and material records are outside input (".dic"
// and model files): any bytes must read or be rejected without reading out of bounds. The
// first byte picks the reader. A texture or material that reads must write as many bytes as
// it measures, and what it writes must read back to the same bytes. Without a device, no
// texture gets a device texture, so a dictionary that reads writes a count of 0.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/RwFuzzRecord.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

namespace {

RwObject* Make(int reader) {
  if (reader == 1) {
    return RwTexture::Create();
  }
  return RpMaterial::Create();
}

void FuzzDictionary(const uint8_t* data, uint32_t size) {
  RwTexDictionary* dictionary = RwTexDictionary::Create();
  FuzzCheck(dictionary != nullptr);
  uint32_t used = 0;
  if (FuzzRead(dictionary, data, size, &used)) {
    FuzzCheck(used <= size);
    FuzzCheck(FuzzWrite(*dictionary) == std::vector<uint8_t>(4, 0));
  }
  RwTexDictionary::Destroy(dictionary);
}

void FuzzRecord(int reader, const uint8_t* data, uint32_t size) {
  RwObject* object = Make(reader);
  uint32_t used = 0;
  if (FuzzRead(object, data, size, &used)) {
    FuzzCheck(used <= size);
    const std::vector<uint8_t> written = FuzzWrite(*object);
    FuzzCheck(int32_t(written.size()) == object->StreamSize());
    RwObject* back = Make(reader);
    uint32_t again = 0;
    FuzzCheck(FuzzRead(back, written.data(), uint32_t(written.size()), &again));
    FuzzCheck(again == written.size() && FuzzWrite(*back) == written);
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
