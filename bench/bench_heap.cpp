// The engine heaps against glibc malloc/free on the same work: mixed sizes from 16 bytes to
// 4 KiB, allocated and freed in random order around a live set, on one thread.
#include "core/MemMgr/MemMgr.h"
#include "support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {
constexpr int kSlots = 4096;
constexpr int kOpsPerIteration = 4096;
constexpr int kScript = 1 << 16;

// One fixed script of slot picks and sizes, shared by both sides.
struct Script {
  std::vector<int> slot;
  std::vector<int> size;
  Script() : slot(kScript), size(kScript) {
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> pick(0, kSlots - 1), bytes(16, 4096);
    for (int i = 0; i < kScript; ++i) {
      slot[i] = pick(rng);
      size[i] = bytes(rng);
    }
  }
};
const Script& TheScript() {
  static const Script s;
  return s;
}

// A picked slot that holds a block frees it, an empty one gets a new block: random free
// order over a live set of about half the slots.
template <typename Alloc, typename Free>
void Churn(benchmark::State& state, Alloc alloc, Free release) {
  const Script& s = TheScript();
  std::vector<void*> live(kSlots, nullptr);
  int at = 0;
  for (auto _ : state) {
    for (int i = 0; i < kOpsPerIteration; ++i, at = (at + 1) & (kScript - 1)) {
      void*& p = live[s.slot[at]];
      if (p) {
        release(p);
        p = nullptr;
      } else {
        p = alloc(static_cast<std::size_t>(s.size[at]));
        static_cast<char*>(p)[0] = 1;
      }
    }
    benchmark::ClobberMemory();
  }
  for (void* p : live) {
    if (p) {
      release(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * kOpsPerIteration);
}

void BM_HeapChurn(benchmark::State& state) {
  Churn(
      state, [](std::size_t n) { return PHeapManager::Alloc(n, PHEAP_GENERIC); },
      [](void* p) { PHeapManager::Free(p, kPHeapAny); });
}
void BM_MallocChurn(benchmark::State& state) {
  Churn(
      state, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_HeapChurn);
BENCHMARK(BM_MallocChurn);
KORVANTA_RATIO("heap_vs_malloc", "BM_HeapChurn", "BM_MallocChurn");
}  // namespace
