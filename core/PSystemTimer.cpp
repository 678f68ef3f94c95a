/*
 * Measures elapsed time as counter ticks since a zero that Start records on both the counter and
 * the millisecond tick count. Each reading starts the clock if needed, takes the distance from
 * that zero through CorrectedElapsed and scales it by the frequency. A correction moves the shared
 * zero, so a reading in one unit also shifts later readings in the others.
 */
#include "core/PSystemTimer.h"

#include "platform/os/OsClock.h"

int g_FixedRateMode = 0;
float g_FixedFrameRate = 30.0f;

namespace {

constexpr int32_t kDriftLimitMs = 100;
constexpr int32_t kFrequencyRereadInterval = 200;

// value * mul / div without overflow for any counter value.
int64_t MulDiv(int64_t value, int64_t mul, int64_t div) {
  // At a counter of 1 GHz the nanosecond product passes 64 bits after about 9.2 seconds, hence the
  // 128-bit step.
  return static_cast<int64_t>(static_cast<__int128>(value) * mul / div);
}

PClockSource g_osSource;
constinit PSystemTimer g_timer;

}  // namespace

int64_t PClockSource::QueryCounter() { return OsQueryPerformanceCounter(); }
int64_t PClockSource::QueryFrequency() { return OsQueryPerformanceFrequency(); }
uint32_t PClockSource::GetTickCount() { return OsGetTickCount(); }
void PClockSource::GetAffinityMasks(uint32_t* processMask, uint32_t* systemMask) {
  OsGetProcessAffinityMasks(processMask, systemMask);
}
void PClockSource::PinThread(uint32_t mask) { OsSetThreadAffinityMask(mask); }
void PClockSource::UnpinThread() { OsRestoreThreadAffinity(); }

PSystemTimer& PSystemTimer::Global() { return g_timer; }

PClockSource* PSystemTimer::Source() const { return m_source ? m_source : &g_osSource; }

void PSystemTimer::Start(PClockSource* source) {
  m_source = source;
  PClockSource* s = Source();
  int64_t frequency = s->QueryFrequency();
  // Zero stands for "not started" and would be a divisor later, so a failed query is stored as 1.
  m_frequency = frequency > 0 ? frequency : 1;
  m_start = s->QueryCounter();
  m_startTick = s->GetTickCount();
  m_lastElapsed = 0;
  m_queryCount = 0;
  s->GetAffinityMasks(&m_processAffinity, &m_systemAffinity);
  m_thread = OsGetCurrentThread();
}

void PSystemTimer::EnsureStarted() {
  if (!IsStarted()) {
    Start(m_source);
  }
}

int64_t PSystemTimer::CorrectedElapsed() {
  PClockSource* s = Source();
  int64_t elapsed = s->QueryCounter() - m_start;
  // Millisecond arithmetic wraps like the 32-bit tick count.
  uint32_t ms = static_cast<uint32_t>(MulDiv(elapsed, 1000, m_frequency));
  // The unsigned sum wraps with the tick count: start 0xFFFFFFF0 plus 32 ms gives 0x10, which
  // against a tick count of 0x10 is drift 0.
  int32_t drift = static_cast<int32_t>(m_startTick + ms - s->GetTickCount());
  if (drift < -kDriftLimitMs || drift > kDriftLimitMs) {
    int64_t adjustment = static_cast<int64_t>(drift) * m_frequency / 1000;
    int64_t step = elapsed - m_lastElapsed;
    // With 1000 ticks per second, a last elapsed of 5000, a counter at 5300 and ticks at 4900, the
    // drift is 400 but the step only 300, so elapsed becomes 5000.
    int64_t correction = adjustment < step ? adjustment : step;
    m_start += correction;
    elapsed -= correction;
  }
  return elapsed;
}

uint64_t PSystemTimer::GetMicroseconds() {
  EnsureStarted();
  int64_t elapsed = CorrectedElapsed();
  int64_t result;
  int rate = static_cast<int>(g_FixedFrameRate);
  if (g_FixedRateMode && rate > 0) {
    // Integer division, so 30 frames per second add 33333. m_lastElapsed must still hold the
    // previous reading here.
    result = MulDiv(m_lastElapsed, 1000000, m_frequency) + 1000000 / rate;
  } else {
    result = MulDiv(elapsed, 1000000, m_frequency);
  }
  m_lastElapsed = elapsed;
  return static_cast<uint64_t>(result < 0 ? 0 : result);
}

int64_t PSystemTimer::GetMilliseconds() {
  EnsureStarted();
  PClockSource* s = Source();
  if (++m_queryCount >= kFrequencyRereadInterval) {
    m_queryCount = 0;
    int64_t frequency = s->QueryFrequency();
    if (frequency > 0) {
      m_frequency = frequency;
    }
  }
  s->PinThread(1);
  int64_t elapsed = CorrectedElapsed();
  s->UnpinThread();
  return MulDiv(elapsed, 1000, m_frequency);
}

int64_t PSystemTimer::GetNanoseconds() {
  EnsureStarted();
  return MulDiv(CorrectedElapsed(), 1000000000, m_frequency);
}
