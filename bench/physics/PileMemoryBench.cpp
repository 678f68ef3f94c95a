// Crates heaped on one spot (every crate overlapping every other at the start), 30 frames of
// 1/60 s: the peak heap of 4,000 crates against that of 500 through the physics layer, which
// grows with the crates when the layer's memory is linear in the bodies (8 times the crates:
// a ratio near 8); the 500-crate heap's peak against bare Bullet's, whose pairs grow with the
// square of the crates (4,000 would take some 20 GB there). The crates piled on the 10 x 10
// grid of the physics pile, layer on layer: the 4,000-crate pile's peak and steps through the
// layer against bare Bullet.
// Every heap block of the process is counted (operator new, and the blocks the layer and
// Bullet take through the allocator below); the peak is taken from the pile's start.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "physics/BulletPile.h"
#include "support/PxBenchCallbacks.h"
#include "support/Ratio.h"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Count(long long bytes) {
  const long long live = g_live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {}
}

// A block with its size in a header of 16 bytes, so that its free counts it out again.
constexpr std::size_t kHeader = 16;

void* CountedAlloc(std::size_t size) {
  void* raw = std::aligned_alloc(16, (size + kHeader + 15) & ~std::size_t{15});
  if (raw == nullptr) {
    return nullptr;
  }
  *static_cast<std::size_t*>(raw) = size;
  Count(static_cast<long long>(size));
  return static_cast<char*>(raw) + kHeader;
}

void CountedFree(void* block) {
  if (block == nullptr) {
    return;
  }
  void* raw = static_cast<char*>(block) - kHeader;
  Count(-static_cast<long long>(*static_cast<std::size_t*>(raw)));
  std::free(raw);
}

class CountingAllocator : public PxAllocatorCallback {
 public:
  void* allocate(std::size_t size, const char*, const char*, int) override {
    return CountedAlloc(size);
  }
  void deallocate(void* ptr) override { CountedFree(ptr); }
};

constexpr int kSmall = 500;
constexpr int kLarge = 4000;
constexpr int kFrames = 30;
constexpr float kDt = 1.0f / 60.0f;

struct Layer {
  PxPhysics* physics;
  PxDefaultCpuDispatcher* dispatcher;
};

Layer& TheLayer() {
  static CountingAllocator allocator;
  static QuietErrors errors;
  static Layer layer = [] {
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    return Layer{physics, PxDefaultCpuDispatcherCreate(1, nullptr)};
  }();
  return layer;
}

// The peak heap above what lived at the start, in MB, as the counter "peak_mb".
template <class Run>
void MeasurePeak(benchmark::State& state, Run run) {
  double peak = 0;
  for (auto _ : state) {
    const long long start = g_live.load();
    g_peak.store(start);
    run();
    peak = std::max(peak, double(g_peak.load() - start) / (1024.0 * 1024.0));
  }
  state.counters["peak_mb"] = peak;
}

void BM_LayerPileMemory(benchmark::State& state) {
  Layer& layer = TheLayer();
  const int count = int(state.range(0));
  MeasurePeak(state, [&] {
    benchpile::RunLayerPile(*layer.physics, layer.dispatcher, count, kFrames, kDt);
  });
}

void BM_BareBulletPileMemory(benchmark::State& state) {
  TheLayer();
  btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
  const int count = int(state.range(0));
  MeasurePeak(
      state, [&] { benchpile::RunBareBulletPile(plane, btVector3(0, 0, 0), count, kFrames, kDt); });
}

void BM_LayerHeapMemory(benchmark::State& state) {
  Layer& layer = TheLayer();
  const int count = int(state.range(0));
  MeasurePeak(state, [&] {
    benchpile::RunLayerPile(*layer.physics, layer.dispatcher, count, kFrames, kDt,
                            benchpile::OnOneSpot);
  });
}

void BM_BareBulletHeapMemory(benchmark::State& state) {
  TheLayer();
  btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
  const int count = int(state.range(0));
  MeasurePeak(state, [&] {
    benchpile::RunBareBulletPile(plane, btVector3(0, 0, 0), count, kFrames, kDt,
                                 benchpile::OnOneSpot);
  });
}

BENCHMARK(BM_LayerHeapMemory)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
BENCHMARK(BM_BareBulletHeapMemory)
    ->Arg(kSmall)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
BENCHMARK(BM_LayerPileMemory)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
BENCHMARK(BM_BareBulletPileMemory)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
KORVANTA_RATIO_OF("physics_memory_large_vs_small", "peak_mb",
                  "BM_LayerHeapMemory/4000/iterations:1/process_time",
                  "BM_LayerHeapMemory/500/iterations:1/process_time");
KORVANTA_GROWTH_OF("physics_memory", "peak_mb", "BM_LayerHeapMemory/500/iterations:1/process_time",
                   "BM_LayerHeapMemory/4000/iterations:1/process_time", 8);
KORVANTA_RATIO_OF("physics_heap_memory_vs_bullet", "peak_mb",
                  "BM_LayerHeapMemory/500/iterations:1/process_time",
                  "BM_BareBulletHeapMemory/500/iterations:1/process_time");
KORVANTA_RATIO_OF("physics_pile_memory_vs_bullet", "peak_mb",
                  "BM_LayerPileMemory/4000/iterations:1/process_time",
                  "BM_BareBulletPileMemory/4000/iterations:1/process_time");
KORVANTA_RATIO("physics_pile_step_vs_bullet", "BM_LayerPileMemory/4000/iterations:1/process_time",
               "BM_BareBulletPileMemory/4000/iterations:1/process_time");

}  // namespace

void* operator new(std::size_t size) {
  void* block = CountedAlloc(size);
  if (block == nullptr) {
    std::abort();  // out of memory: the measure is void
  }
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAlloc(size);
}
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedFree(block); }
