/*
 * Checks the vector and matrix helpers against hand-worked values and against one another. Points
 * act as row vectors: a matrix keeps its axis rows at m[0], m[4] and m[8] and its position at
 * m[12], so a transform sums the rows weighted by the point and then adds the position.
 * SampleAffine supplies a general matrix, and products and round trips of it must agree with the
 * same steps done singly. Other cases fix conventions: aliasing, handedness and the fallbacks for
 * degenerate input.
 */
#include "core/PMatrix.h"

#include <gtest/gtest.h>

#include "core/MathExpect.h"
#include "core/PMath.h"
#include "core/PQuat.h"

namespace {

// A rotation, a non-uniform scale and a translation.
PMatrix SampleAffine() {
  PQuat q;
  QuatFromAxisAngle(q, PVec3{1.0f, 2.0f, -0.5f}, 0.8f);
  PMatrix M;
  QuatToMatrix(q, M);
  const float scale[3] = {2.0f, 0.5f, 3.0f};
  // Scaling whole rows stretches the axes before the rotation acts. The determinant is 2 * 0.5 * 3
  // = 3, far from the singular limit, and c stops at 2 so the last column is left alone.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      M.m[r * 4 + c] *= scale[r];
    }
  }
  M.GetPos() = PVec3{4.0f, -1.0f, 7.5f};
  return M;
}

// Lengths near zero give +X whatever the input's direction: (0, -1e-7, 0) becomes (1, 0, 0), not
// (0, -1, 0).
TEST(PVector, NormalizeFallsBackToXAxis) {
  struct Case {
    PVec3 in, want;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}},       {{1e-7f, 0, 0}, {1, 0, 0}}, {{0, -1e-7f, 0}, {1, 0, 0}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, -2, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    PVec3 v = c.in;
    ExpectVec3Near(Vec3Normalize(v, v), c.want);  // out may be v
  }
  PVec2 z{0, 0}, out;
  ExpectVec2Near(Vec2Normalize(out, z), PVec2{1, 0});
  ExpectVec2Near(Vec2Normalize(out, PVec2{0, -5}), PVec2{0, -1});
}

TEST(PVector, CrossProductAllowsAliasing) {
  PVec3 a{1, 0, 0}, b{0, 1, 0}, out;
  ExpectVec3Near(Vec3Cross(out, a, b), PVec3{0, 0, 1});
  // Storing the new a.x before z is worked out would lose the 1 in a.x * b.y and leave a zero
  // vector.
  Vec3Cross(a, a, b);
  ExpectVec3Near(a, PVec3{0, 0, 1});
  PVec3 c{1, 2, 3}, d{-4, 5, 0.5f};
  Vec3Cross(d, c, d);
  ExpectVec3Near(d, PVec3{2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4});
}

TEST(PVector, TwoComponentForms) {
  PVec2 a{1, 2}, out;
  Vec2Add(out, a, PVec2{3, 4});
  ExpectVec2Near(out, PVec2{4, 6});
  // The two-argument forms work in place, so each step below starts from the a left by the one
  // before.
  Vec2Sub(a, PVec2{1, 1});
  ExpectVec2Near(a, PVec2{0, 1});
  Vec2Scale(a, 3.0f);
  ExpectVec2Near(a, PVec2{0, 3});
  EXPECT_FLOAT_EQ(Vec2Length(PVec2{3, 4}), 5.0f);
}

TEST(PMatrix, RowAccessorsAreInPlace) {
  PMatrix M;
  MatrixIdentity(M);
  M.GetPos() = PVec3{1, 2, 3};
  M.GetAt().x = 9;
  EXPECT_EQ(M.m[12], 1);
  EXPECT_EQ(M.m[14], 3);
  EXPECT_EQ(M.m[8], 9);
  EXPECT_EQ(&M.GetUp().x, &M.m[4]);
}

