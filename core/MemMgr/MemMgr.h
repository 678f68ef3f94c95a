#pragma once
// The engine heaps: seven numbered heaps, each an allocator space that starts on a block
// of fixed size (214,958,080 bytes in all, reserved once before any other static object)
// and grows with memory mapped from the system. An allocation names a heap and, when that
// heap fails, falls through to heaps 0..6 in order before the program stops with the
// out-of-memory box. Blocks are 16-byte aligned and freed without naming their heap.
// One lock guards every heap operation; any thread may allocate and free.
#include <cstddef>
#include <cstdint>
#include <new>

struct MSpace;

enum PHeapNumber : int {
  PHEAP_GENERIC = 0,
  PHEAP_MEM1 = 1,  // heap 0's space under a second number
  PHEAP_PHYSX = 2,
  PHEAP_ARRAYS = 3,
  PHEAP_OCTREE = 4,
  PHEAP_RW = 5,
  PHEAP_PYTHON = 6,
  PHEAP_COUNT = 7
};

// What callers of Free pass: the heap is found from the block.
inline constexpr int kPHeapAny = 7;
// The whole reserved budget; heap 0 gets what the other heaps leave.
inline constexpr std::int32_t kPHeapBudget = 214958080;
// Exit code of the out-of-memory stop.
inline constexpr int kPHeapOutOfMemoryExitCode = 3;

struct PHeapInfo {
  MSpace* space;  // null until initialised
  void* base;     // the heap's block from the C run time
  std::int32_t size;
  std::int32_t available;  // free bytes in the space as of the last statistics refresh
  char name[32];
  std::int32_t exhausted;  // 1 once a request to this heap failed; cleared only by Init
};

struct PHeapStats {
  std::int32_t reserved0;
  std::int32_t segmentBytes;  // the block and segments mapped later (not own mappings)
  std::int32_t usedBytes;     // own mappings included
  std::int32_t usedBytes2;
  std::int32_t reserved4;
  std::int32_t peakUsedBytes;
  std::int32_t peakUsedBytes2;
  std::int32_t reserved7;
  std::int32_t exhausted;
};
static_assert(sizeof(PHeapStats) == 9 * sizeof(std::int32_t));

class PHeapManager {
 public:
  // Creates the heaps (once; every operation also does it on first use) and zeroes the
  // statistics. Stops the process when the C run time cannot supply a heap's block.
  static void Init();
  // Destroys the spaces and releases the blocks. Frees after it are ignored.
  static void Shutdown();
  static bool IsInitialised();

  // size 0 gives a minimal block. On failure of every heap: null with quiet failure set or
  // size 0, else the out-of-memory stop.
  static void* Alloc(std::size_t size, int heap);
  static void* AllocAligned(std::size_t alignment, std::size_t size, int heap);
  // A null block allocates from heap; otherwise resizes, moving the block into another heap
  // only when its own space cannot serve. Size 0 frees the block, returns null and never
  // retries or reports.
  static void* Realloc(void* block, std::size_t size, int heap);
  static void* Calloc(std::size_t size, int heap);
  // A heap 0 copy of s with its terminator; null for null.
  static char* StrDup(const char* s);
  static void Free(void* block, int heap = kPHeapAny);
  // Bytes every block of the global operator new[] asked for with size bytes can hold: at
  // least size, as the heaps round small blocks up. size itself while the heaps are not up,
  // and under ThreadSanitizer, whose run time serves the operators.
  static std::size_t ArrayBlockRoom(std::size_t size);

  // With refresh, recomputes the heap's record from its space (and its available bytes).
  static PHeapStats UpdateStats(int heap, bool refresh);
  // Sum over every heap but heap 1 (exhausted words ORed).
  static PHeapStats GetTotalStats(bool refresh);
  // "" for a number outside 0..6 (taken as a signed 8-bit value).
  static const char* GetHeapName(int heap);
  static PHeapInfo GetHeapInfo(int heap);
  // Nothing when quiet failure is set or size is 0; else the box for heap, then the stop.
  static void ReportOutOfMemory(std::size_t size, int heap);

  // Counts every allocation, resize and free; the application resets it each frame.
  static std::int32_t GetOperationCount();
  static void ResetOperationCount();
  // With quiet failure the heap operations return null instead of stopping. The global
  // operators never return null (their nothrow forms excepted).
  static bool GetQuietFailure();
  static void SetQuietFailure(bool quiet);
};

