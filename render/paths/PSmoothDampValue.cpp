/*
 * Feeds the float to the vector SpringStep as the x of a point on the x axis. With the limit flag
 * set, a step slower than the minimum speed or against its sign is then replaced.
 */
#include "render/paths/PSmoothDampValue.h"

#include <cmath>

#include "core/PGeometry.h"
#include "render/device/RenderFrame.h"

void PSmoothDampValue::Update(float dt) { Step(g_FrameTiming.fFI, dt); }

void PSmoothDampValue::Step(float frameFactor, float dt) {
  const float old = value;
  PVec3 point{value, 0.0f, 0.0f}, moved;
  SpringStep(moved, point, PVec3{target, 0.0f, 0.0f}, PVec3{lastTarget, 0.0f, 0.0f}, frameFactor,
             stiffness, rest, damping);
  lastTarget = target;
  value = moved.x;
  if (limit == 0 || dt <= 0.0f) {
    return;
  }
  const float rate = (value - old) / dt;
  if (std::fabs(minimumSpeed) > std::fabs(rate) || (rate < 0.0f) != (minimumSpeed < 0.0f)) {
    const float step = minimumSpeed * dt;
    // With old 0, target 1, minimumSpeed 2 and dt 0.1 the value becomes 0.2; a target of 0.1 would
    // be taken directly.
    value = std::fabs(target - old) < std::fabs(step) ? target : old + step;
  }
}
