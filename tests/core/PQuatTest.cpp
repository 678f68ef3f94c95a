#include "core/PQuat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MathExpect.h"
#include "core/PMatrix.h"

namespace {

PQuat FromAxisAngle(PVec3 axis, float angle) {
  PQuat q;
  return QuatFromAxisAngle(q, axis, angle);
}

// Quaternions whose matrices take each branch of the matrix-to-quaternion conversion.
const PQuat kBranchCases[] = {
    FromAxisAngle({0.3f, 1.0f, -0.2f}, 0.6f),   // trace > 0
    FromAxisAngle({1.0f, 0.1f, 0.2f}, 3.0f),    // m0 largest
    FromAxisAngle({0.1f, 1.0f, -0.3f}, 2.9f),   // m5 largest
    FromAxisAngle({-0.2f, 0.1f, 1.0f}, -3.1f),  // m10 largest
    FromAxisAngle({0.0f, 0.0f, 1.0f}, 3.1415927f),
};

TEST(PQuat, FromMatrixOfIdentityIsNegated) {
  PMatrix I;
  MatrixIdentity(I);
  PQuat q;
  ExpectQuatNear(QuatFromMatrix(q, I), PQuat{0, 0, 0, -1}, 0.0f);
}

TEST(PQuat, MatrixRoundTripOverEveryBranch) {
  for (const PQuat& q : kBranchCases) {
    PMatrix M, back;
    QuatToMatrix(q, M);
    PQuat r;
    QuatFromMatrix(r, M);
    // Same rotation (either sign), unit length.
    const float dot = q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    ExpectMatrixNear(QuatToMatrix(r, back), M, 1e-5f);
  }
}

TEST(PQuat, AxisAngleMatchesRotationY) {
  // The axis is normalised first.
  const PQuat q = FromAxisAngle({0, 2, 0}, 0.9f);
  PMatrix fromQuat, rotY;
  QuatToMatrix(q, fromQuat);
  MatrixRotationY(rotY, 0.9f);
  ExpectMatrixNear(fromQuat, rotY);

  PVec3 out;
  ExpectVec3Near(Vec3RotateByQuat(out, PVec3{1, 0, 0}, FromAxisAngle({0, 1, 0}, 1.5707964f)),
                 PVec3{0, 0, -1});
  ExpectQuatNear(QuatFromAxisAngleStatic(PVec3{0, 2, 0}, 0.9f), q, 0.0f);
}

TEST(PQuat, ProductComposesLikeMatrices) {
  const PQuat a = kBranchCases[0], b = kBranchCases[2];
  PQuat ab, ba;
  QuatMultiply(ab, a, b);
  QuatMultiplyReversed(ba, a, b);
  PMatrix Ma, Mb, Mab, Mba, want;
  QuatToMatrix(a, Ma);
  QuatToMatrix(b, Mb);
  // a.b rotates by b first, then by a.
  ExpectMatrixNear(QuatToMatrix(ab, Mab), MatrixMultiply4x4(Ma, Mb, want));
  ExpectMatrixNear(QuatToMatrix(ba, Mba), MatrixMultiply4x4(Mb, Ma, want));

  // The output may be either input.
  PQuat x = a;
  QuatMultiply(x, x, b);
  ExpectQuatNear(x, ab, 0.0f);
  x = b;
  QuatMultiplyReversed(x, a, x);
  ExpectQuatNear(x, ba, 0.0f);
}

TEST(PQuat, InverseUndoesRotation) {
  for (const PQuat& q : kBranchCases) {
    PQuat inv, prod;
    QuatInverseViaMatrix(inv, q);
    QuatMultiply(prod, q, inv);
    EXPECT_NEAR(std::fabs(prod.w), 1.0f, 1e-5f);

    const PVec3 p{1.5f, -2.0f, 0.25f};
    PVec3 turned, back, again;
    Vec3RotateByQuat(turned, p, q);
    ExpectVec3Near(Vec3InverseRotateByQuat(back, q, turned), p, 1e-5f);
    ExpectVec3Near(Vec3RotateByQuat(again, turned, inv), p, 1e-5f);
  }
}

TEST(PQuat, SlerpBranches) {
  const PQuat a = FromAxisAngle({0, 1, 0}, 0.4f);
  PQuat out;

  // Opposite quaternions: -b = a, so every t gives a.
  const PQuat negA{-a.x, -a.y, -a.z, -a.w};
  ExpectQuatNear(QuatSlerp(out, a, negA, 0.3f), a);

  // 1 - d = 0.04: linear weights, not normalised.
  const float d = 0.96f;
  const PQuat b{0, std::sqrt(1 - d * d), 0, d};
  const PQuat i{0, 0, 0, 1};
  QuatSlerp(out, i, b, 0.5f);
  ExpectQuatNear(out, PQuat{0, 0.5f * b.y, 0, 0.5f + 0.5f * b.w});

  // Wide angle: sine weights keep unit length and halve the angle.
  const PQuat wide = FromAxisAngle({0, 1, 0}, 2.0f);
  QuatSlerp(out, i, wide, 0.5f);
  ExpectQuatNear(out, FromAxisAngle({0, 1, 0}, 1.0f));
  // Endpoints.
  ExpectQuatNear(QuatSlerp(out, i, wide, 0.0f), i);
  ExpectQuatNear(QuatSlerp(out, i, wide, 1.0f), wide);
}

}  // namespace
