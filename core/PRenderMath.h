#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "core/PQuat.h"

// The render set: projection and view matrices, axis rotations, Euler compositions, batch
// transforms and clip codes over the engine's vector, matrix and quaternion types. Its
// conventions differ from the engine set on purpose: zero vectors stay zero, the cross product
// takes its operands the other way round, the axis rotations have their own signs, and the
// quaternion from a matrix has a positive w. The globals below belong to the main thread.

// Defaults, written by MathInitDefaults at start-up.
extern PVec4 g_MathOrigin;  // (0, 0, 0, 1)
extern PVec4 g_MathXAxis;   // (1, 0, 0, 1)
extern PVec4 g_MathYAxis;   // (0, 1, 0, 1)
extern PVec4 g_MathZAxis;   // (0, 0, 1, 1)
extern PVec4 g_MathOnes;    // (1, 1, 1, 1), also the default white
extern PMatrix g_MathIdentity;
extern PMatrix g_MathZero;
void MathInitDefaults();

// Clip-code flags of the last ClipCodesHomogeneous / ClipCodesScreen call: the OR and the AND of
// every point's flags (with no points: OR 0, AND all ones).
extern uint32_t g_ClipCodesOr;
extern uint32_t g_ClipCodesAnd;

// Screen mapping of the current viewport, stored by the render device when it sets the viewport
// (x scale half the width, y scale minus half the height); read by ProjectPointArray and
// ClipCodesScreen.
struct PScreenTransform {
  float scaleX, scaleY, offsetX, offsetY;
};
extern PScreenTransform g_ScreenTransform;
void SetScreenTransform(float scaleX, float scaleY, float offsetX, float offsetY);

// f x 255 truncated toward zero, low 8 bits; b / 255.
uint8_t ColorFloatToByte(float f);
inline float ColorByteToFloat(uint8_t b) { return static_cast<float>(b) * (1.0f / 255.0f); }

inline float RVec3Dot(const PVec3& a, const PVec3& b) { return Vec3Dot(a, b); }
inline float RVec3Length(const PVec3& v) { return Vec3Length(v); }
// out = b x a.
inline PVec3& RVec3Cross(const PVec3& a, const PVec3& b, PVec3& out) {
  return Vec3Cross(out, b, a);
}
inline PVec3& RVec3TransformPoint(const PVec3& src, PVec3& dst, const PMatrix& M) {
  return Vec3TransformPoint(dst, src, M);
}
// out = v - 2 (v.n) n.
inline PVec3& RVec3Reflect(const PVec3& v, const PVec3& n, PVec3& out) {
  const float k = 2.0f * Vec3Dot(v, n);
  out = PVec3{v.x - k * n.x, v.y - k * n.y, v.z - k * n.z};
  return out;
}

// v x (1 / |v|); a zero vector stays zero.
inline PVec3& Vec3NormalizeInPlace(PVec3& v) {
  const float len = Vec3Length(v);
  if (len != 0.0f) {
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
  }
  return v;
}
inline PVec3& Vec3TransformVectorInPlace(PVec3& v, const PMatrix& M) {
  return Vec3TransformVector(v, v, M);
}
inline PVec3& Vec3TransformPointInPlace(PVec3& v, const PMatrix& M) {
  return Vec3TransformPoint(v, v, M);
}

inline PVec3& RVec3AddInPlace(PVec3& v, const PVec3& a) { return Vec3Add(v, v, a); }
inline PVec3& RVec3ScaleInPlace(PVec3& v, float s) { return Vec3Scale(v, v, s); }
// x, y, z change; w stays.
inline PVec4& RVec4SubVec3(PVec4& v, const PVec3& a) {
  v.x -= a.x;
  v.y -= a.y;
  v.z -= a.z;
  return v;
}
inline PVec4& RVec4ScaleXYZ(PVec4& v, float s) {
  v.x *= s;
  v.y *= s;
  v.z *= s;
  return v;
}

