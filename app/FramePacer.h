#pragma once
#include <cstdint>

// Keeps the turn loop from drawing faster than the display shows: each turn lasts at least one
// period (the display's refresh), and a window that cannot be seen gets a long period. The
// clock and the sleep are injected, so the pacing is tested without waiting.
class CFramePacer {
 public:
  using Clock = int64_t (*)();      // microseconds, increasing
  using Sleep = void (*)(int64_t);  // suspends for about that many microseconds

  // A hidden or minimised window draws at most this often.
  static constexpr int64_t kHiddenPeriod = 100000;

  CFramePacer(Clock clock, Sleep sleep) : m_clock(clock), m_sleep(sleep) {}

  // The period of a turn at refreshRate (a rate outside 1..1000 counts as 60 Hz).
  static int64_t PeriodFor(int refreshRate, bool hidden);

  // Waits out what is left of the current period, then starts the next one. A turn less than a
  // period late keeps the schedule; a later one starts it again from now (no catching up).
  // Returns the microseconds waited.
  int64_t Pace(int64_t period);

 private:
  Clock m_clock;
  Sleep m_sleep;
  int64_t m_next = -1;
};

// The pacer over the process's monotonic clock and sleep.
CFramePacer& SystemFramePacer();

// The pacer the turn loop uses: the system's unless another was set (null sets the system's
// back); tests give it one over their own clock.
CFramePacer& TurnPacer();
void SetTurnPacer(CFramePacer* pacer);
