#pragma once
#include <cstdint>
#include <vector>

// The frames of a run as they went: each frame's wall time (from the end of the one before)
// and the main thread's processor time in it, in microseconds.
class FrameTimes {
 public:
  struct SSummary {
    int frames = 0;
    double medianMs = 0.0;
    double p95Ms = 0.0;
    // The main thread's processor time per frame, on average.
    double mainCpuMs = 0.0;
  };

  // Starts the clocks afresh: the next Mark ends the first frame counted.
  void Start();
  // Ends a frame (starting the clocks when they have not started).
  void Mark();
  // Counts a frame of those times.
  void Add(std::int64_t wallMicros, std::int64_t cpuMicros);
  bool Started() const { return m_started; }
  // Nearest-rank median and 95th percentile of the wall times; zeros without frames.
  SSummary Summarise() const;
  // The processor time of the calling thread, in microseconds.
  static std::int64_t ThreadCpuMicros();
  static std::int64_t WallMicros();

 private:
  bool m_started = false;
  std::int64_t m_lastWall = 0;
  std::int64_t m_lastCpu = 0;
  std::vector<std::int64_t> m_wall;
  std::int64_t m_cpuTotal = 0;
};
