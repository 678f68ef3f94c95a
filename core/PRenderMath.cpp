/*
 * Builds 4x4 matrices and quaternions and runs batches of points through them, for row vectors
 * with the translation in elements 12 to 14. The Euler builders compose single-axis rotations,
 * then scale the rows and add the position. SetScreenTransform has to run before ProjectPointArray
 * and ClipCodesScreen, which read the mapping it stores. Both clip-code functions report through
 * the same two globals, so a caller reads them before the next batch replaces them.
 */
#include "core/PRenderMath.h"

#include <cmath>
#include <cstring>

#include "core/PMath.h"

PVec4 g_MathOrigin{0, 0, 0, 1};
PVec4 g_MathXAxis{1, 0, 0, 1};
PVec4 g_MathYAxis{0, 1, 0, 1};
PVec4 g_MathZAxis{0, 0, 1, 1};
PVec4 g_MathOnes{1, 1, 1, 1};
PMatrix g_MathIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
PMatrix g_MathZero{};

uint32_t g_ClipCodesOr = 0;
uint32_t g_ClipCodesAnd = 0xFFFFFFFFu;

PScreenTransform g_ScreenTransform{};

void MathInitDefaults() {
  g_MathOrigin = PVec4{0, 0, 0, 1};
  g_MathXAxis = PVec4{1, 0, 0, 1};
  g_MathYAxis = PVec4{0, 1, 0, 1};
  g_MathZAxis = PVec4{0, 0, 1, 1};
  g_MathOnes = PVec4{1, 1, 1, 1};
  MatrixSetIdentity(g_MathIdentity);
  MatrixZero(g_MathZero);
}

void SetScreenTransform(float scaleX, float scaleY, float offsetX, float offsetY) {
  g_ScreenTransform = PScreenTransform{scaleX, scaleY, offsetX, offsetY};
}

uint8_t ColorFloatToByte(float f) {
  const float v = f * 255.0f;
  // Beyond the int range, and for NaN, the byte is 0.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) {
    return 0;
  }
  // Going through int32_t keeps negative values defined, as a negative float has no valid direct
  // conversion to unsigned. The byte wraps and is not clamped: 2.0 gives 510 & 0xFF = 254.
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu);
}

// The fourth matrix column is ignored and no divide by w follows, so M should be affine. Each
// output component is stored before the next one reads the input, so in and out must not overlap.
void TransformPointArray(const PMatrix& M, const PVec4* in, PVec3* out, int n) {
  const float* m = M.m;
  auto one = [m](const PVec4& p, PVec3& o) {
    o.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    o.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    o.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    one(in[i], out[i]);
    one(in[i + 1], out[i + 1]);
    one(in[i + 2], out[i + 2]);
    one(in[i + 3], out[i + 3]);
  }
  for (; i < n; ++i) {
    one(in[i], out[i]);
  }
}

// p (w = 1) x the full 4x4.
static inline PVec4 TransformHomogeneous(const float* m, float x, float y, float z) {
  return PVec4{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
               x * m[2] + y * m[6] + z * m[10] + m[14], x * m[3] + y * m[7] + z * m[11] + m[15]};
}

void ProjectPointArray(const PMatrix& M, const void* in, void* out, int n) {
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  const PScreenTransform st = g_ScreenTransform;
  for (int i = 0; i < n; ++i, src += 32, dst += 48) {
    float p[3];
    std::memcpy(p, src, sizeof p);
    const PVec4 h = TransformHomogeneous(M.m, p[0], p[1], p[2]);
    const float r[4] = {h.x / h.w * st.scaleX + st.offsetX, h.y / h.w * st.scaleY + st.offsetY,
                        h.z / h.w, h.w};
    std::memcpy(dst, r, sizeof r);
  }
}

