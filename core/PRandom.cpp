/*
 * Draws integers, floats and points from one global seed, and evaluates or inverts the normal
 * density. Every draw goes through NextRandom, so adding, removing or reordering a draw changes
 * all later results for a given seed.
 */
#include "core/PRandom.h"

#include <cmath>

#include "core/PMath.h"
#include "core/PVector.h"

static uint32_t g_RandomSeed = 1;

int NextRandom() {
  // Unsigned arithmetic wraps modulo 2^32 by design. Seed 1 becomes 1103527590, which returns
  // 16838.
  g_RandomSeed = g_RandomSeed * 1103515245u + 12345u;
  return static_cast<int>((g_RandomSeed >> 16) & 0x7FFFu);
}

void SeedRandom(uint32_t n) { g_RandomSeed = n; }

void SeedRandom(float n) {
  // Truncation toward zero; NaN and values beyond the 64-bit range seed 0.
  const float t = std::trunc(n);
  int64_t v = 0;
  // Converting a float outside the integer's range is undefined, hence the test. Negative values
  // wrap: -1.5 seeds 0xFFFFFFFF.
  if (t > -9.2e18f && t < 9.2e18f) {
    v = static_cast<int64_t>(t);
  }
  g_RandomSeed = static_cast<uint32_t>(static_cast<uint64_t>(v));
}

void SeedRandomWithTime() {
  SeedRandom(static_cast<uint32_t>(static_cast<uint64_t>(GetCalendarTime())));
}

int RandomInt(int min, int max) {
  if (min == max) {
    return min;
  }
  if (min > max) {
    return 0;
  }
  // Subtracting as unsigned avoids signed overflow when min and max lie far apart.
  const uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
  const uint32_t r = static_cast<uint32_t>(NextRandom()) % range;
  return static_cast<int>(static_cast<uint32_t>(min) + r);
}

float RandomFloat(float min, float max) {
  return min + static_cast<float>(NextRandom() % 10000) * 0.0001f * (max - min);
}

PVec3& RandomInUnitSphere(PVec3& out, float radius) {
  const float x = static_cast<float>(NextRandom() % 10000) * 0.0001f * 2.0f - 1.0f;
  const float y = static_cast<float>(NextRandom() % 10000) * 0.0001f * 2.0f - 1.0f;
  const float z = static_cast<float>(NextRandom() % 10000) * 0.0001f * 2.0f - 1.0f;
  out = PVec3{x, y, z};
  if (Vec3Length(out) > 1.0f) {
    Vec3Normalize(out, out);
    Vec3Scale(out, out, radius);
  }
  return out;
}

float GaussianPdf(float x, float variance, float mean) {
  if (!(variance > 0.0f)) {
    return 0.0f;
  }
  const float first = 1.0f / std::sqrt(P_TWO_PI * variance);
  if (x == mean) {
    return first;
  }
  const float d = x - mean;
  return first * std::exp(-(d * d) / (2.0f * variance));
}

float GaussianSample(float p, float variance, float mean) {
  float e = 0.0f;
  if (variance > 0.0f) {
    const float q = p > 1e-6f ? p : 1e-6f;
    // Solves density = p for the distance from the mean. With variance 1 and p = 0.05, e is about
    // 2.04. fabs keeps the root real when p exceeds the peak density.
    e = std::sqrt(std::fabs(2.0f * variance * std::log(std::sqrt(P_TWO_PI * variance) * q)));
  }
  return RandomFloat(0.0f, 1.0f) < 0.5f ? mean - e : mean + e;
}
