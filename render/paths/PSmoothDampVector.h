#pragma once
#include "core/PVector.h"

// The vector twin of PSmoothDampValue: a point pulled toward a target by one spring step per
// update; the target's motion per step is limited to the largest move when that is above 0.
class PSmoothDampVector {
 public:
  PSmoothDampVector() = default;
  PSmoothDampVector(float damping, float stiffness, float rest)
      : damping(damping), stiffness(stiffness), rest(rest) {}
  virtual ~PSmoothDampVector() = default;

  void Reset(const PVec3& v) { value = target = lastTarget = v; }
  // One step with the render device's frame factor (at most 1); then previous target = target.
  void Update(float dt);
  // The same step with a given frame factor.
  void Step(float frameFactor);

  PVec3 value{0.0f, 0.0f, 0.0f};
  PVec3 target{0.0f, 0.0f, 0.0f};
  PVec3 lastTarget{0.0f, 0.0f, 0.0f};
  PVec3 extra{0.0f, 0.0f, 0.0f};
  int word = 0;
  float damping = 1e-6f;
  float stiffness = 0.5f;
  float rest = 0.01f;
  float largestMove = 0.0f;
};