// For n > 0, a nonzero AND means that the whole batch lies beyond one shared plane. The tests are
// strict, so a point on a plane sets no flag. With h = (2, 0, 0, 1) only w < x holds, giving 8.
void ClipCodesHomogeneous(const PMatrix& M, const PVec4* in, int n) {
  uint32_t orCodes = 0, andCodes = 0xFFFFFFFFu;
  for (int i = 0; i < n; ++i) {
    const PVec4 h = TransformHomogeneous(M.m, in[i].x, in[i].y, in[i].z);
    uint32_t c = 0;
    if (h.w < h.x) {
      c |= 8;
    }
    if (h.w < h.y) {
      c |= 16;
    }
    if (h.w < h.z) {
      c |= 32;
    }
    if (h.x < -h.w) {
      c |= 4;
    }
    if (h.y < -h.w) {
      c |= 1;
    }
    if (h.z < -h.w) {
      c |= 2;
    }
    orCodes |= c;
    andCodes &= c;
  }
  g_ClipCodesOr = orCodes;
  g_ClipCodesAnd = andCodes;
}

// Bits 1 and 16 trade places against ClipCodesHomogeneous because the y scale is negative: y < -w
// turns into a large positive screen y, and both functions flag that as 1. The offsets are left
// out, so the limits apply before the viewport is placed.
void ClipCodesScreen(const PMatrix& M, const PVec4* in, int n) {
  const PScreenTransform st = g_ScreenTransform;
  uint32_t orCodes = 0, andCodes = 0xFFFFFFFFu;
  for (int i = 0; i < n; ++i) {
    const PVec4 h = TransformHomogeneous(M.m, in[i].x, in[i].y, in[i].z);
    const float x = h.x / h.w * st.scaleX;
    const float y = h.y / h.w * st.scaleY;
    const float z = h.z / h.w;
    uint32_t c = 0;
    if (x > 2047.0f) {
      c |= 8;
    }
    if (y > 2047.0f) {
      c |= 1;
    }
    if (z > 1.0f) {
      c |= 32;
    }
    if (x < -2048.0f) {
      c |= 4;
    }
    if (y < -2048.0f) {
      c |= 16;
    }
    if (z < 0.0f) {
      c |= 2;
    }
    orCodes |= c;
    andCodes &= c;
  }
  g_ClipCodesOr = orCodes;
  g_ClipCodesAnd = andCodes;
}

PMatrix& MatrixZero(PMatrix& M) {
  M = PMatrix{};
  return M;
}

PMatrix& MatrixSetIdentity(PMatrix& M) { return MatrixIdentity(M); }

PMatrix& MatrixTranspose(PMatrix& M) {
  for (int r = 0; r < 4; ++r) {
    // Starting at r + 1 visits each pair across the diagonal once; a full sweep would swap the
    // pairs back.
    for (int c = r + 1; c < 4; ++c) {
      const float t = M.m[r * 4 + c];
      M.m[r * 4 + c] = M.m[c * 4 + r];
      M.m[c * 4 + r] = t;
    }
  }
  return M;
}

PMatrix& MatrixOrtho(PMatrix& M, float l, float r, float b, float t, float n, float f) {
  MatrixZero(M);
  M.m[0] = 2.0f / (r - l);
  M.m[5] = 2.0f / (t - b);
  M.m[10] = -2.0f / (f - n);
  M.m[12] = -(r + l) / (r - l);
  M.m[13] = -(t + b) / (t - b);
  M.m[14] = -(f + n) / (f - n);
  M.m[15] = 1.0f;
  return M;
}

// fov is in radians. m11 = -1 makes w = -z, the distance in front of the eye. With n = 1 and f =
// 3, m10 is -0.5 and m14 is -1.5, so z = -1 gets depth -1 and z = -3 gets depth 0.
PMatrix& MatrixPerspective(PMatrix& M, float n, float f, float fov, float aspect) {
  const float c = 1.0f / std::tan(fov * 0.5f);
  MatrixZero(M);
  M.m[0] = c / aspect;
  M.m[5] = c;
  M.m[10] = -n / (f - n);
  M.m[11] = -1.0f;
  M.m[14] = -n * f / (f - n);
  return M;
}

// Identity with cos a at c0 and c1, sin a at s and -sin a at ns.
static PMatrix& AxisRotation(PMatrix& M, float a, int c0, int c1, int s, int ns) {
  const float cs = std::cos(a), sn = std::sin(a);
  MatrixIdentity(M);
  M.m[c0] = M.m[c1] = cs;
  M.m[s] = sn;
  M.m[ns] = -sn;
  return M;
}

