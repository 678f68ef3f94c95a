// Writing a generated level against writing the same bytes with plain system calls: 24 layers
// of 200 objects each, every layer to its node-record file (".pbl") through a file stream,
// against one open, write and close per file of the bytes the stream wrote.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "registry/RegisterTypes.h"
#include "render/stream/PStream.h"
#include "scene/level/ObjectLayers.h"
#include "scene/level/PLayer.h"
#include "support/PackFolder.h"
#include "support/Ratio.h"

namespace {

constexpr int kLayers = 24;
constexpr int kObjects = 200;

struct Level {
  std::vector<std::unique_ptr<PLayer>> layers;
  std::vector<std::string> files;
  // Each layer's record, as the stream writes it.
  std::vector<std::string> bytes;
};

Level& TheLevel() {
  static Level* level = [] {
    RegisterAllTypes();
    auto* made = new Level;
    const std::string root = benchsupport::MakePackFolder("level-write");
    for (int l = 0; l < kLayers; ++l) {
      auto layer = std::make_unique<PLayer>();
      leveltest::FillObjectLayer(*layer, l, kObjects);
      PStream memory;
      memory.OpenWriteMemory();
      layer->WriteToStream(&memory);
      made->bytes.emplace_back(reinterpret_cast<const char*>(memory.GetMemory().data),
                               memory.GetWriteCount());
      memory.Close();
      made->files.push_back(root + "/block" + std::to_string(l) + ".pbl");
      made->layers.push_back(std::move(layer));
    }
    return made;
  }();
  return *level;
}

void BM_WriteLevel(benchmark::State& state) {
  Level& level = TheLevel();
  for (auto _ : state) {
    for (int l = 0; l < kLayers; ++l) {
      PStream stream;
      if (stream.OpenWrite(level.files[l].c_str()) == 0) {
        state.SkipWithError("file not opened");
        return;
      }
      level.layers[l]->WriteToStream(&stream);
      if (stream.Close() == 0 || stream.GetWriteCount() != level.bytes[l].size()) {
        state.SkipWithError("layer not written");
        return;
      }
    }
  }
}
BENCHMARK(BM_WriteLevel)->Unit(benchmark::kMillisecond);

void BM_WriteLevelRaw(benchmark::State& state) {
  const Level& level = TheLevel();
  for (auto _ : state) {
    for (int l = 0; l < kLayers; ++l) {
      const int fd = open(level.files[l].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      const std::string& bytes = level.bytes[l];
      if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        state.SkipWithError("file not written");
        return;
      }
      close(fd);
    }
  }
}
BENCHMARK(BM_WriteLevelRaw)->Unit(benchmark::kMillisecond);

}  // namespace

KORVANTA_RATIO("level_write_vs_raw", "BM_WriteLevel", "BM_WriteLevelRaw");
