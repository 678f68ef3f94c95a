/*
 * Builds, converts, blends and applies quaternions, using rotation matrices as the middle step:
 * the inverse and both vector rotations go through QuatToMatrix instead of quaternion algebra. The
 * two slerps share one weighting routine and differ only in when they switch to linear weights.
 * Quaternion results are not renormalised.
 */
#include "core/PQuat.h"

#include <cmath>

#include "core/PMatrix.h"
#include "core/PRenderMath.h"

PQuat& QuatFromAxisAngle(PQuat& out, const PVec3& axis, float angle) {
  PVec3 n;
  Vec3Normalize(n, axis);
  // The angle is in radians and is halved: a quarter turn about z gives (0, 0, 0.7071, 0.7071).
  const float s = std::sin(angle * 0.5f);
  out = PQuat{n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
  return out;
}

PQuat QuatFromAxisAngleStatic(const PVec3& axis, float angle) {
  PQuat q;
  return QuatFromAxisAngle(q, axis, angle);
}

PQuat& QuatFromMatrix(PQuat& out, const PMatrix& M) {
  const float* m = M.m;
  const float trace = m[0] + m[5] + m[10];
  // Each branch divides by the square root of s, so the branch is chosen to keep s well above
  // zero. A half turn about x has diagonal 1, -1, -1 and trace -1; the second branch then gets s =
  // 4, h = 0.25 and x = 1.
  if (trace > 0.0f) {
    const float s = trace + 1.0f;
    const float h = 0.5f / std::sqrt(s);
    out = PQuat{(m[9] - m[6]) * h, (m[2] - m[8]) * h, (m[4] - m[1]) * h, -s * h};
  } else if (m[0] > m[5] && m[0] > m[10]) {
    const float s = m[0] - m[5] - m[10] + 1.0f;
    const float h = 0.5f / std::sqrt(s);
    out = PQuat{s * h, (m[4] + m[1]) * h, (m[8] + m[2]) * h, -(m[9] - m[6]) * h};
  } else if (m[5] > m[10]) {
    const float s = m[5] - m[0] - m[10] + 1.0f;
    const float h = 0.5f / std::sqrt(s);
    out = PQuat{(m[4] + m[1]) * h, s * h, (m[9] + m[6]) * h, -(m[2] - m[8]) * h};
  } else {
    const float s = m[10] - (m[0] + m[5]) + 1.0f;
    const float h = 0.5f / std::sqrt(s);
    out = PQuat{(m[8] + m[2]) * h, (m[9] + m[6]) * h, s * h, -(m[4] - m[1]) * h};
  }
  return out;
}

PQuat& QuatInverseViaMatrix(PQuat& out, const PQuat& q) {
  PMatrix rot, inv;
  QuatToMatrix(q, rot);
  MatrixInvertAffine(inv, rot);
  // Unit rows are restored before the conversion, which does not normalise and would carry any
  // scale into the quaternion.
  for (int row = 0; row < 12; row += 4) {
    PVec3 r{inv.m[row], inv.m[row + 1], inv.m[row + 2]};
    Vec3Normalize(r, r);
    inv.m[row] = r.x, inv.m[row + 1] = r.y, inv.m[row + 2] = r.z;
  }
  return QuatFromMatrix(out, inv);
}

// The weighted sum of a and the nearer of +-b: the sine weights when the slerp test passes on
// 1 - |a.b|, the linear weights (1 - t, t) otherwise.
template <class SlerpTest>
static PQuat& SlerpWeighted(PQuat& out, const PQuat& a, const PQuat& bIn, float t,
                            SlerpTest useSines) {
  PQuat b = bIn;
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so flipping b when the dot product is negative takes the
  // shorter way round.
  if (d < 0.0f) {
    b = PQuat{-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa = 1.0f - t, wb = t;
  // For nearly equal inputs theta and its sine approach 0 and the division breaks down. Rounding
  // can also push d above 1, outside acos's domain; the gap is then negative and both callers'
  // tests choose linear weights.
  if (useSines(1.0f - d)) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  out = PQuat{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  return out;
}

PQuat& QuatSlerp(PQuat& out, const PQuat& a, const PQuat& b, float t) {
  // A gap of 0.05 means a dot product of 0.95, about 18 degrees between the quaternions.
  return SlerpWeighted(out, a, b, t, [](float gap) { return !(gap < 0.05f); });
}

PQuat& RQuatSlerp(PQuat& out, const PQuat& a, const PQuat& b, float t) {
  return SlerpWeighted(out, a, b, t, [](float gap) { return gap > 1e-6f; });
}

PVec3& Vec3RotateByQuat(PVec3& out, const PVec3& v, const PQuat& q) {
  PMatrix rot;
  QuatToMatrix(q, rot);
  return Vec3TransformVector(out, v, rot);
}

PVec3& Vec3InverseRotateByQuat(PVec3& out, const PQuat& q, const PVec3& p) {
  PMatrix rot, inv;
  QuatToMatrix(q, rot);
  MatrixInvertAffine(inv, rot);
  return Vec3TransformPoint(out, p, inv);
}