// For row vectors, a quarter turn takes +Y to -Z here, +X to +Z in MatrixRotateY and +X to -Y in
// MatrixRotateZ.
PMatrix& MatrixRotateX(PMatrix& M, float a) { return AxisRotation(M, a, 5, 10, 9, 6); }
PMatrix& MatrixRotateY(PMatrix& M, float a) { return AxisRotation(M, a, 0, 10, 2, 8); }
PMatrix& MatrixRotateZ(PMatrix& M, float a) { return AxisRotation(M, a, 0, 5, 4, 1); }

// A positive angle turns the other way from the three functions above: for the axis (1, 0, 0) m6
// is +sin a, where MatrixRotateX stores -sin a.
PMatrix& MatrixRotateAxis(PMatrix& M, const PVec3& axis, float a) {
  PVec3 n = axis;
  Vec3NormalizeInPlace(n);
  const float c = std::cos(a), s = std::sin(a), k = 1.0f - c;
  M = PMatrix{{c + n.x * n.x * k, n.y * n.x * k + n.z * s, n.z * n.x * k - n.y * s, 0,
               n.y * n.x * k - n.z * s, c + n.y * n.y * k, n.z * n.y * k + n.x * s, 0,
               n.z * n.x * k + n.y * s, n.z * n.y * k - n.x * s, c + n.z * n.z * k, 0, 0, 0, 0, 1}};
  return M;
}

// Row r is the image of axis r, so scaling rows stretches the model before it is rotated. The loop
// skips row 3, so the position stays unscaled.
static void ScaleRowsAndPlace(PMatrix& M, const PVec3& position, float sx, float sy, float sz) {
  const float s[3] = {sx, sy, sz};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      M.m[r * 4 + c] *= s[r];
    }
  }
  M.m[12] += position.x;
  M.m[13] += position.y;
  M.m[14] += position.z;
}

// M = (before, if any) then rotations about X, Z and Y, for row vectors.
static PMatrix& EulerRotations(PMatrix& M, const PVec3& angles, const PMatrix* before) {
  // Each later rotation is passed as the first operand, so swapping operands would change the turn
  // order.
  PMatrix r;
  MatrixRotateX(r, angles.x);
  if (before) {
    MatrixMultiply4x4(r, *before, M);
  } else {
    M = r;
  }
  MatrixMultiply4x4(MatrixRotateZ(r, angles.z), M, M);
  MatrixMultiply4x4(MatrixRotateY(r, angles.y), M, M);
  return M;
}

PMatrix& MatrixFromEuler(PMatrix& M, const PVec3& position, const PVec3& angles, float sx, float sy,
                         float sz) {
  EulerRotations(M, angles, nullptr);
  ScaleRowsAndPlace(M, position, sx, sy, sz);
  return M;
}

PMatrix& MatrixFromEulerTurned(PMatrix& M, const PVec3& position, const PVec3& angles, float sx,
                               float sy, float sz) {
  PMatrix quarter;
  EulerRotations(M, angles, &MatrixRotateY(quarter, P_HALF_PI));
  ScaleRowsAndPlace(M, position, sx, sy, sz);
  return M;
}

PMatrix& MatrixFromEulerUpright(PMatrix& M, const PVec3& position, const PVec3& angles, float sx,
                                float sy, float sz) {
  PMatrix back, up, P;
  MatrixRotateY(back, -P_HALF_PI);
  MatrixRotateX(up, P_HALF_PI);
  MatrixMultiply4x4(back, up, P);
  MatrixFromEuler(M, position, angles, sx, sy, sz);
  MatrixMultiply4x4(M, P, M);
  return M;
}

PMatrix& MatrixFromEulerInverse(PMatrix& M, const PVec3& angles) {
  return EulerRotations(M, PVec3{-angles.x, -angles.y, -angles.z}, nullptr);
}

