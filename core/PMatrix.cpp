/*
 * Builds, multiplies and inverts row-vector matrices, writing each result to a caller's matrix and
 * returning it so that calls can be chained. The two builders from an up and an at direction share
 * RotationFromAtUp and differ in which direction wins when the two are not perpendicular.
 * Inverting a nearly singular matrix yields the identity, which Vec3InverseTransformPoint then
 * applies like any other inverse.
 */
#include "core/PMatrix.h"

#include <cmath>

PMatrix& MatrixIdentity(PMatrix& M) {
  M = PMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  return M;
}

PMatrix& MatrixMultiply4x4(const PMatrix& a, const PMatrix& b, PMatrix& out) {
  const float* A = a.m;
  const float* B = b.m;
  // Rows are collected here first, because out may be a or b and writing early would spoil
  // elements still to be read.
  float r[16];
  for (int i = 0; i < 16; i += 4) {
    const float b0 = B[i], b1 = B[i + 1], b2 = B[i + 2], b3 = B[i + 3];
    r[i + 0] = b0 * A[0] + b1 * A[4] + b2 * A[8] + b3 * A[12];
    r[i + 1] = b0 * A[1] + b1 * A[5] + b2 * A[9] + b3 * A[13];
    r[i + 2] = b0 * A[2] + b1 * A[6] + b2 * A[10] + b3 * A[14];
    r[i + 3] = b0 * A[3] + b1 * A[7] + b2 * A[11] + b3 * A[15];
  }
  for (int k = 0; k < 16; ++k) {
    out.m[k] = r[k];
  }
  return out;
}

PMatrix& MatrixInvertAffine(PMatrix& out, const PMatrix& M) {
  const float* m = M.m;
  // Everything needed from M is copied before out is written, so both may be the same matrix.
  const float a00 = m[0], a01 = m[1], a02 = m[2];
  const float a10 = m[4], a11 = m[5], a12 = m[6];
  const float a20 = m[8], a21 = m[9], a22 = m[10];
  const float px = m[12], py = m[13], pz = m[14];

  // Cofactors C(r, c) of the upper 3x3.
  const float c00 = a11 * a22 - a12 * a21;
  const float c01 = a12 * a20 - a10 * a22;
  const float c02 = a10 * a21 - a11 * a20;
  const float c10 = a02 * a21 - a01 * a22;
  const float c11 = a00 * a22 - a02 * a20;
  const float c12 = a01 * a20 - a00 * a21;
  const float c20 = a01 * a12 - a02 * a11;
  const float c21 = a02 * a10 - a00 * a12;
  const float c22 = a00 * a11 - a01 * a10;

  // Expanded along the first column.
  const float det = a00 * c00 + a10 * c10 + a20 * c20;
  // The limit is absolute, so small scales fall under it too: a uniform scale of 0.005 has det
  // 1.25e-7 and gives the identity. The return value does not mark this case.
  if (std::fabs(det) < 1e-6f) {
    return MatrixIdentity(out);
  }

  // Inverse = cofactor transpose / det.
  const float i00 = c00 / det, i01 = c10 / det, i02 = c20 / det;
  const float i10 = c01 / det, i11 = c11 / det, i12 = c21 / det;
  const float i20 = c02 / det, i21 = c12 / det, i22 = c22 / det;

  float* o = out.m;
  o[0] = i00, o[1] = i01, o[2] = i02, o[3] = 0.0f;
  o[4] = i10, o[5] = i11, o[6] = i12, o[7] = 0.0f;
  o[8] = i20, o[9] = i21, o[10] = i22, o[11] = 0.0f;
  // The new position is the old one through the inverted 3x3, negated: scale 2 with position (4,
  // 6, 8) inverts to scale 0.5 with position (-2, -3, -4).
  o[12] = -(px * i00 + py * i10 + pz * i20);
  o[13] = -(px * i01 + py * i11 + pz * i21);
  o[14] = -(px * i02 + py * i12 + pz * i22);
  o[15] = 1.0f;
  return out;
}

PMatrix& MatrixRotationY(PMatrix& M, float angle) {
  // A positive angle turns the at row from +z towards +x, so HeadingFromDirection of that row
  // gives the angle negated.
  const float c = std::cos(angle), s = std::sin(angle);
  M = PMatrix{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
  return M;
}

static void SetRotationRows(PMatrix& M, const PVec3& right, const PVec3& up, const PVec3& at) {
  M = PMatrix{{right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, at.x, at.y, at.z, 0, 0, 0, 0, 1}};
}

// Rotation rows from an at and an up direction. When |up.at| > limit (on the vectors as given),
// up is first nudged by (nudge, nudge, nudge) and normalised. The kept vector's direction stays
// exact; the other is made perpendicular to it: (kept x other) x kept. right = up x at.
static PMatrix& RotationFromAtUp(PMatrix& M, const PVec3& at, const PVec3& upIn, float limit,
                                 float nudge, bool keepUp) {
  PVec3 up = upIn;
  // Nearly parallel vectors have a cross product close to zero and so no usable right row; the
  // nudge tilts up away from at. With keepUp it is this nudged up that is kept.
  if (std::fabs(Vec3Dot(up, at)) > limit) {
    PVec3 nudged{up.x + nudge, up.y + nudge, up.z + nudge};
    Vec3Normalize(up, nudged);
  }
  const PVec3& kept = keepUp ? up : at;
  const PVec3& other = keepUp ? at : up;
  PVec3 perp;
  // Removes from other its part along kept: kept (0, 1, 0) and other (0, 1, 1) leave (0, 0, 1).
  // The length is not preserved, so the rows are normalised below.
  Vec3Cross(perp, Vec3Cross(perp, kept, other), kept);
  const PVec3& upV = keepUp ? kept : perp;
  const PVec3& atV = keepUp ? perp : kept;
  PVec3 right, upRow, atRow;
  Vec3Normalize(upRow, upV);
  Vec3Normalize(atRow, atV);
  Vec3Normalize(right, Vec3Cross(right, upV, atV));
  SetRotationRows(M, right, upRow, atRow);
  return M;
}

PMatrix& MatrixFromUpAt(PMatrix& M, const PVec3& up, const PVec3& at) {
  // at gives way: up (0, 1, 0) with at (0, 0.6, 0.8) yields the at row (0, 0, 1).
  return RotationFromAtUp(M, at, up, 0.99f, 0.01f, true);
}

PMatrix& MatrixFromAtUp(PMatrix& M, const PVec3& at, const PVec3& up) {
  // up gives way: at (0, 0.6, 0.8) with up (0, 1, 0) yields the up row (0, 0.8, -0.6).
  return RotationFromAtUp(M, at, up, 0.999f, 0.001f, false);
}

PMatrix& MatrixFromAtVector(PMatrix& M, const PVec3& at) {
  // The rows are orthonormal only when at has unit length and y = 0.
  SetRotationRows(M, PVec3{at.z, 0.0f, -at.x}, PVec3{0.0f, 1.0f, 0.0f}, at);
  return M;
}

PVec3& Vec3InverseTransformPoint(PVec3& out, const PMatrix& M, const PVec3& p) {
  PMatrix inv;
  // The inverse is computed anew on each call; for many points, invert once and use
  // Vec3TransformPoint.
  MatrixInvertAffine(inv, M);
  return Vec3TransformPoint(out, p, inv);
}
