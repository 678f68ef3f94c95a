// Start-up of the shader library (the built-ins and every cached variant) with a warm cache,
// whose kept program binaries spare the compiler, against a cold start with an empty cache
// folder, in the same run. Each cold start reads sources changed by a comment, so neither our
// cache nor the driver's own has seen them: cold means compiled.
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "core/CResourcePack.h"
#include "core/CResourcePackWriter.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderShell.h"
#include "render/shaders/CShaderMaster.h"
#include "support/Ratio.h"

namespace {

// The constructor does all the set-up; a failure before the warm start returns early with ready
// still false, which both benchmarks test before timing anything.
struct Fixture {
  std::string dir;
  std::string cold;
  std::string warm;
  std::string warmData;
  std::string coldData;
  std::string basic;  // the shared source as shipped
  int coldStarts = 0;
  std::unique_ptr<CResourcePack> pack;
  bool ready = false;

  Fixture() {
    if (std::getenv("DISPLAY") == nullptr) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    OsGLWindowDesc desc;
    desc.title = "bench_shaders";
    desc.width = 64;
    desc.height = 64;
    desc.hidden = true;
    if (!OsCreateGLWindow(desc)) {
      std::fprintf(stderr, "bench_shaders: no GL context: %s\n", OsGLLastError());
      return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/korvanta-bench-shaders-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be writable; dir is set only after it
    // succeeds.
    if (::mkdtemp(pattern.data()) == nullptr) {
      return;
    }
    dir = pattern;
    cold = dir + "/cold/";
    warm = dir + "/warm/";
    CResourcePackWriter writer;
    const char text[] = "shaders";
    writer.AddFile("Data/readme.txt", text, sizeof text - 1);
    if (!writer.Write((dir + "/Torva.rsc").c_str())) {
      return;
    }
    pack = std::make_unique<CResourcePack>((dir + "/Torva.rsc").c_str());
    warmData = dir + "/warmdata";
    coldData = dir + "/colddata";
    std::error_code error;
    // Two separate copies, because cold starts rewrite Basic.cg in theirs while the warm copy must
    // keep matching its cache.
    for (const std::string& data : {warmData, coldData}) {
      std::filesystem::create_directories(data, error);
      std::filesystem::copy(std::string(KORVANTA_CONTENT_DIR) + "/Shaders", data + "/Shaders",
                            std::filesystem::copy_options::recursive, error);
    }
    std::ifstream in(coldData + "/Shaders/Basic.cg", std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    basic = source.str();
    g_RenderApp.dataFolder[0] = '\0';
    // The game's default shadow quality.
    g_DeviceState.shadows = 2;
    UpdateShadowShaderFlags();
    // The warm cache: one start and its shutdown.
    pack->SetDataFolder(warmData.c_str());
    Start(warm);
    // A program counts whether it was compiled or came from a binary; the sum is read before Stop
    // clears the master.
    ready = g_ShaderMaster.m_compiled + g_ShaderMaster.m_fromBinary >= kShaderLibraryEntries;
    if (!ready) {
      std::fprintf(stderr, "bench_shaders: the built-ins did not compile from %s\n",
                   warmData.c_str());
    }
    Stop();
  }
  ~Fixture() {
    // The pack goes before the folder that holds its file is deleted.
    pack.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  static void Start(const std::string& folder) {
    g_ShaderMaster.SetCacheFolder(folder.c_str());
    g_ShaderMaster.Init();
  }
  static void Stop() { g_ShaderMaster.Clear(); }
};

Fixture& Get() {
  // Built on the first call and destroyed at program exit, so both benchmarks share one window,
  // one pack and one temporary folder.
  static Fixture fixture;
  return fixture;
}

void BM_ShaderStartCold(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.ready) {
    state.SkipWithError("no shader library");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove_all(f.cold, ignored);
    // The text is rebuilt from basic, so it does not grow: the first start appends "// cold start
    // 1", the next "// cold start 2". The count lives in the fixture because the library may call
    // this function several times, and a local one would repeat earlier sources. The temporary
    // stream closes at the end of the statement, so the file is complete before Start.
    std::ofstream(f.coldData + "/Shaders/Basic.cg", std::ios::binary | std::ios::trunc)
        << f.basic << "\n// cold start " << ++f.coldStarts << "\n";
    f.pack->SetDataFolder(f.coldData.c_str());
    state.ResumeTiming();
    Fixture::Start(f.cold);
    state.PauseTiming();
    Fixture::Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShaderStartCold)->Unit(benchmark::kMillisecond);

void BM_ShaderStartCached(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.ready) {
    state.SkipWithError("no shader library");
    return;
  }
  int compiled = 0;
  // The cold benchmark leaves the pack on its own data folder, so the warm one is selected again
  // here.
  f.pack->SetDataFolder(f.warmData.c_str());
  for (auto _ : state) {
    Fixture::Start(f.warm);
    state.PauseTiming();
    // Summed over the iterations, not averaged, and read before Stop.
    compiled += g_ShaderMaster.m_compiled;
    Fixture::Stop();
    state.ResumeTiming();
  }
  state.counters["compiled"] = compiled;
}
BENCHMARK(BM_ShaderStartCached)->Unit(benchmark::kMillisecond);

// Cached time over cold time: medians of 20 ms and 200 ms would print 0.100.
KORVANTA_RATIO("shader_start_cached_vs_cold", "BM_ShaderStartCached", "BM_ShaderStartCold");

}  // namespace
