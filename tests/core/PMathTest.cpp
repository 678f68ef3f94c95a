/*
 * Checks scalar, angle, root and vector helpers against tables of worked inputs, mixing ordinary
 * values with zero vectors, reversed ranges, NaN and numbers near the int limit. The tests share
 * no state and can run in any order. Besides the arithmetic, the rows fix conventions that callers
 * can rely on, such as the zero direction and sign of headings, the order of roots, and the value
 * returned when there is no proper answer.
 */
#include "core/PMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/MathExpect.h"
#include "core/PMatrix.h"

namespace {

TEST(PMath, ClampAndRemap) {
  const struct {
    float x, min, max, want;
  } clamps[] = {{5, 0, 10, 5}, {-1, 0, 10, 0},  {11, 0, 10, 10},
                {0, 0, 10, 0}, {10, 0, 10, 10}, {5, 10, 0, 10}};  // the minimum is tested first
  for (const auto& c : clamps) {
    EXPECT_EQ(Clamp(c.x, c.min, c.max), c.want);
    float v = c.x;
    ClampInPlace(v, c.min, c.max);
    EXPECT_EQ(v, c.want);
    EXPECT_EQ(ClampInt(int(c.x), int(c.min), int(c.max)), int(c.want));
  }
  EXPECT_TRUE(InRange(10.0f, 0.0f, 10.0f));
  EXPECT_FALSE(InRange(10.5f, 0.0f, 10.0f));
  EXPECT_EQ(Lerp(0.25f, 2.0f, 6.0f), 3.0f);

  // The input range may run backward: from 20 to 10, 15 is halfway, 30 lies before the start and
  // gives outA, and 5 lies past the end and gives outB. An empty range gives outA, where
  // interpolation would divide by zero.
  const struct {
    float x, inA, inB, outA, outB, want;
  } remaps[] = {
      {15, 10, 20, 0, 1, 0.5f}, {30, 20, 10, 0, 1, 0}, {5, 20, 10, 0, 1, 1},
      {15, 20, 10, 0, 1, 0.5f}, {99, 5, 5, 2, 3, 2},   {-9, 5, 5, 2, 3, 2},
      {0, 10, 20, 4, 8, 4},
  };
  for (const auto& c : remaps) {
    EXPECT_NEAR(RemapClamped(c.x, c.inA, c.inB, c.outA, c.outB), c.want, 1e-6f) << c.x;
  }
}

TEST(PMath, IntegerHelpersTerminate) {
  // Values up to 1 give 1, and exact powers stay as they are. Above 1 << 30 the next power does
  // not fit in an int, so the answer is 0; a loop that simply kept doubling would overflow there.
  const struct {
    int n, want;
  } powers[] = {{-5, 1},
                {0, 1},
                {1, 1},
                {2, 2},
                {3, 4},
                {1024, 1024},
                {1025, 2048},
                {1 << 30, 1 << 30},
                {(1 << 30) + 1, 0},
                {INT_MAX, 0}};
  for (const auto& c : powers) {
    EXPECT_EQ(NextPowerOfTwo(c.n), c.want) << c.n;
  }

  // Signs are ignored, a zero operand gives the other number, and two zeros give 0.
  const struct {
    int a, b, want;
  } gcds[] = {{12, 18, 6},  {18, 12, 6},     {7, 13, 1},      {9, 9, 9},
              {0, 5, 5},    {5, 0, 5},       {0, 0, 0},       {-12, 18, 6},
              {12, -18, 6}, {1, INT_MAX, 1}, {INT_MAX, 2, 1}, {1 << 30, 1 << 20, 1 << 20}};
  for (const auto& c : gcds) {
    EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.want) << c.a << " " << c.b;
  }
}

