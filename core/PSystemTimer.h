#pragma once
#include <cstdint>

// Where the engine clock reads its counters. The default reads the operating system; tests
// give a source of their own so that no reading waits on wall time.
class PClockSource {
 public:
  virtual ~PClockSource() = default;
  virtual int64_t QueryCounter();    // high-resolution counter
  virtual int64_t QueryFrequency();  // its ticks per second
  virtual uint32_t GetTickCount();   // milliseconds, wrapping at 32 bits
  virtual void GetAffinityMasks(uint32_t* processMask, uint32_t* systemMask);
  virtual void PinThread(uint32_t mask);  // keep the calling thread on these processors
  virtual void UnpinThread();             // give it back the process's processors
};

// The high-resolution clock, kept in step with the tick count: when the two disagree by more than
// 100 ms the counter's zero is moved, pulling a counter that jumped ahead back (never behind the
// previous reading) and letting one that fell behind catch up at once.
class PSystemTimer {
 public:
  constexpr PSystemTimer() = default;

  // The process's clock. It starts on first use if nothing started it before.
  static PSystemTimer& Global();

  // Time zero is now. source null: the operating system's counters. The source is not owned.
  void Start(PClockSource* source = nullptr);
  bool IsStarted() const { return m_frequency != 0; }

  // Drift-corrected microseconds since Start; in fixed-rate mode the previous reading plus one
  // frame of the fixed frame rate. The engine's only reading.
  uint64_t GetMicroseconds();
  // Drift-corrected milliseconds, read with the thread pinned to the first processor; re-reads
  // the counter frequency every 200 readings.
  int64_t GetMilliseconds();
  // Drift-corrected nanoseconds.
  int64_t GetNanoseconds();

 private:
  int64_t CorrectedElapsed();  // reads the counter and applies the drift correction
  void EnsureStarted();
  PClockSource* Source() const;

  uint32_t m_startTick = 0;   // tick count at Start
  int64_t m_lastElapsed = 0;  // counter ticks from start to the previous reading
  int64_t m_start = 0;        // counter value taken as time zero (moved by drift correction)
  int64_t m_frequency = 0;    // counter ticks per second; 0 until started
  uint32_t m_processAffinity = 0;
  uint32_t m_systemAffinity = 0;
  uintptr_t m_thread = 0;    // thread that started the clock
  int32_t m_queryCount = 0;  // millisecond readings since the frequency was re-read
  PClockSource* m_source = nullptr;
};

// Fixed-rate mode and its frame rate, shared with the engine master's time step and the render
// device's frame statistics. Nothing turns the mode on.
extern int g_FixedRateMode;
extern float g_FixedFrameRate;
