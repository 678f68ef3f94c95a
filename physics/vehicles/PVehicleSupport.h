#pragma once
#include <algorithm>

#include "core/PVector.h"
#include "physics/level/PLevelPhysics.h"

// Small helpers the vehicle classes share.
namespace vehicles {

// True while a level of the level editor is being played.
using ::PlayingEditorLevel;

// v mapped linearly from [a0, a1] onto [b0, b1], clamped at the ends.
inline float MapClamped(float v, float a0, float a1, float b0, float b1) {
  if (a1 == a0) {
    return b0;
  }
  const float t = std::clamp((v - a0) / (a1 - a0), 0.0f, 1.0f);
  return b0 + t * (b1 - b0);
}

// The collision group of debris pieces.
inline constexpr int kDebrisGroup = 6;

inline PVec3 Add(const PVec3& a, const PVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline PVec3 Sub(const PVec3& a, const PVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline PVec3 Scale(const PVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

}  // namespace vehicles
