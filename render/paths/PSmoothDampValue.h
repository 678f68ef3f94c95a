#pragma once

// A float pulled toward a target by one spring step per update: it closes on the target at
// about the stiffness share of the remaining distance per frame factor and settles the rest
// distance from it. With the limit flag set it moves at least the minimum speed.
class PSmoothDampValue {
 public:
  PSmoothDampValue() = default;
  PSmoothDampValue(float damping, float stiffness, float rest, int limit = 0)
      : limit(limit), damping(damping), stiffness(stiffness), rest(rest) {}
  virtual ~PSmoothDampValue() = default;

  void Reset(float v) { value = target = lastTarget = v; }
  // One step with the render device's frame factor (at most 1); dt matters only for the
  // minimum speed.
  void Update(float dt);
  // The same step with a given frame factor.
  void Step(float frameFactor, float dt);

  float value = 0.0f;
  float target = 0.0f;
  float lastTarget = 0.0f;
  float minimumSpeed = 0.0f;  // signed change per second, with the limit flag
  int limit = 0;
  float speed = 50.0f;
  float damping = 1e-6f;
  float stiffness = 0.5f;
  float rest = 0.01f;
};