TEST(PMatrix, MultiplyAppliesSecondOperandFirst) {
  PMatrix rot, move, out;
  MatrixRotationY(rot, 0.7f);
  MatrixIdentity(move);
  move.GetPos() = PVec3{1, 2, 3};
  const PVec3 p{0.5f, -1.0f, 2.0f};

  MatrixMultiply4x4(move, rot, out);  // rot first, then move
  PVec3 viaProduct, stepwise;
  Vec3TransformPoint(viaProduct, p, out);
  Vec3TransformPoint(stepwise, p, rot);
  Vec3TransformPoint(stepwise, stepwise, move);
  ExpectVec3Near(viaProduct, stepwise);

  // Aliasing: MatrixMultiply4x4(A, B, A) gives B x A; likewise with out = B.
  PMatrix A = SampleAffine(), B = rot, want;
  MatrixMultiply4x4(A, B, want);
  MatrixMultiply4x4(A, B, A);
  ExpectMatrixNear(A, want);
  // A now holds the product, so it is rebuilt; B is still rot.
  A = SampleAffine();
  MatrixMultiply4x4(A, B, B);
  ExpectMatrixNear(B, want);
}

TEST(PMatrix, InvertAffineRoundTrip) {
  const PMatrix M = SampleAffine();
  PMatrix inv, prod, identity;
  MatrixInvertAffine(inv, M);
  MatrixIdentity(identity);
  ExpectMatrixNear(MatrixMultiply4x4(M, inv, prod), identity, 1e-5f);
  ExpectMatrixNear(MatrixMultiply4x4(inv, M, prod), identity, 1e-5f);
  EXPECT_EQ(inv.m[3], 0);
  EXPECT_EQ(inv.m[7], 0);
  EXPECT_EQ(inv.m[11], 0);
  EXPECT_EQ(inv.m[15], 1);

  const PVec3 p{-3, 0.25f, 8};
  PVec3 q, back;
  Vec3TransformPoint(q, p, M);
  // The matrix comes before the point here, the reverse of Vec3TransformPoint.
  ExpectVec3Near(Vec3InverseTransformPoint(back, M, q), p, 1e-4f);
}

TEST(PMatrix, NearSingularInvertsToIdentity) {
  PMatrix identity;
  MatrixIdentity(identity);
  struct Case {
    float scale;
    bool singular;
  } cases[] = {
      {1e-3f, true},  // det 1e-9
      {0.0f, true},
      {0.0095f, true},   // det 8.6e-7
      {0.0105f, false},  // det 1.16e-6
  };
  for (const Case& c : cases) {
    PMatrix M;
    MatrixIdentity(M);
    // A uniform scale s has determinant s * s * s, so the cases sit on both sides of a limit near
    // 1e-6.
    M.m[0] = M.m[5] = M.m[10] = c.scale;
    M.GetPos() = PVec3{5, 6, 7};
    PMatrix inv;
    MatrixInvertAffine(inv, M);
    if (c.singular) {
      ExpectMatrixNear(inv, identity, 0.0f);
    } else {
      // 1 / 0.0105 is about 95.2 and -5 / 0.0105 about -476, hence the wide tolerances.
      EXPECT_NEAR(inv.m[0], 1.0f / c.scale, 1e-2f);
      EXPECT_NEAR(inv.m[12], -5.0f / c.scale, 1.0f);
    }
  }
  // A singular 3x3 with a large position is still the identity (no position).
  PMatrix flat = SampleAffine();
  flat.m[8] = flat.m[9] = flat.m[10] = 0;
  PMatrix inv;
  ExpectMatrixNear(MatrixInvertAffine(inv, flat), identity, 0.0f);
}

TEST(PMatrix, RotationYSign) {
  PMatrix M;
  MatrixRotationY(M, 1.5707964f);
  PVec3 out;
  // At a quarter turn only the sine terms remain, so a flipped sign would show up here as +Z.
  ExpectVec3Near(Vec3TransformPoint(out, PVec3{1, 0, 0}, M), PVec3{0, 0, -1});
  ExpectVec3Near(Vec3TransformVector(out, PVec3{0, 0, 1}, M), PVec3{1, 0, 0});
}

