#include "core/MemMgr/MemMgr.h"

#include "core/PSystem.h"
#include "platform/mspace/MSpace.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sys/single_threaded.h>

namespace {
enum class State { Down, Up, ShutDown };

// Static data, constant-initialised so the heaps work before any dynamic initialiser runs.
PHeapInfo g_heaps[PHEAP_COUNT] = {
    {nullptr, nullptr, 0, 0, "PHEAP_GENERIC", 0},
    {nullptr, nullptr, 0, 0, "PHEAP_MEM1", 0},
    {nullptr, nullptr, 20971520, 0, "PHEAP_PHYSX", 0},
    {nullptr, nullptr, 57671680, 0, "PHEAP_ARRAYS", 0},
    {nullptr, nullptr, 1048576, 0, "PHEAP_OCTREE", 0},
    {nullptr, nullptr, 16777216, 0, "PHEAP_RW", 0},
    {nullptr, nullptr, 16777216, 0, "PHEAP_PYTHON", 0},
};
PHeapStats g_stats[PHEAP_COUNT];
PHeapStats g_totals;
constinit std::mutex g_lock;

// Takes the heap lock for one operation. While the process has a single thread nobody can
// contend (a thread is only born from a call the holder is not making), so it is skipped.
class HeapGuard {
 public:
  HeapGuard() : locked_(!__libc_single_threaded) {
    if (locked_) {
      g_lock.lock();
    }
  }
  ~HeapGuard() { Unlock(); }
  HeapGuard(const HeapGuard&) = delete;
  HeapGuard& operator=(const HeapGuard&) = delete;
  void Unlock() {
    if (locked_) {
      g_lock.unlock();
    }
    locked_ = false;
  }

 private:
  bool locked_;
};
State g_state = State::Down;
// The batch gathering this thread's frees; null outside one.
constinit thread_local PHeapFreeBatch* t_batch = nullptr;
std::atomic<std::int32_t> g_operations{0};
std::atomic<bool> g_quiet{false};

inline int HeapIndex(int heap) {
  return static_cast<unsigned>(heap) < PHEAP_COUNT ? heap : PHEAP_GENERIC;
}

inline std::int32_t Clamp32(long long v) {
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<std::int32_t>(v));
}

inline std::int32_t AddClamped(std::int32_t a, std::int32_t b) {
  return Clamp32(static_cast<long long>(a) + b);
}

