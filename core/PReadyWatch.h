#pragma once
#include <cstddef>
#include <cstdint>

// Tells without a system call whether a descriptor has had input since it was armed: a poll
// request whose completion the kernel posts into a ring shared with the process (io_uring).
// The completion is posted before the thread that armed it next returns from the kernel, so
// input queued by this thread's own calls, or by anything it has waited for, is seen. Where
// no ring can be made (or in a child after fork) every check answers "maybe". One thread
// only: the one that arms it.
class PReadyWatch {
 public:
  PReadyWatch() = default;
  ~PReadyWatch();
  PReadyWatch(const PReadyWatch&) = delete;
  PReadyWatch& operator=(const PReadyWatch&) = delete;

  // Watches fd (replacing any earlier one); false when no ring is available.
  bool Watch(int fd);
  // False only when the watch is armed and no input has arrived since; a true answer
  // disarms it.
  bool MayHaveInput();
  // Arms the watch once the caller has taken all queued input; input that arrived in
  // between completes it at once.
  void Arm();
  // Stops watching; checks answer "maybe".
  void Close();
  bool IsWatching() const { return m_ring >= 0 && !m_broken; }

 private:
  bool Map();

  int m_ring = -1;
  int m_target = -1;
  bool m_armed = false;
  bool m_broken = false;
  unsigned m_forks = 0;  // fork count when the ring was made
  void* m_sqRing = nullptr;
  void* m_cqRing = nullptr;
  void* m_sqes = nullptr;
  size_t m_sqSize = 0;
  size_t m_cqSize = 0;
  size_t m_sqesSize = 0;
  unsigned* m_sqTail = nullptr;
  unsigned* m_sqMask = nullptr;
  unsigned* m_sqArray = nullptr;
  unsigned* m_cqHead = nullptr;
  unsigned* m_cqTail = nullptr;
  unsigned* m_cqMask = nullptr;
  void* m_cqes = nullptr;
};
