/*
 * Scalar, angle, root-finding and small vector helpers that keep no state between calls. Many of
 * them meet degenerate input (zero step, zero length, a cosine just past 1) with a fixed result
 * instead of a division by zero or a NaN. The direction functions share one scheme: normalise in a
 * plane, take an arc function, then correct for the half-plane it cannot tell apart.
 */
#include "core/PMath.h"

#include <cmath>
#include <ctime>
#include <initializer_list>

#include "core/PMatrix.h"

int64_t GetCalendarTime() { return static_cast<int64_t>(std::time(nullptr)); }

float RemapClamped(float x, float inA, float inB, float outA, float outB) {
  // The clamp needs ordered bounds, but the slope keeps the caller's order, so a reversed input
  // range works: x = 2.5 from 10..0 onto 0..1 has f = -0.1 and gives 0 + (2.5 - 10) * -0.1 = 0.75.
  const float lo = inA < inB ? inA : inB;
  const float hi = inA < inB ? inB : inA;
  x = Clamp(x, lo, hi);
  const float f = inA == inB ? 1.0f : (outB - outA) / (inB - inA);
  return outA + (x - inA) * f;
}

int NextPowerOfTwo(int n) {
  if (n <= 1) {
    return 1;
  }
  // Beyond 2^30 the next doubling would overflow int.
  if (n > (1 << 30)) {
    return 0;
  }
  int p = 1;
  while (p < n) {
    p <<= 1;
  }
  return p;
}

int GreatestCommonDivisor(int a, int b) {
  // Euclid on the magnitudes: the same result as repeated subtraction for positive arguments,
  // and it ends for a zero argument.
  uint32_t x = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  // Negating as unsigned is defined even for the lowest int, whose magnitude no int can hold.
  uint32_t y = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  while (y != 0) {
    const uint32_t r = x % y;
    x = y;
    y = r;
  }
  return static_cast<int>(x);
}

double MinOfDoubles(const double* values, int n) {
  if (n <= 0) {
    return 0.0;
  }
  double m = values[0];
  for (int i = 1; i < n; ++i) {
    if (values[i] < m) {
      m = values[i];
    }
  }
  return m;
}

// The test also sends NaN to 0, since NaN > 0 is false.
float InverseSqrt(float x) { return x > 0.0f ? 1.0f / std::sqrt(x) : 0.0f; }

float RoundToMultiple(float x, float step) {
  if (step == 0.0f) {
    return x;
  }
  const float base = x - std::fmod(x, step);
  const float up = base + step;
  const float down = base - step;
  const float dBase = std::fabs(x - base);
  const float dUp = std::fabs(x - up);
  const float dDown = std::fabs(x - down);
  // The strict comparisons send a tie away from zero: with step 1, 2.5 has base 2 and becomes 3,
  // and -2.5 has base -2 and becomes -3. SnapToStep keeps the base on a tie instead.
  if (dBase < dUp && dBase < dDown) {
    return base;
  }
  if (dDown < dUp) {
    return down;
  }
  return up;
}

float AsinClamped(float x) {
  if (x > 1.0f) {
    return P_HALF_PI;
  }
  if (x < -1.0f) {
    return -P_HALF_PI;
  }
  return std::asin(x);
}

float WrapAngle(float a) {
  // Turns are counted on the magnitude, so the result lies between -2 pi and 2 pi with the sign of
  // a: 7 becomes about 0.717 and -7 about -0.717.
  const float turns = std::floor(std::fabs(a) / P_TWO_PI);
  return a >= 0.0f ? a - P_TWO_PI * turns : a + P_TWO_PI * turns;
}

float AngleDistance(float a, float b) {
  // Two wrapped angles of opposite sign can be almost 4 pi apart, hence a wrap before the fold: 6
  // and -6 give 12, then 5.717, then 0.566.
  float d = std::fabs(WrapAngle(a) - WrapAngle(b));
  if (d > P_PI) {
    d = WrapAngle(d);
    if (d > P_PI) {
      d = P_TWO_PI - d;
    }
  }
  return d;
}

float WrapNearest(float v, float reference, float min, float max) {
  // Each step must bring v strictly nearer, so this ends for any period (0 and NaN included).
  const float period = max - min;
  // The result is near the reference, not necessarily inside min..max: v = 350, reference 10 and
  // range 0..360 give -10.
  while (std::fabs(v + period - reference) < std::fabs(v - reference)) {
    v += period;
  }
  while (std::fabs(v - period - reference) < std::fabs(v - reference)) {
    v -= period;
  }
  return v;
}

float AngleBetween(const PVec3& a, const PVec3& b) {
  // Also 0 when the product of the squared lengths underflows: no division by zero.
  const float lengths = Vec3LengthSquared(a) * Vec3LengthSquared(b);
  if (lengths == 0.0f) {
    return 0.0f;
  }
  const float c = Vec3Dot(a, b) / std::sqrt(lengths);
  // Rounding can push the cosine of parallel vectors just past 1 or -1, where acos returns NaN.
  if (c > 1.0f) {
    return 0.0f;
  }
  if (c < -1.0f) {
    return P_PI;
  }
  return std::acos(c);
}

float AngleBetweenXZ(const PVec3& a, const PVec3& b) {
  return AngleBetween(PVec3{a.x, 0.0f, a.z}, PVec3{b.x, 0.0f, b.z});
}