inline void Count() {
  g_operations.store(g_operations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A child of fork gets the heaps in a settled state: no other thread is inside them then.
void LockForFork() { g_lock.lock(); }
void UnlockAfterFork() { g_lock.unlock(); }

void InitLocked() {
  if (g_state == State::Up) {
    return;
  }
  static bool forkHandlers = false;
  if (!forkHandlers) {
    forkHandlers = pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork) == 0;
  }
  std::int32_t reserved = 0;
  for (int h = PHEAP_COUNT - 1; h >= 0; --h) {
    if (h == PHEAP_MEM1) {
      continue;
    }
    PHeapInfo& info = g_heaps[h];
    if (info.size == 0) {
      info.size = kPHeapBudget - reserved;
    }
    info.base = std::malloc(static_cast<std::size_t>(info.size));
    info.space = info.base ? MSpaceCreate(info.base, static_cast<std::size_t>(info.size)) : nullptr;
    if (!info.space) {
      std::fprintf(stderr, "Cannot reserve %d bytes for %s\n", info.size, info.name);
      std::fflush(stderr);
      std::_Exit(kPHeapOutOfMemoryExitCode);
    }
    reserved += info.size;
    info.available = 0;
    info.exhausted = 0;
  }
  g_heaps[PHEAP_MEM1] = g_heaps[PHEAP_GENERIC];
  std::memset(g_stats, 0, sizeof g_stats);
  std::memset(&g_totals, 0, sizeof g_totals);
  g_state = State::Up;
}

// Brings the heaps up on first use. False after Shutdown.
inline bool EnsureUp() {
  if (g_state == State::Up) [[likely]] {
    return true;
  }
  if (g_state == State::ShutDown) {
    return false;
  }
  InitLocked();
  return true;
}

PHeapStats& RefreshLocked(int heap) {
  PHeapInfo& info = g_heaps[heap];
  PHeapStats& st = g_stats[heap];
  if (!info.space) {
    return st;
  }
  MSpaceUsage u = MSpaceGetUsage(info.space);
  long long segment = static_cast<long long>(u.segmentBytes);
  long long used = static_cast<long long>(u.usedBytes);
  info.available = Clamp32(segment - used);
  st.segmentBytes = Clamp32(segment);
  st.usedBytes = st.usedBytes2 = Clamp32(used);
  if (st.usedBytes > st.peakUsedBytes) {
    st.peakUsedBytes = st.usedBytes;
  }
  st.peakUsedBytes2 = st.peakUsedBytes;
  st.exhausted = info.exhausted;
  return st;
}

PHeapStats TotalsLocked(bool refresh) {
  std::memset(&g_totals, 0, sizeof g_totals);
  for (int h = 0; h < PHEAP_COUNT; ++h) {
    if (h == PHEAP_MEM1) {
      continue;
    }
    const PHeapStats& st = refresh ? RefreshLocked(h) : g_stats[h];
    g_totals.reserved0 = AddClamped(g_totals.reserved0, st.reserved0);
    g_totals.segmentBytes = AddClamped(g_totals.segmentBytes, st.segmentBytes);
    g_totals.usedBytes = AddClamped(g_totals.usedBytes, st.usedBytes);
    g_totals.usedBytes2 = AddClamped(g_totals.usedBytes2, st.usedBytes2);
    g_totals.reserved4 = AddClamped(g_totals.reserved4, st.reserved4);
    g_totals.peakUsedBytes = AddClamped(g_totals.peakUsedBytes, st.peakUsedBytes);
    g_totals.peakUsedBytes2 = AddClamped(g_totals.peakUsedBytes2, st.peakUsedBytes2);
    g_totals.reserved7 = AddClamped(g_totals.reserved7, st.reserved7);
    g_totals.exhausted |= st.exhausted;
  }
  return g_totals;
}

// Refreshes heap's statistics and formats the box text (under the lock).
void FormatOutOfMemory(char (&text)[256], std::size_t size, int heap) {
  RefreshLocked(heap);
  std::snprintf(text, sizeof text, "Out of memory!\nMemory type: %s\n%d needed, %d avail\n",
                g_heaps[heap].name,
                Clamp32(static_cast<long long>(size > LLONG_MAX ? LLONG_MAX : size)),
                g_heaps[heap].available);
}

// Shows the box and ends the process; called without the lock, so the box may allocate.
// Should showing it run out of memory too, the second stop ends the process at once.
[[noreturn]] void StopOutOfMemory(const char (&text)[256]) {
  static std::atomic<bool> stopping{false};
  if (!stopping.exchange(true)) {
    PSystem::ShowMessage(text);
  }
  std::fflush(nullptr);
  std::_Exit(kPHeapOutOfMemoryExitCode);
}

enum class Op { Alloc, Aligned, Realloc };

// A resize asked of the named heap resizes in the block's own space; the fall-through
// heaps move the block when they are not its own.
inline void* Ask(Op op, int heap, void* block, std::size_t alignment, std::size_t size,
                 bool first) {
  MSpace* s = g_heaps[heap].space;
  switch (op) {
    case Op::Alloc:
      return MSpaceMalloc(s, size);
    case Op::Aligned:
      return MSpaceMemalign(s, alignment, size);
    case Op::Realloc:
      break;
  }
  if (first || !block || MSpaceOwner(block) == s) {
    return MSpaceRealloc(s, block, size);
  }
  void* moved = MSpaceMalloc(s, size);
  if (moved) {
    std::size_t keep = MSpaceUsableSize(block);
    std::memcpy(moved, block, keep < size ? keep : size);
    MSpaceFree(block);
  }
  return moved;
}

// After Shutdown nothing should allocate; what still does gets plain C run-time memory,
// which the heaps never see again (frees are ignored by then).
void* AfterShutdown(Op op, void* block, std::size_t alignment, std::size_t size) {
  if (op == Op::Realloc && block) {
    return nullptr;
  }
  void* p = nullptr;
  if (posix_memalign(&p, alignment < 16 ? 16 : alignment, size ? size : 1) != 0) {
    return nullptr;
  }
  return p;
}

// The named heap failed: mark it, then heaps 0..6 in order; null or the stop when all fail.
void* FallThrough(HeapGuard& lock, Op op, int heap, void* block, std::size_t alignment,
                  std::size_t size, bool mayFail) {
  g_heaps[heap].exhausted = 1;
  for (int h = 0; h < PHEAP_COUNT; ++h) {
    if (void* p = Ask(op, h, block, alignment, size, false)) {
      return p;
    }
  }
  bool quiet = g_quiet.load(std::memory_order_relaxed);
  if (mayFail && (quiet || size == 0)) {
    return nullptr;
  }
  char text[256];
  FormatOutOfMemory(text, size, PHEAP_GENERIC);  // the report names heap 0, whatever was asked
  lock.Unlock();
  StopOutOfMemory(text);
}

void* Allocate(Op op, void* block, std::size_t alignment, std::size_t size, int heap,
               bool mayFail) {
  heap = HeapIndex(heap);
  HeapGuard lock;
  if (!EnsureUp()) [[unlikely]] {
    return AfterShutdown(op, block, alignment, size);
  }
  Count();
  void* p = Ask(op, heap, block, alignment, size, true);
  if (p) [[likely]] {
    return p;
  }
  if (op == Op::Realloc && size == 0) {
    return nullptr;
  }
  return FallThrough(lock, op, heap, block, alignment, size, mayFail);
}

// True when an operation may skip the lock and the start-up check: one thread, heaps up.
inline bool Settled() { return __libc_single_threaded && g_state == State::Up; }

// The named heap could not serve a counted plain allocation on one thread: the fall-through.
[[gnu::noinline]] void* AllocateFailed(std::size_t size, int heap, bool mayFail) {
  HeapGuard lock;
  return FallThrough(lock, Op::Alloc, heap, nullptr, kMSpaceAlignment, size, mayFail);
}

// Every other request of the global operators: under the lock, started on first use.
[[gnu::noinline]] void* AllocateLocked(std::size_t alignment, std::size_t size, int heap,
                                       bool mayFail) {
  return Allocate(alignment <= kMSpaceAlignment ? Op::Alloc : Op::Aligned, nullptr, alignment, size,
                  heap, mayFail);
}
// A free while other threads run or the heaps are not up: under the lock, ignored after
// Shutdown.
[[gnu::noinline]] void FreeLocked(void* block) {
  HeapGuard lock;
  if (g_state != State::Up) {
    return;
  }
  Count();
  MSpaceFree(block);
}
}  // namespace

