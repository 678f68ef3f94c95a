#include "core/PSystemTimer.h"

#include "core/PSystem.h"

#include <gtest/gtest.h>

namespace {

// Counter at 1 MHz and a tick count, both set by the test.
class FakeClock : public PClockSource {
 public:
  int64_t counter = 5000000;
  int64_t frequency = 1000000;
  uint32_t ticks = 0xFFFFF000u;  // close to the wrap
  int counterReads = 0;
  int frequencyReads = 0;
  int pins = 0, unpins = 0;
  int64_t advancePerRead = 0;

  int64_t QueryCounter() override {
    ++counterReads;
    counter += advancePerRead;
    return counter;
  }
  int64_t QueryFrequency() override {
    ++frequencyReads;
    return frequency;
  }
  uint32_t GetTickCount() override { return ticks; }
  void GetAffinityMasks(uint32_t* p, uint32_t* s) override { *p = *s = 3; }
  void PinThread(uint32_t mask) override {
    EXPECT_EQ(mask, 1u);
    ++pins;
  }
  void UnpinThread() override { ++unpins; }

  // Both clocks move on by ms; the counter by extraMs more.
  void Advance(int ms, int extraMs = 0) {
    ticks += static_cast<uint32_t>(ms);
    counter += static_cast<int64_t>(ms + extraMs) * 1000;
  }
};

class SystemTimer : public ::testing::Test {
 protected:
  FakeClock clock_;
  PSystemTimer timer_;
  void SetUp() override { timer_.Start(&clock_); }
  void TearDown() override {
    g_FixedRateMode = 0;
    PSystemTimer::Global().Start();  // back on the system's counters
  }
};

TEST_F(SystemTimer, ReadsElapsedTimeInStep) {
  EXPECT_EQ(timer_.GetMicroseconds(), 0u);
  clock_.Advance(16);
  EXPECT_EQ(timer_.GetMicroseconds(), 16000u);
  clock_.counter += 250;  // within the tick: no drift
  EXPECT_EQ(timer_.GetMicroseconds(), 16250u);
  EXPECT_EQ(timer_.GetMilliseconds(), 16);
  EXPECT_EQ(timer_.GetNanoseconds(), 16250000);
}

TEST_F(SystemTimer, DriftCorrection) {
  struct Case {
    const char* what;
    int preTickMs, preExtraMs;  // an optional reading in between that builds up drift
    int tickMs, extraMs;  // before the reading: ticks move tickMs, the counter tickMs + extraMs
    uint64_t expectedUs;  // reading after a first reading at 1000 ms
  } cases[] = {
      {"counter jumps 150 ms ahead over 16 ms: pulled back", 0, 0, 16, 150, 1016000},
      {"drift of 110 ms over 25 ms of counter: held at the previous reading", 100, 95, 10, 15,
       1195000},
      {"counter 150 ms behind the ticks: catches up at once", 0, 0, 16, -150, 1016000},
      {"exactly 100 ms ahead is left alone", 0, 0, 16, 100, 1116000},
      {"exactly 100 ms behind is left alone", 0, 0, 116, -100, 1016000},
      {"101 ms ahead is corrected", 0, 0, 16, 101, 1016000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock_ = FakeClock{};
    timer_.Start(&clock_);
    clock_.Advance(1000);
    ASSERT_EQ(timer_.GetMicroseconds(), 1000000u);
    if (c.preTickMs) {
      clock_.Advance(c.preTickMs, c.preExtraMs);
      ASSERT_EQ(timer_.GetMicroseconds(), 1000000u + (c.preTickMs + c.preExtraMs) * 1000u);
    }
    clock_.ticks += static_cast<uint32_t>(c.tickMs);
    clock_.counter += static_cast<int64_t>(c.tickMs + c.extraMs) * 1000;
    EXPECT_EQ(timer_.GetMicroseconds(), c.expectedUs);
    // Corrected time stays in step afterwards.
    clock_.Advance(10);
    EXPECT_EQ(timer_.GetMicroseconds(), c.expectedUs + 10000);
  }
}

TEST_F(SystemTimer, CorrectionNeverRunsTimeBackwards) {
  clock_.Advance(500);
  timer_.GetMicroseconds();
  // The counter races ahead of the ticks reading after reading.
  uint64_t last = timer_.GetMicroseconds();
  for (int i = 0; i < 20; ++i) {
    clock_.Advance(1, 40);
    uint64_t now = timer_.GetMicroseconds();
    EXPECT_GE(now, last);
    last = now;
  }
  // Never more than 100 ms ahead of the tick count.
  EXPECT_LE(last, 520000u + 100000u);
}

TEST_F(SystemTimer, FixedRateStepsOneFrame) {
  clock_.Advance(1000);
  timer_.GetMicroseconds();
  g_FixedRateMode = 1;
  clock_.Advance(5);
  EXPECT_EQ(timer_.GetMicroseconds(), 1000000u + 33333u);  // previous reading + 1/30 s
  clock_.Advance(50);
  EXPECT_EQ(timer_.GetMicroseconds(), 1005000u + 33333u);  // from the previous counter reading
  g_FixedRateMode = 0;
  EXPECT_EQ(timer_.GetMicroseconds(), 1055000u);
}

TEST_F(SystemTimer, MillisecondReadingPinsAndRereadsFrequency) {
  int before = clock_.frequencyReads;
  for (int i = 0; i < 400; ++i) {
    timer_.GetMilliseconds();
  }
  EXPECT_EQ(clock_.frequencyReads - before, 2);
  EXPECT_EQ(clock_.pins, 400);
  EXPECT_EQ(clock_.unpins, 400);
  timer_.GetMicroseconds();
  EXPECT_EQ(clock_.pins, 400);  // only the millisecond reading pins
}

TEST_F(SystemTimer, LongRunsDoNotOverflow) {
  clock_.frequency = 1000000000;  // nanosecond counter
  timer_.Start(&clock_);
  const int64_t days = 200;
  clock_.counter += days * 86400 * 1000000000LL;
  clock_.ticks += static_cast<uint32_t>(days * 86400 * 1000);
  EXPECT_EQ(timer_.GetMicroseconds(), static_cast<uint64_t>(days) * 86400 * 1000000);
  EXPECT_EQ(timer_.GetNanoseconds(), days * 86400 * 1000000000LL);
}

TEST_F(SystemTimer, GlobalClockReadings) {
  PSystemTimer& global = PSystemTimer::Global();
  global.Start(&clock_);
  clock_.Advance(2500);
  EXPECT_FLOAT_EQ(GetTimeSeconds(), 2.5f);
  EXPECT_EQ(PSystem::GetTimeMicroseconds64(), 2500000u);
  EXPECT_EQ(PSystem::GetTimerFrequency(), 1000000);
  // The busy wait ends once the clock has moved past the end; each counter read moves 1 ms.
  clock_.advancePerRead = 1000;
  int reads = clock_.counterReads;
  PSystem::WaitSeconds(0.01f);
  EXPECT_GE(clock_.counterReads - reads, 11);
  EXPECT_LE(clock_.counterReads - reads, 12);
  reads = clock_.counterReads;
  PSystem::WaitSeconds(-1.0f);
  EXPECT_EQ(clock_.counterReads - reads, 2);
}

}  // namespace
