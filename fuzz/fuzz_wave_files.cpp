// Wave files and wave dictionary files are outside input: any bytes must read or be refused
// without reading out of bounds. Every input goes through both readers. An accepted wave's
// data lies inside the file and holds whole frames; a dictionary that reads writes a file that
// reads back to the same waves and the same bytes.
#include <cstdint>
#include <vector>

#include "audio/device/WaveFile.h"
#include "audio/rw/RwaWave.h"
#include "fuzz/RwFuzzRecord.h"

namespace {

void FuzzWave(const uint8_t* data, uint32_t size) {
  SWaveFile wave;
  if (!ReadWaveFile(data, size, "fuzz.wav", &wave)) {
    return;
  }
  FuzzCheck(wave.data >= data && wave.dataSize <= size);
  FuzzCheck(uint32_t(wave.data - data) <= size - wave.dataSize);
  FuzzCheck(wave.format.bitsPerSample == 8 || wave.format.bitsPerSample == 16);
  const uint32_t frame = (wave.format.bitsPerSample / 8u) * (wave.format.channels == 1 ? 1u : 2u);
  FuzzCheck(wave.dataSize % frame == 0);
}

void FuzzDictionary(const uint8_t* data, uint32_t size) {
  RwaWaveDict* dictionary = RwaWaveDict::Create();
  uint32_t used = 0;
  if (FuzzRead(dictionary, data, size, &used)) {
    FuzzCheck(used <= size);
    const std::vector<uint8_t> written = FuzzWrite(*dictionary);
    RwaWaveDict* again = RwaWaveDict::Create();
    FuzzCheck(FuzzRead(again, written.data(), uint32_t(written.size())));
    FuzzCheck(again->GetCount() == dictionary->GetCount());
    FuzzCheck(FuzzWrite(*again) == written);
    again->Release();
  }
  dictionary->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) {
    return 0;
  }
  FuzzWave(data, uint32_t(size));
  FuzzDictionary(data, uint32_t(size));
  return 0;
}