// For the global operators: mayFail false never returns null. The common request (one
// thread, heaps up, 16-byte alignment) goes straight to the named heap's space.
void* PHeapAllocateForOperator(std::size_t alignment, std::size_t size, int heap, bool mayFail) {
  if (Settled() && alignment <= kMSpaceAlignment) [[likely]] {
    heap = HeapIndex(heap);
    Count();
    if (void* p = MSpaceMalloc(g_heaps[heap].space, size)) [[likely]] {
      return p;
    }
    return AllocateFailed(size, heap, mayFail);
  }
  return AllocateLocked(alignment, size, heap, mayFail);
}

void PHeapManager::Init() {
  HeapGuard lock;
  InitLocked();
}

void PHeapManager::Shutdown() {
  HeapGuard lock;
  if (g_state != State::Up) {
    return;
  }
  static const int kOrder[] = {PHEAP_PYTHON, PHEAP_RW,    PHEAP_OCTREE,
                               PHEAP_ARRAYS, PHEAP_PHYSX, PHEAP_GENERIC};
  for (int h : kOrder) {
    MSpaceDestroy(g_heaps[h].space);
  }
  for (int h : kOrder) {
    std::free(g_heaps[h].base);
    g_heaps[h].space = nullptr;
    g_heaps[h].base = nullptr;
  }
  g_heaps[PHEAP_MEM1].space = nullptr;
  g_heaps[PHEAP_MEM1].base = nullptr;
  g_state = State::ShutDown;
  __atomic_fetch_add(&g_heapBlockEpoch, 1u, __ATOMIC_RELAXED);
}

