/*
 * Collects wall time and main-thread processor time per frame and reduces them to median, 95th
 * percentile and mean processor time. Mark must be called on one thread, because the processor
 * clock is that of the calling thread.
 */
#include "app/FrameTimes.h"

#include <time.h>

#include <algorithm>

namespace {

std::int64_t ClockMicros(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

std::int64_t FrameTimes::ThreadCpuMicros() { return ClockMicros(CLOCK_THREAD_CPUTIME_ID); }

std::int64_t FrameTimes::WallMicros() { return ClockMicros(CLOCK_MONOTONIC); }

void FrameTimes::Start() {
  m_started = true;
  m_lastWall = WallMicros();
  m_lastCpu = ThreadCpuMicros();
  m_wall.clear();
  m_cpuTotal = 0;
}

void FrameTimes::Mark() {
  // The first Mark only sets the starting point, so without Start five marks give four frames.
  if (!m_started) {
    Start();
    return;
  }
  const std::int64_t wall = WallMicros();
  const std::int64_t cpu = ThreadCpuMicros();
  Add(wall - m_lastWall, cpu - m_lastCpu);
  m_lastWall = wall;
  m_lastCpu = cpu;
}

void FrameTimes::Add(std::int64_t wallMicros, std::int64_t cpuMicros) {
  m_wall.push_back(wallMicros);
  m_cpuTotal += cpuMicros;
}

FrameTimes::SSummary FrameTimes::Summarise() const {
  SSummary summary;
  // No frames gives the default summary and avoids a division by zero.
  if (m_wall.empty()) {
    return summary;
  }
  std::vector<std::int64_t> sorted = m_wall;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  // Nearest rank: the smallest value with at least p of the frames at or below it.
  const auto rank = [&](std::size_t percent) { return sorted[(n * percent + 99) / 100 - 1]; };
  summary.frames = int(n);
  summary.medianMs = double(rank(50)) / 1000.0;
  summary.p95Ms = double(rank(95)) / 1000.0;
  summary.mainCpuMs = double(m_cpuTotal) / double(n) / 1000.0;
  return summary;
}
