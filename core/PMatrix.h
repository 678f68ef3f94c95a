#pragma once
#include "core/PVector.h"

// 4x4 float matrix, row-major: row 0 right, row 1 up, row 2 at, row 3 position (m0-m3, m4-m7,
// m8-m11, m12-m15). Points are row vectors: p' = p x M, so rows 0-2 are the images of the axes.
// An affine matrix has m3 = m7 = m11 = 0 and m15 = 1.
struct PMatrix {
  float m[16];

  // The up, at and position rows, in place.
  PVec3& GetUp() { return *reinterpret_cast<PVec3*>(&m[4]); }
  PVec3& GetAt() { return *reinterpret_cast<PVec3*>(&m[8]); }
  PVec3& GetPos() { return *reinterpret_cast<PVec3*>(&m[12]); }
  const PVec3& GetUp() const { return *reinterpret_cast<const PVec3*>(&m[4]); }
  const PVec3& GetAt() const { return *reinterpret_cast<const PVec3*>(&m[8]); }
  const PVec3& GetPos() const { return *reinterpret_cast<const PVec3*>(&m[12]); }
};

static_assert(sizeof(PMatrix) == 64, "matrix layout");

// Engine set.
PMatrix& MatrixIdentity(PMatrix& M);
// out = b x a: applied to row vectors, b acts first, then a. out may be a or b.
PMatrix& MatrixMultiply4x4(const PMatrix& a, const PMatrix& b, PMatrix& out);
// Inverse of an affine matrix by cofactors; the identity when |det| < 1e-6.
PMatrix& MatrixInvertAffine(PMatrix& out, const PMatrix& M);
// Right (cos, 0, -sin), up (0, 1, 0), at (sin, 0, cos).
PMatrix& MatrixRotationY(PMatrix& M, float angle);
// Rotation keeping up's direction exactly (at made perpendicular).
PMatrix& MatrixFromUpAt(PMatrix& M, const PVec3& up, const PVec3& at);
// Rotation keeping at's direction exactly (up made perpendicular).
PMatrix& MatrixFromAtUp(PMatrix& M, const PVec3& at, const PVec3& up);
// At row = at, up row (0, 1, 0), right row = up x at (not normalised).
PMatrix& MatrixFromAtVector(PMatrix& M, const PVec3& at);

// v x the upper 3x3 (no translation). out may be v.
inline PVec3& Vec3TransformVector(PVec3& out, const PVec3& v, const PMatrix& M) {
  const float* m = M.m;
  const float x = v.x * m[0] + v.y * m[4] + v.z * m[8];
  const float y = v.x * m[1] + v.y * m[5] + v.z * m[9];
  const float z = v.x * m[2] + v.y * m[6] + v.z * m[10];
  out = PVec3{x, y, z};
  return out;
}

// v x M with the position row. out may be v.
inline PVec3& Vec3TransformPoint(PVec3& out, const PVec3& v, const PMatrix& M) {
  const float* m = M.m;
  const float x = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
  const float y = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
  const float z = v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14];
  out = PVec3{x, y, z};
  return out;
}

// p x MatrixInvertAffine(M).
PVec3& Vec3InverseTransformPoint(PVec3& out, const PMatrix& M, const PVec3& p);
