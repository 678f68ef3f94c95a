#pragma once
#include "core/PVector.h"

// The vector twin of PSmoothDampValue's record; its users step it with the vector spring
// step and these constants.
class PSmoothDampVector {
 public:
  PSmoothDampVector() = default;
  PSmoothDampVector(float damping, float stiffness, float rest)
      : damping(damping), stiffness(stiffness), rest(rest) {}
  virtual ~PSmoothDampVector() = default;

  void Reset(const PVec3& v) { value = target = lastTarget = v; }

  PVec3 value{0.0f, 0.0f, 0.0f};
  PVec3 target{0.0f, 0.0f, 0.0f};
  PVec3 lastTarget{0.0f, 0.0f, 0.0f};
  PVec3 extra{0.0f, 0.0f, 0.0f};
  int word = 0;
  float damping = 1e-6f;
  float stiffness = 0.5f;
  float rest = 0.01f;
};