// Heading on the XZ plane by the arc sine of the normalised x, corrected for z < 0.
static float HeadingXZ(const PVec3& d) {
  PVec3 n;
  Vec3Normalize(n, PVec3{d.x, 0.0f, d.z});
  float h = AsinClamped(n.x);
  // The arc sine covers only the z >= 0 half, so the other half is mirrored: d = (1, 0, -1) gives
  // 0.785, then pi - 0.785 = 2.356. The result spans -pi/2 to 3 pi/2, with 0 along +z.
  if (n.z < 0.0f) {
    h = P_PI - h;
  }
  return h;
}

float HeadingFromDirection(const PVec3& d) {
  if (d.x == 0.0f && d.z == 0.0f) {
    return 0.0f;
  }
  return -HeadingXZ(d);
}

float YawFromDirection(const PVec3& d) {
  PVec3 n;
  Vec3Normalize(n, PVec3{d.x, 0.0f, d.z});
  // Avoids dividing by zero; the quotient becomes so large that atan gives nearly pi/2 with the
  // sign of z. Unlike the heading, this angle is 0 along +x.
  if (n.x == 0.0f) {
    n.x = 1e-5f;
  }
  float y = std::atan(n.z / n.x);
  if (n.x < 0.0f) {
    y += P_PI;
  }
  return -y;
}

float PitchFromDirection(float y, float z) {
  PVec3 n;
  Vec3Normalize(n, PVec3{0.0f, y, z});
  float p = AsinClamped(n.y);
  // Same mirroring as in HeadingXZ, with y in the place of x.
  if (n.z < 0.0f) {
    p = P_PI - p;
  }
  return p;
}

float HeadingDifference(const PVec3& a, const PVec3& b) {
  float d = std::fabs(HeadingXZ(a) - HeadingXZ(b));
  // Both headings lie in a span of 2 pi, so one fold is enough. The returned value is never
  // positive and does not tell on which side b lies.
  if (d > P_PI) {
    d = P_TWO_PI - d;
  }
  return -d;
}

int SolveLinear(const double c[2], double out[1]) {
  if (IsNearZero(c[1])) {
    return 0;
  }
  out[0] = -c[0] / c[1];
  return 1;
}

int SolveQuadratic(const double c[3], double out[2]) {
  if (IsNearZero(c[2])) {
    return SolveLinear(c, out);
  }
  const double h = c[1] / (2.0 * c[2]);
  const double disc = h * h - c[0] / c[2];
  // Tested before the sign, so a discriminant just below zero from rounding still counts as a
  // double root.
  if (IsNearZero(disc)) {
    out[0] = out[1] = -h;
    return 1;
  }
  if (disc < 0.0) {
    return 0;
  }
  const double r = std::sqrt(disc);
  // The larger root comes first: 6 - 5t + t^2 has h = -2.5 and disc = 0.25, giving 3 and then 2.
  out[0] = r - h;
  out[1] = -r - h;
  return 2;
}

// NaN fails both comparisons and needs its own test; infinities are caught by the limits.
bool IsInvalidFloat(float x) { return x > 100000.0f || x < -100000.0f || std::isnan(x); }

bool IsInvalidVec3(const PVec3& v) {
  return IsInvalidFloat(v.x) || IsInvalidFloat(v.y) || IsInvalidFloat(v.z);
}

float Vec3Distance(const PVec3& a, const PVec3& b) {
  PVec3 d;
  return Vec3Length(Vec3Sub(d, b, a));
}

PVec3& Vec3Lerp(PVec3& out, const PVec3& a, const PVec3& b, float t) {
  out = PVec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  return out;
}

void MoveToward(PVec3& p, PVec3& target, float t) {
  // target is overwritten with the step taken, so set it again before another call: p.x = 2,
  // target.x = 10, t = 0.25 leave target.x = 2 and p.x = 4.
  target = PVec3{(target.x - p.x) * t, (target.y - p.y) * t, (target.z - p.z) * t};
  Vec3Add(p, p, target);
}

PVec3& MatrixRowLengths(PVec3& out, const PMatrix& M) {
  const float* m = M.m;
  out = PVec3{Vec3Length(PVec3{m[0], m[1], m[2]}), Vec3Length(PVec3{m[4], m[5], m[6]}),
              Vec3Length(PVec3{m[8], m[9], m[10]})};
  return out;
}

void MatrixSetRowLengths(const PVec3& lengths, PMatrix& M) {
  const float want[3] = {lengths.x, lengths.y, lengths.z};
  for (int r = 0; r < 3; ++r) {
    float* row = &M.m[r * 4];
    const float len = Vec3Length(PVec3{row[0], row[1], row[2]});
    if (len == 0.0f) {
      continue;  // no direction to rescale along
    }
    // Row (0, 3, 4) has length 5; a wanted 10 gives k = 2 and (0, 6, 8). The fourth element is not
    // scaled.
    const float k = want[r] / len;
    row[0] *= k;
    row[1] *= k;
    row[2] *= k;
  }
}

float SnapToStep(float value, float step) {
  if (step == 0.0f) {
    return value;
  }
  const float base = value - std::fmod(value, step);
  // The base is tried first and replaced only by a strictly nearer candidate, so 2.5 with step 1
  // stays at 2.
  float best = base;
  for (float candidate : {base + step, base - step}) {
    if (std::fabs(candidate - value) < std::fabs(best - value)) {
      best = candidate;
    }
  }
  return best;
}