TEST(PMath, ScalarTable) {
  const double values[] = {3.0, -1.5, 2.0, -1.25};
  EXPECT_EQ(MinOfDoubles(values, 4), -1.5);
  EXPECT_EQ(MinOfDoubles(values, 1), 3.0);
  EXPECT_EQ(MinOfDoubles(values, 0), 0.0);

  EXPECT_FLOAT_EQ(InverseSqrt(4.0f), 0.5f);
  // Zero and negative inputs give 0 rather than infinity or NaN.
  EXPECT_EQ(InverseSqrt(0.0f), 0.0f);
  EXPECT_EQ(InverseSqrt(-1.0f), 0.0f);

  EXPECT_EQ(Sign(-3.0f), -1.0f);
  EXPECT_EQ(Sign(0.0f), 0.0f);
  EXPECT_EQ(Sign(0.1f), 1.0f);
  EXPECT_TRUE(IsNearZero(9e-10));
  EXPECT_TRUE(IsNearZero(-9e-10));
  EXPECT_FALSE(IsNearZero(1e-9));

  // 7 / 5 is 1.4 and rounds to one step, 8 / 5 is 1.6 and rounds to two; negative values mirror
  // this. A step of 0 returns x unchanged instead of dividing by it.
  const struct {
    float x, step, want;
  } rounds[] = {{7, 5, 5},    {8, 5, 10},          {10, 5, 10},    {-7, 5, -5},
                {-8, 5, -10}, {0.26f, 0.5f, 0.5f}, {3.5f, 0, 3.5f}};
  for (const auto& c : rounds) {
    EXPECT_FLOAT_EQ(RoundToMultiple(c.x, c.step), c.want) << c.x << " " << c.step;
  }
}

TEST(PMath, Angles) {
  // Arguments outside -1 to 1, where a plain asin gives NaN, count as the nearer end.
  EXPECT_FLOAT_EQ(AsinClamped(1.5f), P_HALF_PI);
  EXPECT_FLOAT_EQ(AsinClamped(-1.5f), -P_HALF_PI);
  EXPECT_FLOAT_EQ(AsinClamped(0.5f), std::asin(0.5f));

  // 13 needs two full turns taken off, 13 - 12.566371 = 0.433629, so a single subtraction is not
  // enough.
  const struct {
    float a, want;
  } wraps[] = {
      {7.0f, 0.7168145f}, {-7.0f, -0.7168145f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {13.0f, 0.433629f}};
  for (const auto& c : wraps) {
    EXPECT_NEAR(WrapAngle(c.a), c.want, 1e-5f) << c.a;
  }

  // The distance goes the short way round: 0.1 and 6.2 are 6.1 apart directly, but 0.1831853
  // across the full turn.
  const struct {
    float a, b, want;
  } distances[] = {{0.1f, 6.2f, 0.1831853f},
                   {P_HALF_PI, -P_HALF_PI, P_PI},
                   {1, 1 + P_TWO_PI, 0},
                   {0.5f, -0.5f, 1.0f},
                   {-3.0f, 3.0f, P_TWO_PI - 6.0f}};
  for (const auto& c : distances) {
    const float d = AngleDistance(c.a, c.b);
    EXPECT_NEAR(d, c.want, 1e-5f) << c.a << " " << c.b;
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, P_PI);
  }

  // The value moves by whole periods of max - min until it is nearest the reference, so it may
  // leave the range. With period 1, 0.2 is 0.7 away from 0.9 but 1.2 is 0.3 away, so 1.2 wins.
  // From 0 toward 100, 16 full turns come closest.
  const struct {
    float v, reference, min, max, want;
  } nearest[] = {
      {7.0f, 0.0f, 0.0f, P_TWO_PI, 7.0f - P_TWO_PI},
      {-7.0f, 0.0f, 0.0f, P_TWO_PI, -7.0f + P_TWO_PI},
      {0.0f, 100.0f, 0.0f, P_TWO_PI, 16 * P_TWO_PI},
      {0.5f, 0.9f, 0.0f, 1.0f, 0.5f},
      {0.2f, 0.9f, 0.0f, 1.0f, 1.2f},
      {0.1f, 0.9f, 0.0f, 1.0f, 1.1f},
      {3.0f, 50.0f, 2.0f, 2.0f, 3.0f},   // no period: stays
      {3.0f, 50.0f, 5.0f, 2.0f, 51.0f},  // a negative period works both ways
  };
  for (const auto& c : nearest) {
    EXPECT_NEAR(WrapNearest(c.v, c.reference, c.min, c.max), c.want, 1e-4f)
        << c.v << " " << c.reference;
  }
  EXPECT_TRUE(std::isnan(WrapNearest(NAN, 1.0f, 0.0f, 1.0f)));
}

