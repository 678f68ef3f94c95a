#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int64_t g_pacerNow = 0;
std::vector<int64_t> g_pacerSleeps;
int64_t PacerNow() { return g_pacerNow; }
void PacerSleep(int64_t micros) {
  g_pacerSleeps.push_back(micros);
  g_pacerNow += micros;
}

TEST(FramePacer, TurnsLastAtLeastAPeriodWithoutCatchingUp) {
  g_pacerNow = 1000;
  g_pacerSleeps.clear();
  CFramePacer pacer(&PacerNow, &PacerSleep);
  const int64_t period = CFramePacer::PeriodFor(60, false);
  EXPECT_EQ(period, 16666);
  EXPECT_EQ(pacer.Pace(period), 0);  // the first turn starts the schedule
  g_pacerNow += 4000;                // a fast turn waits out the rest
  EXPECT_EQ(pacer.Pace(period), 12666);
  g_pacerNow += 20000;  // late by less than a period: the schedule holds, the next wait is shorter
  EXPECT_EQ(pacer.Pace(period), 0);
  EXPECT_EQ(pacer.Pace(period), 16666 - 3334);
  g_pacerNow += 100000;  // far behind: no burst of unpaced turns, the schedule starts again
  EXPECT_EQ(pacer.Pace(period), 0);
  g_pacerNow += 1000;
  EXPECT_EQ(pacer.Pace(period), 15666);
  EXPECT_EQ(g_pacerSleeps.size(), 3u);
}

TEST(FramePacer, PeriodsFollowTheRefreshAndHiddenWindowsDrawRarely) {
  EXPECT_EQ(CFramePacer::PeriodFor(144, false), 6944);
  for (int odd : {0, -5, 100000}) {
    EXPECT_EQ(CFramePacer::PeriodFor(odd, false), 16666) << odd;
  }
  EXPECT_EQ(CFramePacer::PeriodFor(60, true), CFramePacer::kHiddenPeriod);
}

}  // namespace
