/*
 * Checks a value that springs towards its target, and its vector form. Step takes a frame factor
 * and a time step, and moves the value towards a point slightly short of the target, on the side
 * it comes from. Reset puts value, target and last target on the same number, so a test sets the
 * target after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/paths/PSmoothDampValue.h"
#include "render/paths/PSmoothDampVector.h"

namespace {

TEST(PSmoothDampValue, SettlesShortOfItsTargetFromItsSide) {
  for (float start : {5.0f, -3.0f}) {
    PSmoothDampValue v;
    v.Reset(start);
    v.target = 1.0f;
    float previous = start;
    for (int i = 0; i < 200; ++i) {
      v.Step(1.0f, 1.0f / 30.0f);
      EXPECT_LE(std::fabs(v.value - 1.0f), std::fabs(previous - 1.0f) + 1e-6f);
      EXPECT_EQ(v.value > 1.0f, start > 1.0f) << "never passes the target";
      previous = v.value;
    }
    EXPECT_NEAR(std::fabs(v.value - 1.0f), 0.01f, 1e-4);
    EXPECT_EQ(v.lastTarget, 1.0f);
  }
  PSmoothDampValue on;
  on.Reset(2.0f);
  on.Step(1.0f, 0.1f);
  EXPECT_EQ(on.value, 2.0f);  // on its target it stays
}

TEST(PSmoothDampValue, StiffnessAndFrameFactor) {
  PSmoothDampValue v(1e-6f, 0.1f, 0.01f);
  v.value = 30.0f;
  v.Step(1.0f, 0.1f);
  // The spring aims at 0.01, not 0, and covers a tenth of the way: 30 - 29.99 * 0.1 = 27.001. A
  // frame factor of 0.5 halves that move.
  EXPECT_NEAR(v.value, 30.0f - (30.0f - 0.01f) * 0.1f, 1e-4);
  v.value = 30.0f;
  v.Step(0.5f, 0.1f);
  EXPECT_NEAR(v.value, 30.0f - (30.0f - 0.01f) * 0.1f * 0.5f, 1e-4);
  v.value = 30.0f;
  v.Step(4.0f, 0.1f);  // the frame factor counts at most 1
  EXPECT_NEAR(v.value, 30.0f - (30.0f - 0.01f) * 0.1f, 1e-4);
}

TEST(PSmoothDampValue, MinimumSpeedWithTheLimitFlag) {
  PSmoothDampValue v;
  v.limit = 1;
  v.Reset(0.0f);
  v.target = 10.0f;
  v.minimumSpeed = 50.0f;  // faster than the spring's first step
  v.Step(1.0f, 0.1f);
  // 50 a second for 0.1 seconds moves it by 5.
  EXPECT_FLOAT_EQ(v.value, 5.0f);
  v.Step(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(v.value, 10.0f);  // nearer than the move: onto the target
}

TEST(PSmoothDampVector, ResetSetsAllThree) {
  PSmoothDampVector v(1e-6f, 0.05f, 0.01f);
  v.Reset(PVec3{1.0f, 2.0f, 3.0f});
  EXPECT_EQ(v.value.y, 2.0f);
  EXPECT_EQ(v.target.z, 3.0f);
  EXPECT_EQ(v.lastTarget.x, 1.0f);
  EXPECT_EQ(v.stiffness, 0.05f);
}

}  // namespace