TEST(PMath, AnglesBetweenVectors) {
  const struct {
    PVec3 a, b;
    float want;
  } cases[] = {
      {{1, 0, 0}, {-2, 0, 0}, P_PI},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{0, 0, 0}, {1, 0, 0}, 0},
      {{1, 0, 0}, {0, 0, 0}, 0},
      {{1, 0, 0}, {0, 5, 0}, P_HALF_PI},
      {{1e-20f, 0, 0}, {0, 1e-20f, 0}, 0},  // squared lengths underflow: no division by zero
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(AngleBetween(c.a, c.b), c.want, 1e-5f);
  }
  // The y parts are ignored: what remains is (1, 0) and (0, 1), a right angle. A vector with only
  // a y part counts as zero and gives 0.
  EXPECT_NEAR(AngleBetweenXZ(PVec3{1, 5, 0}, PVec3{0, -3, 1}), P_HALF_PI, 1e-6f);
  EXPECT_EQ(AngleBetweenXZ(PVec3{0, 5, 0}, PVec3{1, 0, 0}), 0.0f);
}

TEST(PMath, HeadingsOfDirections) {
  // Heading is 0 along +z and grows toward -x; yaw is 0 along +x and falls toward +z. The
  // comparison does not wrap, so -P_PI and P_PI count as different results and the sign at the
  // half turn is part of the contract.
  const struct {
    PVec3 d;
    float heading, yaw;
  } cases[] = {
      {{0, 1, 0}, 0, 0},  // no x or z part; the yaw falls back to the x axis
      {{1, 0, 0}, -P_HALF_PI, 0},
      {{0, 0, -1}, -P_PI, P_HALF_PI},
      {{0, 0, 1}, 0, -P_HALF_PI},
      {{-1, 0, 0}, P_HALF_PI, -P_PI},
      {{1, 7, 1}, -P_PI / 4, -P_PI / 4},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(HeadingFromDirection(c.d), c.heading, 1e-5f) << c.d.x << " " << c.d.z;
    EXPECT_NEAR(YawFromDirection(c.d), c.yaw, 1e-4f) << c.d.x << " " << c.d.z;
  }

  const struct {
    float y, z, want;
  } pitches[] = {{1, 0, P_HALF_PI}, {0, 1, 0}, {0, -1, P_PI}, {1, 1, P_PI / 4}, {0, 0, 0}};
  for (const auto& c : pitches) {
    EXPECT_NEAR(PitchFromDirection(c.y, c.z), c.want, 1e-5f);
  }

  EXPECT_NEAR(HeadingDifference(PVec3{1, 0, 0}, PVec3{0, 0, 1}), -P_HALF_PI, 1e-5f);
  EXPECT_NEAR(HeadingDifference(PVec3{0, 0, -1}, PVec3{-1, 0, 0}), -P_HALF_PI, 1e-5f);
  EXPECT_NEAR(HeadingDifference(PVec3{1, 0, 1}, PVec3{2, 3, 2}), 0.0f, 1e-5f);
}

