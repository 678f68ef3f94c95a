#pragma once
#include "core/PMatrix.h"
#include "core/PVector.h"

// Quaternion x, y, z, w; w is the scalar part. Identity (0, 0, 0, 1).
struct PQuat {
  float x, y, z, w;
};

static_assert(sizeof(PQuat) == 16, "quaternion layout");

// Engine set.
inline PQuat& QuatIdentity(PQuat& out) {
  out = PQuat{0.0f, 0.0f, 0.0f, 1.0f};
  return out;
}

// The Hamilton product a.b. out may be a or b.
inline PQuat& QuatMultiply(PQuat& out, const PQuat& a, const PQuat& b) {
  const float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  const float y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  const float z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  const float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  out = PQuat{x, y, z, w};
  return out;
}

// The product b.a. out may be a or b.
inline PQuat& QuatMultiplyReversed(PQuat& out, const PQuat& a, const PQuat& b) {
  return QuatMultiply(out, b, a);
}

// (n sin(angle/2), cos(angle/2)) with n = Vec3Normalize(axis).
PQuat& QuatFromAxisAngle(PQuat& out, const PVec3& axis, float angle);
PQuat QuatFromAxisAngleStatic(const PVec3& axis, float angle);

// Rotation matrix of q; zero position, m15 = 1. Inline, so that a caller working on the rows
// next takes them from registers rather than from stores just made.
inline PMatrix& QuatToMatrix(const PQuat& q, PMatrix& M) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  float* m = M.m;
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[1] = 2.0f * (x * y + w * z);
  m[2] = 2.0f * (x * z - w * y);
  m[3] = 0.0f;
  m[4] = 2.0f * (x * y - w * z);
  m[5] = 1.0f - 2.0f * (x * x + z * z);
  m[6] = 2.0f * (y * z + w * x);
  m[7] = 0.0f;
  m[8] = 2.0f * (x * z + w * y);
  m[9] = 2.0f * (y * z - w * x);
  m[10] = 1.0f - 2.0f * (x * x + y * y);
  m[11] = 0.0f;
  m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
  return M;
}
// The rotation of M's upper 3x3, largest-diagonal method, not normalised. When the trace is
// positive the result is the negated quaternion (same rotation): the identity gives (0, 0, 0, -1).
PQuat& QuatFromMatrix(PQuat& out, const PMatrix& M);
// The inverse rotation, through the matrix inverse.
PQuat& QuatInverseViaMatrix(PQuat& out, const PQuat& q);
// Shortest-arc interpolation with linear weights when 1 - a.b < 0.05; not normalised.
PQuat& QuatSlerp(PQuat& out, const PQuat& a, const PQuat& b, float t);

// v x QuatToMatrix(q).
PVec3& Vec3RotateByQuat(PVec3& out, const PVec3& v, const PQuat& q);
// p x MatrixInvertAffine(QuatToMatrix(q)).
PVec3& Vec3InverseRotateByQuat(PVec3& out, const PQuat& q, const PVec3& p);