bool PHeapManager::IsInitialised() {
  HeapGuard lock;
  return g_state == State::Up;
}

void* PHeapManager::Alloc(std::size_t size, int heap) {
  return PHeapAllocateForOperator(kMSpaceAlignment, size, heap, true);
}

void* PHeapManager::AllocAligned(std::size_t alignment, std::size_t size, int heap) {
  return Allocate(Op::Aligned, nullptr, alignment, size, heap, true);
}

void* PHeapManager::Realloc(void* block, std::size_t size, int heap) {
  return Allocate(Op::Realloc, block, 0, size, heap, true);
}

void* PHeapManager::Calloc(std::size_t size, int heap) {
  void* p = Alloc(size, heap);
  if (p) {
    std::memset(p, 0, size);
  }
  return p;
}

char* PHeapManager::StrDup(const char* s) {
  if (!s) {
    return nullptr;
  }
  std::size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(Alloc(n, PHEAP_GENERIC));
  if (p) {
    std::memcpy(p, s, n);
  }
  return p;
}

void PHeapManager::Free(void* block, int) {
  if (!block) {
    return;
  }
  if (PHeapFreeBatch* batch = t_batch) [[unlikely]] {
    batch->Add(block);
    return;
  }
  if (Settled()) [[likely]] {
    Count();
    MSpaceFree(block);
    return;
  }
  FreeLocked(block);
}

std::size_t PHeapManager::ArrayBlockRoom(std::size_t size) {
#if KORVANTA_TSAN
  return size;
#else
  return g_state == State::Up ? MSpaceBlockRoom(size) : size;
#endif
}

PHeapFreeBatch::PHeapFreeBatch() {
#if !KORVANTA_ASAN && !KORVANTA_TSAN
  if (t_batch == nullptr) {
    t_batch = this;
  }
#endif
}

PHeapFreeBatch::~PHeapFreeBatch() {
  if (t_batch == this) {
    Flush();
    t_batch = nullptr;
  }
}

void PHeapFreeBatch::Add(void* block) {
  if (m_count == kRun) {
    Flush();
  }
  m_blocks[m_count++] = block;
}

// The run under one lock take; its blocks go straight back into the free lists, merged
// with their free neighbours, so the next tree made gets the memory in address order.
void PHeapFreeBatch::Flush() {
  if (m_count == 0) {
    return;
  }
  HeapGuard lock;
  if (g_state == State::Up) {
    g_operations.store(g_operations.load(std::memory_order_relaxed) + m_count,
                       std::memory_order_relaxed);
    MSpaceFreeRun(m_blocks, m_count);
  }
  m_count = 0;
  ++m_runs;
}

unsigned g_heapBlockEpoch = 1;

namespace {
// The block stacks a thread has used, handed back to the heaps as the thread ends.
struct BlockStacksOfThread {
  static constexpr int kStacks = 8;
  PHeapBlockStack* stacks[kStacks] = {};
  int count = 0;
  bool ended = false;
  ~BlockStacksOfThread() {
    ended = true;
    const unsigned epoch = PHeapBlockEpoch();
    for (int i = 0; i < count; ++i) {
      PHeapBlockStack& s = *stacks[i];
      if (s.epoch == epoch) {
        for (int b = 0; b < s.count; ++b) {
          ::operator delete(s.blocks[b]);
        }
        PHeapManager::Free(s.blocks, kPHeapAny);
      }
      s = PHeapBlockStack{nullptr, 0, 0, 0};
    }
  }
};
thread_local BlockStacksOfThread t_blockStacks;
}  // namespace

