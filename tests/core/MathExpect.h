/*
 * Compares vectors, quaternions and matrices one component at a time with non-fatal checks, so a
 * single call reports each component that is off and the test goes on.
 */
#pragma once
#include <gtest/gtest.h>

#include "core/PMatrix.h"
#include "core/PQuat.h"

// Componentwise comparisons with a tolerance for the math tests.
inline void ExpectVec2Near(const PVec2& got, const PVec2& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

inline void ExpectVec3Near(const PVec3& got, const PVec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// A quaternion and its negation stand for the same rotation but fail here, so the expected value
// needs the sign that the tested code yields.
inline void ExpectQuatNear(const PQuat& got, const PQuat& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
  EXPECT_NEAR(got.w, want.w, tol);
}

inline void ExpectMatrixNear(const PMatrix& got, const PMatrix& want, float tol = 1e-5f) {
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(got.m[k], want.m[k], tol) << "element " << k;
  }
}
