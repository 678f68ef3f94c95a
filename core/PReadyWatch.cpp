/*
 * Keeps a one-shot poll request in a small io_uring, so that checking for input only reads shared
 * memory. Watch creates and maps the ring, Arm submits the poll, and MayHaveInput compares the
 * head and tail of the completion ring. A completion disarms the watch, so the caller takes all
 * queued input and calls Arm again. Whenever the ring cannot give an answer, the check returns
 * true and the caller has to look for itself.
 */
#include "core/PReadyWatch.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr unsigned kEntries = 2;

// Bumped in every child after fork: a ring made before it belongs to the parent.
std::atomic<unsigned> g_forks{0};
void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

void* MapRing(int ring, size_t size, off_t offset) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, offset);
  return p == MAP_FAILED ? nullptr : p;
}

template <class T>
T* At(void* base, unsigned offset) {
  return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

}  // namespace

PReadyWatch::~PReadyWatch() { Close(); }

// Each resource is tested on its own, so this also cleans up after a Map that stopped halfway, and
// a second call does nothing.
void PReadyWatch::Close() {
  if (m_sqes != nullptr) {
    ::munmap(m_sqes, m_sqesSize);
  }
  // With a single mapping both ring pointers are equal, and it must be unmapped only once.
  if (m_cqRing != nullptr && m_cqRing != m_sqRing) {
    ::munmap(m_cqRing, m_cqSize);
  }
  if (m_sqRing != nullptr) {
    ::munmap(m_sqRing, m_sqSize);
  }
  if (m_ring >= 0) {
    ::close(m_ring);  // cancels a pending poll
  }
  m_ring = -1;
  m_target = -1;
  m_armed = false;
  m_broken = false;
  m_sqRing = m_cqRing = m_sqes = m_cqes = nullptr;
  m_sqTail = m_sqMask = m_sqArray = m_cqHead = m_cqTail = m_cqMask = nullptr;
}

bool PReadyWatch::Watch(int fd) {
  Close();
  if (fd < 0) {
    return false;
  }
  // The static makes the fork handler register once per process, however many watches exist.
  // Without it a fork would go unnoticed, so Watch refuses.
  static const bool counting = ::pthread_atfork(nullptr, nullptr, CountFork) == 0;
  if (!counting) {
    return false;
  }
  m_forks = g_forks.load(std::memory_order_relaxed);
  m_target = fd;
  if (!Map()) {
    Close();
    return false;
  }
  return true;
}

bool PReadyWatch::Map() {
  io_uring_params params;
  std::memset(&params, 0, sizeof params);
  m_ring = int(::syscall(__NR_io_uring_setup, kEntries, &params));
  if (m_ring < 0) {
    return false;
  }
  // The kernel chooses the layout; each size is the offset of an array in the ring plus the length
  // of that array.
  m_sqSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  m_cqSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  // With this feature one mapping holds both rings, so it must be as long as the larger.
  const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
  if (single) {
    m_sqSize = m_cqSize = m_sqSize > m_cqSize ? m_sqSize : m_cqSize;
  }
  m_sqRing = MapRing(m_ring, m_sqSize, IORING_OFF_SQ_RING);
  // Failures return with the earlier pieces still held; Watch then calls Close to release them.
  if (m_sqRing == nullptr) {
    return false;
  }
  m_cqRing = single ? m_sqRing : MapRing(m_ring, m_cqSize, IORING_OFF_CQ_RING);
  m_sqesSize = params.sq_entries * sizeof(io_uring_sqe);
  m_sqes = MapRing(m_ring, m_sqesSize, IORING_OFF_SQES);
  if (m_cqRing == nullptr || m_sqes == nullptr) {
    return false;
  }
  m_sqTail = At<unsigned>(m_sqRing, params.sq_off.tail);
  m_sqMask = At<unsigned>(m_sqRing, params.sq_off.ring_mask);
  m_sqArray = At<unsigned>(m_sqRing, params.sq_off.array);
  m_cqHead = At<unsigned>(m_cqRing, params.cq_off.head);
  m_cqTail = At<unsigned>(m_cqRing, params.cq_off.tail);
  m_cqMask = At<unsigned>(m_cqRing, params.cq_off.ring_mask);
  m_cqes = At<void>(m_cqRing, params.cq_off.cqes);
  return true;
}

void PReadyWatch::Arm() {
  if (m_ring < 0 || m_broken || m_armed) {
    return;
  }
  // Only this side advances the tail, so a plain read is enough. It counts on without being
  // reduced, and the mask picks the slot: with two entries, tail 5 uses slot 1.
  const unsigned tail = *m_sqTail;
  const unsigned index = tail & *m_sqMask;
  io_uring_sqe* sqe = static_cast<io_uring_sqe*>(m_sqes) + index;
  std::memset(sqe, 0, sizeof *sqe);
  sqe->opcode = IORING_OP_POLL_ADD;
  sqe->fd = m_target;
  sqe->poll32_events = POLLIN;
  sqe->user_data = 1;
  m_sqArray[index] = index;
  // Release order makes the filled entry visible to the kernel before the new tail.
  __atomic_store_n(m_sqTail, tail + 1, __ATOMIC_RELEASE);
  // Submits one request and waits for none. Any result but 1 means the poll was not taken, and
  // checks then answer true until the next Watch.
  if (::syscall(__NR_io_uring_enter, m_ring, 1, 0, 0, nullptr, 0) != 1) {
    m_broken = true;
    return;
  }
  m_armed = true;
}

bool PReadyWatch::MayHaveInput() {
  if (m_ring < 0 || m_broken || !m_armed || g_forks.load(std::memory_order_relaxed) != m_forks) {
    return true;
  }
  const unsigned head = *m_cqHead;
  // Acquire order ensures that the entries below this tail can be read in full.
  const unsigned tail = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE);
  if (head == tail) {
    return false;
  }
  // A failed poll (the descriptor cannot be polled) leaves every later check to "maybe".
  for (unsigned i = head; i != tail; ++i) {
    const io_uring_cqe& cqe = static_cast<const io_uring_cqe*>(m_cqes)[i & *m_cqMask];
    if (cqe.res < 0) {
      m_broken = true;
    }
  }
  // Hands the slots back to the kernel, so it must follow the loop that reads them.
  __atomic_store_n(m_cqHead, tail, __ATOMIC_RELEASE);
  m_armed = false;
  return true;
}
