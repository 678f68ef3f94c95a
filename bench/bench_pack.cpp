// Reading every file of a 64 MiB pack through the file-function table, against a raw read
// of the same bytes from the pack file in the same run.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "core/SFileFunctions.h"
#include "support/Ratio.h"

namespace {

constexpr uint32_t kPackBytes = 64u << 20;

// The pack, generated in a temporary folder on first use and removed at exit.
struct Fixture {
  std::string dir;
  std::string path;
  std::vector<std::string> names;
  std::vector<uint32_t> sizes;
  uint32_t dataOffset = 0;
  std::unique_ptr<CResourcePack> pack;
  std::vector<char> buffer;

  Fixture() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvanta-bench-pack-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    dir = pattern;
    path = dir + "/Torva.rsc";

    // Sizes from 4 KiB to 252 KiB in a fixed pattern, about 500 files in all.
    CResourcePackWriter writer;
    std::vector<char> bytes(256u << 10);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = char(i * 131 + 7);
    }
    uint32_t total = 0;
    for (int i = 0; total < kPackBytes; ++i) {
      uint32_t size = (4u << 10) * (1 + uint32_t(i * 37) % 63);
      if (size > kPackBytes - total) {
        size = kPackBytes - total;
      }
      char name[64];
      std::snprintf(name, sizeof name, "Data/Bench/Group%02d/file%04d.bin", i % 16, i);
      if (!writer.AddFile(name, bytes.data(), size)) {
        std::abort();
      }
      names.push_back(name);
      sizes.push_back(size);
      total += size;
    }
    if (!writer.Write(path)) {
      std::abort();
    }
    dataOffset = kPackHeaderSize + uint32_t(names.size()) * kPackEntrySize;
    buffer.resize(bytes.size());

    // The data folder exists but holds none of the files, as in a shipped game.
    pack = std::make_unique<CResourcePack>(path.c_str());
    if (!pack->IsOpen() || !pack->SetDataFolder(dir.c_str())) {
      std::abort();
    }
  }
  ~Fixture() {
    pack.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& Get() {
  static Fixture fixture;
  return fixture;
}

void BM_PackReadEveryFile(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    int64_t total = 0;
    for (size_t i = 0; i < f.names.size(); ++i) {
      SFileFunctions* ff = GetFileFunctions();
      tagXF* file = ff->open(f.names[i].c_str(), "rb");
      total += ff->read(f.buffer.data(), 1, int(f.sizes[i]), file);
      ff->close(file);
    }
    if (total != kPackBytes) {
      state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(f.buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPackBytes);
}

void BM_RawReadEveryFile(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t total = 0;
    if (fd >= 0 && ::lseek(fd, f.dataOffset, SEEK_SET) == off_t(f.dataOffset)) {
      for (uint32_t size : f.sizes) {
        total += ::read(fd, f.buffer.data(), size);
      }
    }
    if (fd >= 0) {
      ::close(fd);
    }
    if (total != kPackBytes) {
      state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(f.buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPackBytes);
}

BENCHMARK(BM_PackReadEveryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadEveryFile)->Unit(benchmark::kMillisecond);
KORVANTA_RATIO("pack_vs_read", "BM_PackReadEveryFile", "BM_RawReadEveryFile");

}  // namespace
