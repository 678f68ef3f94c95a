#pragma once
#include <cmath>
#include <cstdint>

#include "core/PVector.h"

struct PMatrix;

// Scalar helpers, angles, roots of linear and quadratic equations and small vector helpers.
// Angles are radians.

constexpr float P_PI = 3.1415927f;
constexpr float P_HALF_PI = 1.5707964f;
constexpr float P_TWO_PI = 6.2831855f;

// Float wrappers.
inline float FAsin(float x) { return std::asin(x); }
inline float FExp(float x) { return std::exp(x); }
inline float FFloor(float x) { return std::floor(x); }
inline float FLog(float x) { return std::log(x); }
inline float FMod(float x, float y) { return std::fmod(x, y); }
inline float FTan(float x) { return std::tan(x); }
// The current calendar time in seconds.
int64_t GetCalendarTime();

// Whether all n values are finite (no NaN, no infinity): read values that are not keep
// their defaults.
inline bool AllFinite(const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) {
      return false;
    }
  }
  return true;
}

// min when min > x, else max when max < x, else x: the minimum is tested first.
inline float Clamp(float x, float min, float max) {
  if (min > x) {
    return min;
  }
  if (max < x) {
    return max;
  }
  return x;
}
inline int ClampInt(int x, int min, int max) {
  if (min > x) {
    return min;
  }
  if (max < x) {
    return max;
  }
  return x;
}
inline void ClampInPlace(float& v, float min, float max) {
  if (min > v) {
    v = min;
  } else if (max < v) {
    v = max;
  }
}
inline bool InRange(float x, float min, float max) { return min <= x && x <= max; }
inline float Lerp(float t, float a, float b) { return a + (b - a) * t; }
// x clamped into the span of inA and inB, mapped linearly onto outA..outB (factor 1 when
// inA = inB, so the result is outA).
float RemapClamped(float x, float inA, float inB, float outA, float outB);
// The multiple of step nearest to value, from the candidates value - fmod(value, step), that
// plus step and that minus step (the first nearest wins); value itself for a step of 0.
float SnapToStep(float value, float step);
inline float Sign(float x) { return x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f); }
inline bool IsNearZero(double x) { return -1e-9 < x && x < 1e-9; }
// The smallest power of two >= n; 1 for n <= 1; 0 when no int power of two is that large.
int NextPowerOfTwo(int n);
// Greatest common divisor of the magnitudes; gcd(a, 0) = |a|, gcd(0, 0) = 0.
int GreatestCommonDivisor(int a, int b);
// The smallest of n doubles; 0 for n <= 0.
double MinOfDoubles(const double* values, int n);
// 1 / sqrt(x); 0 when x is not positive.
float InverseSqrt(float x);
// The multiple of step nearest to x; x itself when step is 0.
float RoundToMultiple(float x, float step);

// pi/2 above 1, -pi/2 below -1, else asin x.
float AsinClamped(float x);
// Removes whole turns keeping the sign.
float WrapAngle(float a);
// Distance of two angles in [0, pi].
float AngleDistance(float a, float b);
// v moved by whole periods (max - min) for as long as each step brings it strictly nearer the
// reference.
float WrapNearest(float v, float reference, float min, float max);
// Angle between two vectors in [0, pi]; 0 when either is zero.
float AngleBetween(const PVec3& a, const PVec3& b);
float AngleBetweenXZ(const PVec3& a, const PVec3& b);
// -(heading of d on the XZ plane); 0 when d has no x or z part.
float HeadingFromDirection(const PVec3& d);
// -(yaw of d on the XZ plane) from the arc tangent.
float YawFromDirection(const PVec3& d);
// Pitch of the direction (0, y, z).
float PitchFromDirection(float y, float z);
// -(difference of the headings of a and b on the XZ plane), folded into [0, pi] first.
float HeadingDifference(const PVec3& a, const PVec3& b);

// c0 + c1 t = 0: the number of roots (0 or 1) written to out.
int SolveLinear(const double c[2], double out[1]);
// c0 + c1 t + c2 t^2 = 0: the number of roots (0, 1 or 2); a double root is written twice.
int SolveQuadratic(const double c[3], double out[2]);

// Above 100000, below -100000 or NaN.
bool IsInvalidFloat(float x);
bool IsInvalidVec3(const PVec3& v);
float Vec3Distance(const PVec3& a, const PVec3& b);
inline PVec3 Vec3NormalizeCopy(const PVec3& v) {
  PVec3 out;
  return Vec3Normalize(out, v);
}
PVec3& Vec3Lerp(PVec3& out, const PVec3& a, const PVec3& b, float t);
// target becomes (target - p) t, then p += target.
void MoveToward(PVec3& p, PVec3& target, float t);
inline PVec2& Perpendicular2D(PVec2& out, const PVec2& v) {
  out = PVec2{v.y, -v.x};
  return out;
}
// Lengths of the right, up and at rows (the scale of M).
PVec3& MatrixRowLengths(PVec3& out, const PMatrix& M);
// Rescales those rows to the given lengths; a zero row stays zero.
void MatrixSetRowLengths(const PVec3& lengths, PMatrix& M);