// The camera looks down its own -z. The negative dot products move the eye to the origin: with eye
// (0, 0, 5), target (0, 0, 0) and up (0, 1, 0), the target lands at z = -5. up must not be
// parallel to the view line, or the cross product for x vanishes.
PMatrix& MatrixLookAt(PMatrix& M, const PVec3& eye, const PVec3& target, const PVec3& up,
                      float roll) {
  PVec3 z, x, y;
  Vec3Sub(z, eye, target);
  Vec3NormalizeInPlace(z);
  Vec3Cross(x, up, z);
  Vec3NormalizeInPlace(x);
  Vec3Cross(y, z, x);
  M = PMatrix{{x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Vec3Dot(x, eye),
               -Vec3Dot(y, eye), -Vec3Dot(z, eye), 1}};
  if (roll != 0.0f) {
    PMatrix r;
    MatrixRotateZ(r, -roll);
    MatrixMultiply4x4(r, M, M);
  }
  return M;
}

PQuat& RQuatFromAxisAngle(PQuat& out, const PVec3& axis, float a) {
  const float s = std::sin(a * 0.5f);
  out = PQuat{axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f)};
  return out;
}

PVec4& RQuatToAxisAngle(PVec4& out, const PQuat& q) {
  const float half = std::acos(q.w);
  const float s = std::sin(half);
  if (s != 0.0f) {
    out = PVec4{q.x / s, q.y / s, q.z / s, 2.0f * half};
  } else {
    out = PVec4{0.0f, 0.0f, 0.0f, 2.0f * half};
  }
  return out;
}

// For unit vectors s is twice the cosine of half the angle between them, so s / 2 is w. They must
// not be opposite, where s reaches 0.
PQuat& RQuatFromTwoVectors(PQuat& out, const PVec3& a, const PVec3& b) {
  const float s = std::sqrt(2.0f * (Vec3Dot(a, b) + 1.0f));
  PVec3 axis;
  Vec3Cross(axis, b, a);
  out = PQuat{axis.x / s, axis.y / s, axis.z / s, s * 0.5f};
  return out;
}

PQuat& RQuatNormalize(PQuat& q) {
  const float len2 = RQuatDot(q, q);
  if (len2 > 0.0f) {
    const float len = std::sqrt(len2);
    q = PQuat{q.x / len, q.y / len, q.z / len, q.w / len};
  }
  return q;
}

PQuat& RQuatFromMatrix(PQuat& out, const PMatrix& M) {
  const float* m = M.m;
  const float trace = m[0] + m[5] + m[10];
  // For a rotation, trace + 1 is 4 w^2, so s is 2 w and 0.5 / s is 1 / (4 w).
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    const float w = s * 0.5f;
    s = 0.5f / s;
    out = PQuat{(m[6] - m[9]) * s, (m[8] - m[2]) * s, (m[1] - m[4]) * s, w};
  } else {
    static const int next[3] = {1, 2, 0};
    auto at = [m](int r, int c) { return m[r * 4 + c]; };
    // Starting from the largest diagonal element keeps the root away from 0. For a half turn about
    // Y the diagonal is (-1, 1, -1), so i = 1, s = sqrt(1 + 2 + 1) = 2 and q[1] = 1.
    int i = m[0] < m[5] ? 1 : 0;
    if (m[10] > at(i, i)) {
      i = 2;
    }
    const int j = next[i], k = next[j];
    float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
    float q[3];
    q[i] = s * 0.5f;
    if (s != 0.0f) {
      s = 0.5f / s;
    }
    const float w = (at(j, k) - at(k, j)) * s;
    q[j] = (at(i, j) + at(j, i)) * s;
    q[k] = (at(i, k) + at(k, i)) * s;
    out = PQuat{q[0], q[1], q[2], w};
  }
  return RQuatNormalize(out);
}

PVec3& DirectionToAngles(PVec3& out, const PVec3& d) {
  PVec3 n = d;
  Vec3NormalizeInPlace(n);
  // Yaw is 0 along -Z. Turning n back by it brings n into the plane x = 0, so the second atan2
  // reads the elevation alone: (1, 1, 0) gives (0, 0, -pi/4).
  const float yaw = std::atan2(n.x, -n.z);
  PMatrix r;
  MatrixRotateY(r, -yaw);
  Vec3TransformVector(n, n, r);
  out = PVec3{0.0f, yaw - P_HALF_PI, -std::atan2(n.y, -n.z)};
  return out;
}
