/*
 * Pins the render math routines to hand-worked results, mainly where their sign, order or
 * normalising rules differ from those of the engine's own set. Each case builds a matrix,
 * quaternion or vector, runs it through the routine and compares the result within a tolerance, or
 * exactly where a zero tolerance or EXPECT_EQ is used. Rotation, view and Euler matrices are
 * judged by what they do to a point through Apply. The projection and clip-code cases also go
 * through global state: SetScreenTransform sets it, and g_ClipCodesOr and g_ClipCodesAnd carry the
 * results back.
 */
#include "core/PRenderMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/MathExpect.h"
#include "core/PMath.h"

namespace {

// Takes the point by value, so the caller's point stays as it was and calls can be nested; the
// innermost matrix acts first. The local copy is both source and destination of the transform.
PVec3 Apply(const PMatrix& M, PVec3 p) {
  Vec3TransformPoint(p, p, M);
  return p;
}

TEST(PRenderMath, ConventionsDifferFromEngineSet) {
  PVec3 out;
  // x cross y gives -z here, the opposite of the usual right-handed product.
  ExpectVec3Near(RVec3Cross(PVec3{1, 0, 0}, PVec3{0, 1, 0}, out), PVec3{0, 0, -1});

  PVec3 zero{0, 0, 0};
  // A zero vector has no direction and must come back as exact zeros, not as NaN from a division
  // by its length.
  ExpectVec3Near(Vec3NormalizeInPlace(zero), PVec3{0, 0, 0}, 0.0f);
  PVec3 v{0, 3, 4};
  ExpectVec3Near(Vec3NormalizeInPlace(v), PVec3{0, 0.6f, 0.8f});

  PMatrix I;
  MatrixSetIdentity(I);
  PQuat q;
  // Both quaternions stand for no rotation, but the two routines pick opposite signs for w. Code
  // that mixes the sets must not compare their components directly.
  ExpectQuatNear(RQuatFromMatrix(q, I), PQuat{0, 0, 0, 1}, 0.0f);
  ExpectQuatNear(QuatFromMatrix(q, I), PQuat{0, 0, 0, -1}, 0.0f);
}

// Turns unit vectors by a quarter turn to fix the direction of each axis rotation. MatrixRotateX
// takes +y to -z, for example, so a positive angle runs opposite to the right-hand rule.
TEST(PRenderMath, AxisRotationSigns) {
  const float a = 1.5707964f;
  struct Case {
    PMatrix& (*rotate)(PMatrix&, float);
    PVec3 in, want;
  } cases[] = {
      {MatrixRotateX, {0, 1, 0}, {0, 0, -1}}, {MatrixRotateX, {0, 0, 1}, {0, 1, 0}},
      {MatrixRotateY, {1, 0, 0}, {0, 0, 1}},  // MatrixRotationY gives (0, 0, -1)
      {MatrixRotateY, {0, 0, 1}, {-1, 0, 0}}, {MatrixRotateZ, {1, 0, 0}, {0, -1, 0}},
      {MatrixRotateZ, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    PMatrix M;
    c.rotate(M, a);
    ExpectVec3Near(Apply(M, c.in), c.want);
    EXPECT_EQ(M.m[15], 1.0f);
  }
}

TEST(PRenderMath, RotateAxisMatchesQuaternion) {
  const PVec3 axis{1, -2, 0.5f};
  PVec3 n = axis;
  Vec3NormalizeInPlace(n);
  PMatrix M, fromQuat;
  PQuat q;
  // The axis goes in unnormalised, with length sqrt(5.25), about 2.29, while the quaternion gets
  // the unit vector n. The matrices can only agree if MatrixRotateAxis normalises the axis itself.
  MatrixRotateAxis(M, axis, 0.75f);
  RQuatToMatrix(fromQuat, RQuatFromAxisAngle(q, n, 0.75f));
  ExpectMatrixNear(M, fromQuat);
}

TEST(PRenderMath, Projections) {
  PMatrix P;
  MatrixPerspective(P, 1.0f, 100.0f, 1.2f, 1.5f);
  EXPECT_EQ(P.m[15], 0.0f);
  EXPECT_EQ(P.m[11], -1.0f);
  // Depths are negative because the view looks down -z, so w = -depth is positive. The near plane
  // must land on -1 and the far plane on 0: with m[10] = -1/99 and m[14] = -100/99, depth -1 gives
  // (1 - 100) / 99 = -1 and depth -100 gives 0.
  for (const float depth : {-1.0f, -100.0f}) {
    const float z = depth * P.m[10] + P.m[14];
    const float w = depth * P.m[11];
    EXPECT_NEAR(z / w, depth == -1.0f ? -1.0f : 0.0f, 1e-6f);
  }
  // The field of view 1.2 is the full vertical angle, hence the tangent of its half, 0.6. The
  // horizontal scale is that value divided by the aspect ratio 1.5.
  EXPECT_NEAR(P.m[5], 1.0f / std::tan(0.6f), 1e-6f);
  EXPECT_NEAR(P.m[0], P.m[5] / 1.5f, 1e-6f);

  PMatrix O;
  MatrixOrtho(O, 0, 640, 480, 0, -1, 1);
  // The y range is given as 480 down to 0, so y = 480 maps to -1 and y = 0 to +1, as in a window
  // whose y grows downwards. Depth changes sign: z = 1 becomes -1.
  ExpectVec3Near(Apply(O, PVec3{0, 480, 0}), PVec3{-1, -1, 0});
  ExpectVec3Near(Apply(O, PVec3{640, 0, 1}), PVec3{1, 1, -1});
}

TEST(PRenderMath, LookAt) {
  PMatrix V;
  MatrixLookAt(V, PVec3{0, 0, 5}, PVec3{0, 0, 0}, PVec3{0, 1, 0}, 0.0f);
  // The eye moves to the origin and the target ends up 5 units ahead of it, on the negative z
  // axis.
  ExpectVec3Near(Apply(V, PVec3{0, 0, 0}), PVec3{0, 0, -5});
  ExpectVec3Near(Apply(V, PVec3{0, 0, 5}), PVec3{0, 0, 0});
  ExpectVec3Near(Apply(V, PVec3{1, 2, 5}), PVec3{1, 2, 0});

  // From the side: the eye looks down -z of the view; up stays up.
  MatrixLookAt(V, PVec3{10, 1, 0}, PVec3{0, 1, 0}, PVec3{0, 1, 0}, 0.0f);
  ExpectVec3Near(Apply(V, PVec3{0, 1, 0}), PVec3{0, 0, -10});
  ExpectVec3Near(Apply(V, PVec3{10, 2, 0}), PVec3{0, 1, 0});

  // Roll turns the view about its axis: M = M x MatrixRotateZ(-roll).
  PMatrix rolled, rz, want;
  MatrixLookAt(rolled, PVec3{10, 1, 0}, PVec3{0, 1, 0}, PVec3{0, 1, 0}, 0.3f);
  MatrixRotateZ(rz, -0.3f);
  // The order of the factors matters, as a matrix product does not commute. The roll has to act on
  // points already in view space, or it would turn the world about its own z axis.
  ExpectMatrixNear(rolled, MatrixMultiply4x4(rz, V, want));
}

// Rebuilds each composed matrix from single-axis rotations applied one after another. The three
// angles and the three scales all differ, so a swapped axis or a changed order shows in the
// result.
TEST(PRenderMath, EulerCompositionOrders) {
  const PVec3 angles{0.3f, -0.8f, 1.1f}, pos{1, 2, 3}, p{0.5f, -1.5f, 2.0f};
  PMatrix rx, ry, rz, M;
  MatrixRotateX(rx, angles.x);
  MatrixRotateY(ry, angles.y);
  MatrixRotateZ(rz, angles.z);

  // X, then Z, then Y; rows scaled; position added.
  MatrixFromEuler(M, pos, angles, 2.0f, 3.0f, 4.0f);
  // Scaling comes before the rotations and position after them: p becomes (1, -4.5, 8), is turned,
  // and then moved by (1, 2, 3).
  PVec3 scaled{p.x * 2, p.y * 3, p.z * 4};
  PVec3 want = Apply(ry, Apply(rz, Apply(rx, scaled)));
  ExpectVec3Near(Apply(M, p), PVec3{want.x + 1, want.y + 2, want.z + 3});

  PMatrix quarter, qx, back;
  MatrixRotateY(quarter, P_HALF_PI);
  MatrixFromEulerTurned(M, pos, angles, 1, 1, 1);
  // The turned form puts a quarter turn about y in front of the Euler rotations, so it acts on the
  // unrotated point.
  want = Apply(ry, Apply(rz, Apply(rx, Apply(quarter, p))));
  ExpectVec3Near(Apply(M, p), PVec3{want.x + 1, want.y + 2, want.z + 3});

  MatrixRotateX(qx, P_HALF_PI);
  MatrixRotateY(back, -P_HALF_PI);
  PMatrix euler;
  MatrixFromEuler(euler, pos, angles, 1, 1, 1);
  MatrixFromEulerUpright(M, pos, angles, 1, 1, 1);
  // Position is not added by hand here because the euler matrix already contains it.
  ExpectVec3Near(Apply(M, p), Apply(euler, Apply(back, Apply(qx, p))));

  // The "inverse" composes -x, -z, -y in that order; for one axis it undoes MatrixFromEuler.
  PMatrix ix, iy, iz;
  MatrixRotateX(ix, -angles.x);
  MatrixRotateY(iy, -angles.y);
  MatrixRotateZ(iz, -angles.z);
  MatrixFromEulerInverse(M, angles);
  ExpectVec3Near(Apply(M, p), Apply(iy, Apply(iz, Apply(ix, p))));
  const PVec3 yOnly{0, 0.8f, 0};
  // With a single non-zero angle the order of the factors no longer matters, so the round trip
  // must return p. The position is zero because MatrixFromEulerInverse takes none and could not
  // undo it.
  MatrixFromEuler(euler, PVec3{0, 0, 0}, yOnly, 1, 1, 1);
  MatrixFromEulerInverse(M, yOnly);
  ExpectVec3Near(Apply(M, Apply(euler, p)), p);
}

// The trace of a rotation is 1 + 2cos(angle): about 2.65 for the first case but negative for the
// others, where w is close to zero and cannot safely be divided by. Those others have x, y or z as
// their dominant axis, so a different diagonal element is largest.
TEST(PRenderMath, QuaternionsFromMatrixAreNormalisedAndPositive) {
  const struct {
    PVec3 axis;
    float angle;
  } cases[] = {{{0.3f, 1, -0.2f}, 0.6f},
               {{1, 0.1f, 0.2f}, 3.0f},
               {{0.1f, 1, -0.3f}, 2.9f},
               {{-0.2f, 0.1f, 1}, 3.1f},
               {{0, 0, 1}, 3.1415927f}};
  for (const auto& c : cases) {
    PVec3 n = c.axis;
    Vec3NormalizeInPlace(n);
    PQuat q, r;
    RQuatFromAxisAngle(q, n, c.angle);
    PMatrix M, back;
    RQuatToMatrix(M, q);
    // Scaled rows: the result is still normalised.
    PMatrix scaled = M;
    // Elements 0 to 11 hold the three axis rows; the last row, with the translation, is left
    // alone.
    for (int k = 0; k < 12; ++k) {
      scaled.m[k] *= 2.0f;
    }
    RQuatFromMatrix(r, scaled);
    EXPECT_NEAR(RQuatDot(r, r), 1.0f, 1e-5f);
    RQuatFromMatrix(r, M);
    // q and -q describe the same rotation, so the absolute dot product is compared.
    EXPECT_NEAR(std::fabs(RQuatDot(q, r)), 1.0f, 1e-5f);
    ExpectMatrixNear(RQuatToMatrix(back, r), M, 1e-5f);
  }
}

TEST(PRenderMath, SlerpUsesSinesAboveOneMillionth) {
  const float d = 0.96f;  // 1 - d = 0.04
  const PQuat i{0, 0, 0, 1}, b{0, std::sqrt(1 - d * d), 0, d};
  PQuat engine, render;
  QuatSlerp(engine, i, b, 0.5f);
  RQuatSlerp(render, i, b, 0.5f);
  EXPECT_NEAR(RQuatDot(render, render), 1.0f, 1e-5f);  // sine weights keep unit length
  // The halfway point of the straight line between i and b has squared length (1 + 0.96) / 2 =
  // 0.98, which is below the limit.
  EXPECT_LT(RQuatDot(engine, engine), 0.999f);         // linear weights do not
  const float half = std::acos(d) * 0.5f;
  ExpectQuatNear(render, PQuat{0, std::sin(half), 0, std::cos(half)});
  // Identical inputs take the linear weights.
  ExpectQuatNear(RQuatSlerp(render, b, b, 0.3f), b);
}

TEST(PRenderMath, AxisAngleAndTwoVectors) {
  PVec4 aa;
  // No rotation has no axis, so all four values are exactly zero rather than an arbitrary axis.
  RQuatToAxisAngle(aa, PQuat{0, 0, 0, 1});
  EXPECT_EQ(aa.x, 0.0f);
  EXPECT_EQ(aa.y, 0.0f);
  EXPECT_EQ(aa.z, 0.0f);
  EXPECT_EQ(aa.w, 0.0f);

  PQuat q;
  RQuatFromAxisAngle(q, PVec3{0, 0.6f, 0.8f}, 1.2f);
  RQuatToAxisAngle(aa, q);
  EXPECT_NEAR(aa.w, 1.2f, 1e-5f);
  ExpectVec3Near(PVec3{aa.x, aa.y, aa.z}, PVec3{0, 0.6f, 0.8f});

  // The rotation about b x a turns b onto a.
  const PVec3 a{1, 0, 0}, b{0, 0.6f, 0.8f};
  RQuatFromTwoVectors(q, a, b);
  EXPECT_NEAR(RQuatDot(q, q), 1.0f, 1e-5f);
  PVec3 turned;
  ExpectVec3Near(Vec3RotateByQuat(turned, b, q), a);

  PQuat zero{0, 0, 0, 0}, big{0, 0, 3, 4};
  ExpectQuatNear(RQuatNormalize(zero), PQuat{0, 0, 0, 0}, 0.0f);
  ExpectQuatNear(RQuatNormalize(big), PQuat{0, 0, 0.6f, 0.8f});
}

// The y angle follows the heading in the xz plane, 0 along +x and -pi/2 along -z. The z angle is
// the elevation with its sign reversed, and the length of the direction plays no part.
TEST(PRenderMath, DirectionToAngles) {
  const struct {
    PVec3 d, want;
  } cases[] = {
      {{0, 0, -1}, {0, -P_HALF_PI, 0}},
      {{1, 0, 0}, {0, 0, 0}},
      {{0, 1, -1}, {0, -P_HALF_PI, -P_PI / 4}},
      {{0, -2, -2}, {0, -P_HALF_PI, P_PI / 4}},
  };
  for (const auto& c : cases) {
    PVec3 out;
    ExpectVec3Near(DirectionToAngles(out, c.d), c.want);
  }
}

// The scaled value is truncated and then cut to its low byte, not clamped: 0.5 gives 127.5 and so
// 127, 2.0 gives 510 and so 510 - 256 = 254, -0.5 gives -127 and so 129.
TEST(PRenderMath, ColorConversions) {
  const struct {
    float f;
    uint8_t want;
  } cases[] = {{0.0f, 0},   {1.0f, 255},  {0.5f, 127}, {0.999f, 254},
               {2.0f, 254}, {-0.5f, 129}, {NAN, 0},    {1e20f, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColorFloatToByte(c.f), c.want) << c.f;
  }
  EXPECT_FLOAT_EQ(ColorByteToFloat(255), 1.0f);
  EXPECT_FLOAT_EQ(ColorByteToFloat(51), 0.2f);
}

TEST(PRenderMath, TransformPointArrayMatchesSinglePoints) {
  PMatrix M;
  MatrixFromEuler(M, PVec3{1, -2, 3}, PVec3{0.4f, 0.2f, -0.7f}, 1, 2, 1);
  PVec4 in[7];
  for (int i = 0; i < 7; ++i) {
    // The fourth component is 99 so that a routine which used it instead of 1 would give a visibly
    // wrong position.
    in[i] = PVec4{float(i), float(i * i) * 0.5f, -float(i), 99.0f};
  }
  PVec3 out[8];
  // This slot lies just past the count and must survive, even if the routine works in groups of
  // four.
  out[7] = PVec3{-7, -7, -7};
  TransformPointArray(M, in, out, 7);  // four, then three
  for (int i = 0; i < 7; ++i) {
    ExpectVec3Near(out[i], Apply(M, PVec3{in[i].x, in[i].y, in[i].z}));
  }
  ExpectVec3Near(out[7], PVec3{-7, -7, -7}, 0.0f);
}

TEST(PRenderMath, ProjectPointArrayStridesAndViewport) {
  PMatrix P;
  MatrixPerspective(P, 1.0f, 100.0f, 1.5707964f, 1.0f);
  SetScreenTransform(320.0f, -240.0f, 320.0f, 240.0f);
  // Points are 8 floats apart on input and 12 on output; the sevens are filler that must not
  // affect the result.
  float in[2][8] = {{0, 0, -10, 7, 7, 7, 7, 7}, {5, 5, -5, 7, 7, 7, 7, 7}};
  float out[2][12];
  std::memset(out, 0x7F, sizeof out);
  ProjectPointArray(P, in, out, 2);
  EXPECT_NEAR(out[0][0], 320.0f, 1e-3f);
  EXPECT_NEAR(out[0][1], 240.0f, 1e-3f);
  // The fourth output is w, the distance in front of the eye, so depth -10 gives 10.
  EXPECT_NEAR(out[0][3], 10.0f, 1e-5f);
  EXPECT_NEAR(out[0][2], (-10 * P.m[10] + P.m[14]) / 10.0f, 1e-6f);
  // (5, 5) at depth 5 with a 90 degree field of view lies on the top-right corner.
  EXPECT_NEAR(out[1][0], 640.0f, 1e-3f);
  EXPECT_NEAR(out[1][1], 0.0f, 1e-3f);
  float untouched;
  std::memset(&untouched, 0x7F, sizeof untouched);
  // Compares bytes to show that the fill pattern after the four written floats is intact.
  EXPECT_EQ(std::memcmp(&out[0][4], &untouched, sizeof untouched), 0);
  // The screen transform is global, so it is set back to zeros lest these values reach later
  // cases.
  SetScreenTransform(0, 0, 0, 0);
}

TEST(PRenderMath, ClipCodes) {
  PMatrix I;
  MatrixSetIdentity(I);
  const struct {
    PVec4 p;
    uint32_t flags;
  } cases[] = {
      {{0, 0, 0, 0}, 0},  {{2, 0, 0, 0}, 8},  {{0, 2, 0, 0}, 16}, {{0, 0, 2, 0}, 32},
      {{-2, 0, 0, 0}, 4}, {{0, -2, 0, 0}, 1}, {{0, 0, -2, 0}, 2}, {{2, -2, 2, 0}, 8 | 1 | 32},
  };
  for (const auto& c : cases) {
    ClipCodesHomogeneous(I, &c.p, 1);
    // With a single point, both the OR and the AND of the codes equal that point's own code.
    EXPECT_EQ(g_ClipCodesOr, c.flags);
    EXPECT_EQ(g_ClipCodesAnd, c.flags);
  }
  const PVec4 pair[2] = {{2, 0, 0, 0}, {2, 2, 0, 0}};
  ClipCodesHomogeneous(I, pair, 2);
  // The codes are 8 and 8 | 16. The OR tells which planes some point is beyond; the AND tells
  // which planes all of them are beyond, and a non-zero AND means the whole set lies outside one
  // plane.
  EXPECT_EQ(g_ClipCodesOr, 8u | 16u);
  EXPECT_EQ(g_ClipCodesAnd, 8u);
  ClipCodesHomogeneous(I, pair, 0);
  // An empty set leaves the neutral start values of the two folds, so its AND has all bits set and
  // must not be read as "outside".
  EXPECT_EQ(g_ClipCodesOr, 0u);
  EXPECT_EQ(g_ClipCodesAnd, 0xFFFFFFFFu);

  // Screen codes: scale only, no offset; the identity keeps w = 1.
  SetScreenTransform(1000.0f, -1000.0f, 5000.0f, 5000.0f);
  const struct {
    PVec4 p;
    uint32_t flags;
  } screen[] = {
      {{0, 0, 0.5f, 0}, 0},  {{2.1f, 0, 0.5f, 0}, 8},  {{0, -2.1f, 0.5f, 0}, 1},
      {{0, 0, 1.5f, 0}, 32}, {{-2.1f, 0, 0.5f, 0}, 4}, {{0, 2.1f, 0.5f, 0}, 16},
      {{0, 0, -0.5f, 0}, 2},
  };
  // The y scale is negative, so y = -2.1 becomes +2100 but still reports 1, as it does in the
  // homogeneous form. Here z must lie between 0 and 1, so -0.5 already counts as too near.
  for (const auto& c : screen) {
    ClipCodesScreen(I, &c.p, 1);
    EXPECT_EQ(g_ClipCodesOr, c.flags);
  }
  SetScreenTransform(0, 0, 0, 0);
}

TEST(PRenderMath, DefaultsAndSmallForms) {
  MathInitDefaults();
  EXPECT_EQ(g_MathOrigin.w, 1.0f);
  EXPECT_EQ(g_MathXAxis.x, 1.0f);
  EXPECT_EQ(g_MathYAxis.y, 1.0f);
  EXPECT_EQ(g_MathZAxis.z, 1.0f);
  EXPECT_EQ(g_MathOnes.x + g_MathOnes.y + g_MathOnes.z + g_MathOnes.w, 4.0f);
  PMatrix I, Z;
  MatrixSetIdentity(I);
  MatrixZero(Z);
  ExpectMatrixNear(g_MathIdentity, I, 0.0f);
  ExpectMatrixNear(g_MathZero, Z, 0.0f);

  // Each element holds its own index, so after the transpose m[1] must show 4, the old index of
  // its mirror place.
  PMatrix T{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  MatrixTranspose(T);
  EXPECT_EQ(T.m[1], 4.0f);
  EXPECT_EQ(T.m[4], 1.0f);
  EXPECT_EQ(T.m[3], 12.0f);
  EXPECT_EQ(T.m[15], 15.0f);

  PVec3 r;
  // d - 2(d.n)n with d.n = -1 turns (1, -1, 0) into (1, 1, 0).
  ExpectVec3Near(RVec3Reflect(PVec3{1, -1, 0}, PVec3{0, 1, 0}, r), PVec3{1, 1, 0});
  PVec4 v{1, 2, 3, 9};
  RVec4SubVec3(v, PVec3{1, 1, 1});
  RVec4ScaleXYZ(v, 2.0f);
  // (1, 2, 3) less one is (0, 1, 2), doubled (0, 2, 4); w stays 9 as both calls touch only x, y
  // and z.
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.z, 4.0f);
  EXPECT_EQ(v.w, 9.0f);
}

}  // namespace
