// Texture dictionary files, texture records and material records are outside input (".dic"
// and model files): any bytes must read or be rejected without reading out of bounds. The
// first byte picks the reader. A texture or material that reads must write as many bytes as
// it measures, and what it writes must read back to the same bytes. Without a device, a
// dictionary's texture whose DDS data parses keeps those bytes and is written again; the rest
// are left out.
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
  const bool read = FuzzRead(dictionary, data, size, &used);
  // Only textures whose data made a record (kept as the file's bytes) are written.
  const std::vector<uint8_t> written = read ? FuzzWrite(*dictionary) : std::vector<uint8_t>();
  RwTexDictionary::Destroy(dictionary);
  if (!read) {
    return;
  }
  FuzzCheck(used <= size);
  // What is written reads back to the same bytes (the first dictionary gone, as names are
  // looked up in every dictionary).
  RwTexDictionary* back = RwTexDictionary::Create();
  FuzzCheck(back != nullptr);
  uint32_t again = 0;
  FuzzCheck(FuzzRead(back, written.data(), uint32_t(written.size()), &again));
  FuzzCheck(again == written.size() && FuzzWrite(*back) == written);
  RwTexDictionary::Destroy(back);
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
