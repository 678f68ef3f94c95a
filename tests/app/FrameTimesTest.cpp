#include "app/FrameTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameTimes, MedianAndP95AreNearestRanksAndTheProcessorTimeAnAverage) {
  const struct {
    std::vector<std::int64_t> wall;  // microseconds, in the order the frames came
    double median, p95, mainCpu;     // milliseconds; each frame's processor time is half its wall
  } cases[] = {
      {{}, 0.0, 0.0, 0.0},
      {{4000}, 4.0, 4.0, 2.0},
      {{9000, 1000, 5000, 3000}, 3.0, 9.0, 2.25},
      // Twenty frames: the 95th percentile is the 19th, below the one spike.
      {{10,  20,  30,  40,  50,  60,  70,  80,  90,  100,
        110, 120, 130, 140, 150, 160, 170, 180, 190, 90000},
       0.1,
       0.19,
       2.2975},
  };
  for (const auto& c : cases) {
    FrameTimes times;
    for (std::int64_t w : c.wall) {
      times.Add(w, w / 2);
    }
    const FrameTimes::SSummary s = times.Summarise();
    EXPECT_EQ(s.frames, int(c.wall.size()));
    EXPECT_DOUBLE_EQ(s.medianMs, c.median);
    EXPECT_DOUBLE_EQ(s.p95Ms, c.p95);
    EXPECT_NEAR(s.mainCpuMs, c.mainCpu, 1e-9);
  }
}

TEST(FrameTimes, MarksCountFramesFromTheFirst) {
  FrameTimes times;
  EXPECT_FALSE(times.Started());
  times.Mark();  // starts the clocks: no frame yet
  EXPECT_TRUE(times.Started());
  EXPECT_EQ(times.Summarise().frames, 0);
  times.Mark();
  times.Mark();
  const FrameTimes::SSummary s = times.Summarise();
  EXPECT_EQ(s.frames, 2);
  EXPECT_GE(s.medianMs, 0.0);
  EXPECT_GE(s.mainCpuMs, 0.0);
  times.Start();
  EXPECT_EQ(times.Summarise().frames, 0) << "a new start forgets the frames";
}

}  // namespace