// n points (16-byte stride, w ignored) through M to 12-byte points.
void TransformPointArray(const PMatrix& M, const PVec4* in, PVec3* out, int n);
// x, y, z at the start of each 32-byte input record through the full 4x4; writes
// (x/w scaled and offset, y/w scaled and offset, z/w, w) to the start of each 48-byte output record.
void ProjectPointArray(const PMatrix& M, const void* in, void* out, int n);
// Clip flags of n points (16-byte stride) against the homogeneous volume:
// 8 w < x, 16 w < y, 32 w < z, 4 x < -w, 1 y < -w, 2 z < -w.
void ClipCodesHomogeneous(const PMatrix& M, const PVec4* in, int n);
// Clip flags after the divide by w and the viewport scale:
// 8 x > 2047, 1 y > 2047, 32 z > 1, 4 x < -2048, 16 y < -2048, 2 z < 0.
void ClipCodesScreen(const PMatrix& M, const PVec4* in, int n);

PMatrix& MatrixZero(PMatrix& M);
PMatrix& MatrixSetIdentity(PMatrix& M);
PMatrix& MatrixTranspose(PMatrix& M);
PMatrix& MatrixOrtho(PMatrix& M, float l, float r, float b, float t, float n, float f);
// c = 1 / tan(fov / 2): m0 = c / aspect, m5 = c, m10 = -n / (f - n), m11 = -1,
// m14 = -n f / (f - n), m15 = 0.
PMatrix& MatrixPerspective(PMatrix& M, float n, float f, float fov, float aspect);
// m5 = m10 = cos, m9 = sin, m6 = -sin.
PMatrix& MatrixRotateX(PMatrix& M, float a);
// m0 = m10 = cos, m2 = sin, m8 = -sin (the opposite sign to MatrixRotationY).
PMatrix& MatrixRotateY(PMatrix& M, float a);
// m0 = m5 = cos, m4 = sin, m1 = -sin.
PMatrix& MatrixRotateZ(PMatrix& M, float a);
// Rotation about a normalised copy of the axis.
PMatrix& MatrixRotateAxis(PMatrix& M, const PVec3& axis, float a);
// Rotations X, then Z, then Y; rows scaled by sx, sy, sz; position added.
PMatrix& MatrixFromEuler(PMatrix& M, const PVec3& position, const PVec3& angles, float sx, float sy,
                         float sz);
// As MatrixFromEuler with a quarter turn about Y applied first.
PMatrix& MatrixFromEulerTurned(PMatrix& M, const PVec3& position, const PVec3& angles, float sx,
                               float sy, float sz);
// MatrixFromEuler preceded by a quarter turn about X and a quarter turn back about Y.
PMatrix& MatrixFromEulerUpright(PMatrix& M, const PVec3& position, const PVec3& angles, float sx,
                                float sy, float sz);
// Rotations -x, then -z, then -y.
PMatrix& MatrixFromEulerInverse(PMatrix& M, const PVec3& angles);
// View matrix: columns x, y, z with z from target to eye; roll about the view axis.
PMatrix& MatrixLookAt(PMatrix& M, const PVec3& eye, const PVec3& target, const PVec3& up,
                      float roll);

inline PMatrix& RQuatToMatrix(PMatrix& M, const PQuat& q) { return QuatToMatrix(q, M); }
inline float RQuatDot(const PQuat& a, const PQuat& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// As QuatSlerp, with the sine weights whenever 1 - |a.b| > 1e-6.
PQuat& RQuatSlerp(PQuat& out, const PQuat& a, const PQuat& b, float t);
// (axis sin(a/2), cos(a/2)); the axis used as given.
PQuat& RQuatFromAxisAngle(PQuat& out, const PVec3& axis, float a);
// out.w = angle 2 acos(w); out.xyz = axis, zero when sin(acos(w)) is 0.
PVec4& RQuatToAxisAngle(PVec4& out, const PQuat& q);
// s = sqrt(2 (a.b + 1)): ((b x a) / s, s / 2).
PQuat& RQuatFromTwoVectors(PQuat& out, const PVec3& a, const PVec3& b);
// q / |q| when |q|^2 > 0.
PQuat& RQuatNormalize(PQuat& q);
// The rotation of M's upper 3x3 with a positive w when the trace is positive, normalised.
PQuat& RQuatFromMatrix(PQuat& out, const PMatrix& M);

// (0, yaw - pi/2, pitch) of a direction.
PVec3& DirectionToAngles(PVec3& out, const PVec3& d);
