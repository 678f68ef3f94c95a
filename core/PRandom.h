#pragma once
#include <cstdint>

struct PVec3;

// The engine's one pseudo-random generator: the classic C library linear congruential step on
// a global 32-bit seed (1 until seeded). Every draw advances the one seed, so a sequence repeats
// from a given seed. Draws belong to the main thread.

// seed = seed * 1103515245 + 12345; returns bits 16-30 (0..32767).
int NextRandom();
void SeedRandom(uint32_t n);
inline void SeedRandom(int n) { SeedRandom(static_cast<uint32_t>(n)); }
// The float is truncated to an integer first.
void SeedRandom(float n);
inline void SeedRandom(double n) { SeedRandom(static_cast<float>(n)); }
// Seeds with the low 32 bits of the current calendar time.
void SeedRandomWithTime();

// min + NextRandom mod (max - min) for min < max (max is never returned); min when equal; 0 when
// min > max.
int RandomInt(int min, int max);
// One of 10,000 evenly spaced values from min up to, not including, max.
float RandomFloat(float min, float max);
// Components in [-1, 1); a point outside the unit ball is put on the sphere of the radius.
PVec3& RandomInUnitSphere(PVec3& out, float radius);
// Density of the normal distribution; 0 when the variance is not positive.
float GaussianPdf(float x, float variance, float mean);
// mean - e or mean + e (by a RandomFloat(0, 1) draw) where the density equals p; the mean when the
// variance is not positive.
float GaussianSample(float p, float variance, float mean);
