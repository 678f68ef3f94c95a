/*
 * Spaces out turns by sleeping until a due time that moves on by one period per call.
 */
#include "app/FramePacer.h"

#include "platform/os/OsClock.h"

int64_t CFramePacer::PeriodFor(int refreshRate, bool hidden) {
  if (hidden) {
    return kHiddenPeriod;
  }
  const int rate = refreshRate >= 1 && refreshRate <= 1000 ? refreshRate : 60;
  // Whole microseconds: 60 Hz gives 16666, 144 Hz gives 6944.
  return 1000000 / rate;
}

int64_t CFramePacer::Pace(int64_t period) {
  int64_t now = m_clock();
  int64_t waited = 0;
  // The first call finds -1 and does not wait. With period 16666 and 100000 due, a call at 90000
  // waits 10000.
  if (m_next >= 0 && now < m_next) {
    waited = m_next - now;
    m_sleep(waited);
    now = m_clock();
  }
  // The next period starts where this one was due, or now after a late turn.
  m_next = (m_next >= 0 && now < m_next + period ? m_next : now) + period;
  return waited;
}

namespace {

int64_t NowMicros() {
  return OsQueryPerformanceCounter() / (OsQueryPerformanceFrequency() / 1000000);
}

void SleepMicros(int64_t micros) {
  // A rest under a millisecond is not slept; the schedule holds because Pace counts from the due
  // time.
  if (micros >= 1000) {
    OsSleep(uint32_t(micros / 1000));
  }
}

}  // namespace

CFramePacer& SystemFramePacer() {
  static CFramePacer pacer(&NowMicros, &SleepMicros);
  return pacer;
}

namespace {
CFramePacer* g_turnPacer = nullptr;
}  // namespace

CFramePacer& TurnPacer() { return g_turnPacer != nullptr ? *g_turnPacer : SystemFramePacer(); }
void SetTurnPacer(CFramePacer* pacer) { g_turnPacer = pacer; }