TEST(PMath, Roots) {
  // Coefficients start with the constant term, so {6, -5, 1} is t^2 - 5t + 6 with roots 3 and 2,
  // the larger first. Without a square term, 2 + 4t gives the single root -0.5.
  const struct {
    double c[3];
    int count;
    double r0, r1;
  } cases[] = {
      {{-1, 0, 1}, 2, 1, -1},   // t^2 - 1
      {{0, 0, 1}, 1, 0, 0},     // t^2: one root, written twice
      {{1, 0, 1}, 0, 0, 0},     // t^2 + 1
      {{2, 4, 0}, 1, -0.5, 0},  // linear
      {{2, 0, 0}, 0, 0, 0},     // no equation
      {{6, -5, 1}, 2, 3, 2},
  };
  for (const auto& c : cases) {
    double out[2] = {0, 0};
    ASSERT_EQ(SolveQuadratic(c.c, out), c.count) << c.c[0] << " " << c.c[1] << " " << c.c[2];
    if (c.count >= 1) {
      EXPECT_DOUBLE_EQ(out[0], c.r0);
    }
    // A double root is counted once but fills both slots, so the output needs room for two even
    // when the count is 1. The linear case promises just the first slot.
    if (c.count == 2 || (c.count == 1 && c.c[2] != 0)) {
      EXPECT_DOUBLE_EQ(out[1], c.r1);
    }
  }
  double out[1];
  // A slope this small counts as zero, so there is no root rather than a huge one.
  const double lin[2] = {3, 1e-10};
  EXPECT_EQ(SolveLinear(lin, out), 0);
}

TEST(PMath, VectorHelpers) {
  // The limit of 100000 is itself still valid in both directions. One bad component is enough to
  // make a vector invalid.
  const struct {
    float x;
    bool invalid;
  } floats[] = {{0, false},     {100000, false}, {-100000, false},
                {100001, true}, {-100001, true}, {NAN, true}};
  for (const auto& c : floats) {
    EXPECT_EQ(IsInvalidFloat(c.x), c.invalid) << c.x;
    EXPECT_EQ(IsInvalidVec3(PVec3{0, 0, c.x}), c.invalid);
  }

  EXPECT_FLOAT_EQ(Vec3Distance(PVec3{1, 2, 3}, PVec3{4, 6, 3}), 5.0f);
  // A zero vector has no direction, and the x axis stands in for it.
  ExpectVec3Near(Vec3NormalizeCopy(PVec3{0, 0, 0}), PVec3{1, 0, 0});
  PVec3 out;
  ExpectVec3Near(Vec3Lerp(out, PVec3{0, 0, 0}, PVec3{2, 4, -8}, 0.25f), PVec3{0.5f, 1, -2});

  PVec3 p{1, 1, 1}, target{3, 1, -1};
  // Both arguments change: target becomes the step, half of (2, 0, -2), and p moves by that step.
  MoveToward(p, target, 0.5f);
  ExpectVec3Near(target, PVec3{1, 0, -1});
  ExpectVec3Near(p, PVec3{2, 1, 0});

  PVec2 perp;
  ExpectVec2Near(Perpendicular2D(perp, PVec2{2, 3}), PVec2{3, -2});

  PMatrix M;
  MatrixRotationY(M, 0.4f);
  for (int k = 0; k < 3; ++k) {
    M.m[k] *= 2.0f;
  }
  // Each row starts 4 elements after the one before, so this clears the third row, while the first
  // keeps length 2 and the second length 1.
  M.m[8] = M.m[9] = M.m[10] = 0.0f;
  PVec3 lengths;
  ExpectVec3Near(MatrixRowLengths(lengths, M), PVec3{2, 1, 0});
  MatrixSetRowLengths(PVec3{1, 3, 5}, M);
  ExpectVec3Near(MatrixRowLengths(lengths, M), PVec3{1, 3, 0});  // a zero row stays zero
  EXPECT_FALSE(std::isnan(M.m[8]));
  // Bringing the first row from length 2 back to 1 keeps its direction, so the original cosine
  // returns.
  EXPECT_NEAR(M.m[0], std::cos(0.4f), 1e-6f);
}

}  // namespace