bool PHeapBlockCacheGrow(PHeapBlockStack& s) {
  BlockStacksOfThread& owner = t_blockStacks;
  if (owner.ended) {
    return false;
  }
  const unsigned epoch = PHeapBlockEpoch();
  if (s.epoch != epoch) {
    // Its blocks and its array were in heaps that are gone.
    s = PHeapBlockStack{nullptr, 0, 0, epoch};
  }
  if (s.count < s.capacity) {
    return true;
  }
  if (s.capacity >= kHeapBlockCacheKeep) {
    return false;
  }
  if (s.capacity == 0) {
    bool listed = false;
    for (int i = 0; i < owner.count; ++i) {
      listed = listed || owner.stacks[i] == &s;
    }
    if (!listed) {
      if (owner.count == BlockStacksOfThread::kStacks) {
        return false;
      }
      owner.stacks[owner.count++] = &s;
    }
  }
  const int grown = s.capacity == 0 ? 256 : s.capacity * 2;
  void* stack = PHeapManager::Realloc(s.blocks, sizeof(void*) * std::size_t(grown), PHEAP_GENERIC);
  if (stack == nullptr) {
    return false;
  }
  s.blocks = static_cast<void**>(stack);
  s.capacity = grown;
  return true;
}

PHeapStats PHeapManager::UpdateStats(int heap, bool refresh) {
  heap = HeapIndex(heap);
  HeapGuard lock;
  return refresh ? RefreshLocked(heap) : g_stats[heap];
}

PHeapStats PHeapManager::GetTotalStats(bool refresh) {
  HeapGuard lock;
  return TotalsLocked(refresh);
}

const char* PHeapManager::GetHeapName(int heap) {
  int h = static_cast<std::int8_t>(heap);
  return h >= 0 && h < PHEAP_COUNT ? g_heaps[h].name : "";
}

PHeapInfo PHeapManager::GetHeapInfo(int heap) {
  HeapGuard lock;
  return g_heaps[HeapIndex(heap)];
}

void PHeapManager::ReportOutOfMemory(std::size_t size, int heap) {
  if (g_quiet.load(std::memory_order_relaxed) || size == 0) {
    return;
  }
  char text[256];
  {
    HeapGuard lock;
    FormatOutOfMemory(text, size, HeapIndex(heap));
  }
  StopOutOfMemory(text);
}

std::int32_t PHeapManager::GetOperationCount() {
  return g_operations.load(std::memory_order_relaxed);
}
void PHeapManager::ResetOperationCount() {
  HeapGuard lock;
  g_operations.store(0, std::memory_order_relaxed);
}
bool PHeapManager::GetQuietFailure() { return g_quiet.load(std::memory_order_relaxed); }
void PHeapManager::SetQuietFailure(bool quiet) { g_quiet.store(quiet, std::memory_order_relaxed); }

namespace {
// The global operators serve the shared libraries too, whose static objects are built before
// the program's and destroyed after the program's exit handlers, from the loader's own one.
// So the heaps come up in the program's pre-initialisers, before any library's constructor,
// and go down from the first exit handler of the process, which runs last: after every
// library's destructors. It is an on_exit handler, which the program's own finalisation
// does not run early (as it runs the atexit handlers registered by the program).
void ShutdownAtExit(int, void*) { PHeapManager::Shutdown(); }
void StartHeaps(int, char**, char**) {
  PHeapManager::Init();
  on_exit(ShutdownAtExit, nullptr);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*g_startHeaps)(int, char**,
                                                                   char**) = StartHeaps;
}  // namespace