// Within its scope the frees made on this thread through the heaps are gathered and made in
// runs, each under one take of the heap lock; every block is freed by the end of the scope.
// For a teardown that frees many blocks at once: its blocks are merged back into the free
// memory at once, so what is made next gets them in address order. A scope inside another
// joins the outer one.
// Under the sanitizers every free is made at once, so they see each at its place.
class PHeapFreeBatch {
 public:
  PHeapFreeBatch();
  ~PHeapFreeBatch();
  PHeapFreeBatch(const PHeapFreeBatch&) = delete;
  PHeapFreeBatch& operator=(const PHeapFreeBatch&) = delete;

  // Runs made so far (one heap lock take each).
  int GetRuns() const { return m_runs; }

 private:
  friend class PHeapManager;
  static constexpr int kRun = 512;
  void Add(void* block);
  void Flush();

  int m_count = 0;
  int m_runs = 0;
  void* m_blocks[kRun];
};

// Free blocks of one size kept for the next request of that size, on a stack of the thread
// that freed them: for objects made and freed by the thousand (a level's objects and their
// frames). Taking a block fetches the one a few places below it on the stack, so a run of
// requests for blocks that a teardown left cold does not wait on each block in turn. At most
// kHeapBlockCacheKeep blocks wait; the rest go back to the heap. Blocks come from the global
// operator new and go back through the global operator delete. Under the sanitizers every
// request goes to the global operators at once, so their run time sees each block.
inline constexpr int kHeapBlockCacheKeep = 16384;
// One thread's stack of one block cache.
struct PHeapBlockStack {
  void** blocks;
  int count;
  int capacity;
  unsigned epoch;  // the heaps' lifetime its blocks and its array belong to
};
// Moves at each heap shutdown: what a stack kept before it went with the heaps.
extern unsigned g_heapBlockEpoch;
inline unsigned PHeapBlockEpoch() { return __atomic_load_n(&g_heapBlockEpoch, __ATOMIC_RELAXED); }
// Makes room for one more block on a stack: a stack of an earlier lifetime starts again empty;
// a stack's first room also has its blocks handed back to the heaps when its thread ends.
// False at kHeapBlockCacheKeep (or, with quiet failure, without memory, or as the thread ends).
bool PHeapBlockCacheGrow(PHeapBlockStack& stack);

template <std::size_t Size>
class PHeapBlockCache {
 public:
  // As the global operator new: never null, or with mayFail as its nothrow form.
  static void* Alloc(bool mayFail = false) {
#if !KORVANTA_ASAN && !KORVANTA_TSAN
    PHeapBlockStack& s = t_stack;
    if (s.count != 0 && s.epoch == PHeapBlockEpoch()) [[likely]] {
      void* block = s.blocks[--s.count];
      if (s.count >= kAhead) {
        const char* ahead = static_cast<const char*>(s.blocks[s.count - kAhead]);
        for (std::size_t line = 0; line < Size; line += 64) {
          __builtin_prefetch(ahead + line, 1);
        }
      }
      return block;
    }
#endif
    return mayFail ? ::operator new(Size, std::nothrow) : ::operator new(Size);
  }
  static void Free(void* block) noexcept {
    if (block == nullptr) {
      return;
    }
#if !KORVANTA_ASAN && !KORVANTA_TSAN
    PHeapBlockStack& s = t_stack;
    if ((s.count < s.capacity && s.epoch == PHeapBlockEpoch()) || PHeapBlockCacheGrow(s)) {
      s.blocks[s.count++] = block;
      return;
    }
#endif
    ::operator delete(block);
  }
  // For a class's own operators, which its derived classes inherit: a block of the cache's
  // size from the cache, any other from the global operators.
  static void* AllocSized(std::size_t size, bool mayFail) {
    if (size == Size) {
      return Alloc(mayFail);
    }
    return mayFail ? ::operator new(size, std::nothrow) : ::operator new(size);
  }
  static void FreeSized(void* block, std::size_t size) noexcept {
    if (size == Size) {
      Free(block);
    } else {
      ::operator delete(block);
    }
  }
  // Blocks waiting on this thread's stack.
  static int GetWaiting() { return t_stack.epoch == PHeapBlockEpoch() ? t_stack.count : 0; }

 private:
  static constexpr int kAhead = 4;
  static constinit inline thread_local PHeapBlockStack t_stack{nullptr, 0, 0, 0};
};

// Objects in a named heap: new (PHEAP_PHYSX) T(...). Never null.
void* operator new(std::size_t size, int heap);
void* operator new[](std::size_t size, int heap);
void operator delete(void* block, int heap) noexcept;
void operator delete[](void* block, int heap) noexcept;