TEST(PMatrix, TransformVectorIgnoresPosition) {
  PMatrix M = SampleAffine();
  PVec3 v{1, 1, 1}, vec, pt;
  Vec3TransformVector(vec, v, M);
  Vec3TransformPoint(pt, v, M);
  ExpectVec3Near(pt, PVec3{vec.x + 4, vec.y - 1, vec.z + 7.5f});
}

TEST(PMatrix, FromTwoDirections) {
  PMatrix identity, M;
  MatrixIdentity(identity);
  ExpectMatrixNear(MatrixFromUpAt(M, PVec3{0, 1, 0}, PVec3{0, 0, 1}), identity);
  ExpectMatrixNear(MatrixFromAtUp(M, PVec3{0, 0, 1}, PVec3{0, 1, 0}), identity);

  // Skewed inputs: FromUpAt keeps up's direction, FromAtUp keeps at's; rows orthonormal.
  const PVec3 up{0.2f, 2.0f, 0.1f}, at{0.5f, -0.3f, 1.0f};
  PVec3 upN, atN, cross;
  Vec3Normalize(upN, up);
  Vec3Normalize(atN, at);
  MatrixFromUpAt(M, up, at);
  ExpectVec3Near(M.GetUp(), upN);
  EXPECT_NEAR(Vec3Dot(M.GetUp(), M.GetAt()), 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3Length(M.GetAt()), 1.0f, 1e-6f);
  // Right-handed: right = up x at.
  ExpectVec3Near(PVec3{M.m[0], M.m[1], M.m[2]}, Vec3Cross(cross, M.GetUp(), M.GetAt()));
  MatrixFromAtUp(M, at, up);
  ExpectVec3Near(M.GetAt(), atN);
  EXPECT_NEAR(Vec3Dot(M.GetUp(), M.GetAt()), 0.0f, 1e-6f);
  ExpectVec3Near(PVec3{M.m[0], M.m[1], M.m[2]}, Vec3Cross(cross, M.GetUp(), M.GetAt()));

  // The parallel test reads the vectors as given: long ones are nudged although far from parallel.
  MatrixFromUpAt(M, PVec3{0, 2, 0}, PVec3{0, 0.6f, 1});
  // The raw dot product is 2 * 0.6 = 1.2, though the cosine is only about 0.51. The nudge adds
  // 0.01 to each component of up before normalising.
  ExpectVec3Near(M.GetUp(), Vec3NormalizeCopy(PVec3{0.01f, 2.01f, 0.01f}));

  // Parallel inputs are nudged apart instead of giving a degenerate matrix.
  MatrixFromUpAt(M, PVec3{0, 1, 0}, PVec3{0, 1, 0});
  EXPECT_NEAR(Vec3Length(M.GetAt()), 1.0f, 1e-5f);
  EXPECT_NEAR(Vec3Dot(M.GetUp(), M.GetAt()), 0.0f, 1e-5f);
  // Opposite vectors have a zero cross product too, so they need the same care; at must still keep
  // its direction.
  MatrixFromAtUp(M, PVec3{0, 0, 1}, PVec3{0, 0, -1});
  ExpectVec3Near(M.GetAt(), PVec3{0, 0, 1});
  EXPECT_NEAR(Vec3Length(M.GetUp()), 1.0f, 1e-5f);
}

TEST(PMatrix, FromAtVectorIsNotNormalised) {
  PMatrix M;
  MatrixFromAtVector(M, PVec3{2, 0.5f, 1});
  // Row 2 holds at as given, and right is (0, 1, 0) x at = (1, 0, -2), also unscaled. Up stays (0,
  // 1, 0), so the rows need not be orthogonal.
  const PMatrix want{{1, 0, -2, 0, 0, 1, 0, 0, 2, 0.5f, 1, 0, 0, 0, 0, 1}};
  ExpectMatrixNear(M, want, 0.0f);
}

}  // namespace
