#include "core/PRandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/PMath.h"
#include "core/PVector.h"

namespace {

class PRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { SeedRandom(1u); }
  void TearDown() override { SeedRandom(1u); }
};

TEST_F(PRandomTest, SequenceFromSeedOne) {
  const int want[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
  for (int w : want) {
    EXPECT_EQ(NextRandom(), w);
  }
  SeedRandom(0u);
  EXPECT_EQ(NextRandom(), 0);
  // Reseeding repeats the sequence.
  SeedRandom(1);
  EXPECT_EQ(NextRandom(), 16838);
}

TEST_F(PRandomTest, FloatSeedsTruncate) {
  const struct {
    float seed;
    int first;  // first draw after seeding with the truncated integer
  } cases[] = {{1.9f, 16838}, {0.7f, 0}, {-0.9f, 0}};
  for (const auto& c : cases) {
    SeedRandom(c.seed);
    EXPECT_EQ(NextRandom(), c.first) << c.seed;
  }
  SeedRandom(-1.5f);
  const int afterMinusOne = NextRandom();
  SeedRandom(0xFFFFFFFFu);
  EXPECT_EQ(afterMinusOne, NextRandom());
  SeedRandom(NAN);  // no undefined conversion
  EXPECT_EQ(NextRandom(), 0);
}

TEST_F(PRandomTest, RandomIntRanges) {
  EXPECT_EQ(RandomInt(5, 5), 5);
  EXPECT_EQ(RandomInt(5, 4), 0);
  EXPECT_EQ(NextRandom(), 16838);  // neither drew
  SeedRandom(1u);
  EXPECT_EQ(RandomInt(10, 20), 10 + 16838 % 10);
  EXPECT_EQ(RandomInt(-3, 3), -3 + 5758 % 6);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(RandomInt(0, 1), 0);
  }
  // The full int range does not overflow.
  const int wide = RandomInt(INT_MIN, INT_MAX);
  EXPECT_GE(wide, INT_MIN);
  EXPECT_LT(wide, INT_MIN + 32768);
}

TEST_F(PRandomTest, RandomFloatSteps) {
  EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), 0.6838f);
  EXPECT_FLOAT_EQ(RandomFloat(10.0f, 20.0f), 10.0f + 5758 * 0.0001f * 10.0f);
  // A reversed range counts down from min.
  SeedRandom(1u);
  EXPECT_FLOAT_EQ(RandomFloat(1.0f, 0.0f), 1.0f - 0.6838f);
  float highest = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float f = RandomFloat(0.0f, 1.0f);
    EXPECT_LT(f, 1.0f);
    EXPECT_NEAR(f * 10000.0f, std::round(f * 10000.0f), 1e-2f);
    if (f > highest) {
      highest = f;
    }
  }
  EXPECT_NEAR(highest, 0.9999f, 1e-3f);
}

TEST_F(PRandomTest, UnitSphereDraws) {
  // From seed 1 the first point (0.3676, 0.1516, -0.9774) lies outside: put on the radius.
  PVec3 p;
  RandomInUnitSphere(p, 3.0f);
  EXPECT_NEAR(Vec3Length(p), 3.0f, 1e-5f);
  EXPECT_GT(p.x, 0.0f);
  EXPECT_LT(p.z, 0.0f);
  int inside = 0;
  for (int i = 0; i < 500; ++i) {
    RandomInUnitSphere(p, 5.0f);
    const float len = Vec3Length(p);
    if (len <= 1.0f) {
      ++inside;  // returned as drawn, not scaled
    } else {
      EXPECT_NEAR(len, 5.0f, 1e-4f);
    }
  }
  EXPECT_GT(inside, 0);
}

TEST_F(PRandomTest, Gaussian) {
  const float variance = 4.0f, mean = 1.0f;
  const float peak = 1.0f / std::sqrt(P_TWO_PI * variance);
  EXPECT_FLOAT_EQ(GaussianPdf(mean, variance, mean), peak);
  EXPECT_NEAR(GaussianPdf(mean + 2.0f, variance, mean), peak * std::exp(-0.5f), 1e-6f);
  EXPECT_EQ(GaussianPdf(mean, 0.0f, mean), 0.0f);
  EXPECT_EQ(GaussianPdf(2.0f, -1.0f, mean), 0.0f);

  // The sample sits where the density equals p, on a side picked by one draw.
  const float p = GaussianPdf(mean + 1.5f, variance, mean);
  const float s = GaussianSample(p, variance, mean);  // draw 0.6838: plus side
  EXPECT_NEAR(s, mean + 1.5f, 1e-4f);
  EXPECT_EQ(NextRandom(), 5758);
  SeedRandom(2u);  // first RandomFloat(0, 1) below 0.5
  EXPECT_LT(RandomFloat(0.0f, 1.0f), 0.5f);
  SeedRandom(2u);
  EXPECT_NEAR(GaussianSample(p, variance, mean), mean - 1.5f, 1e-4f);
  EXPECT_EQ(GaussianSample(0.3f, 0.0f, mean), mean);
}

}  // namespace
