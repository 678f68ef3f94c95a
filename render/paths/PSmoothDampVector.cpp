/*
 * Advances a point by one SpringStep, then stores the target so the next step can tell how far it
 * moved.
 */
#include "render/paths/PSmoothDampVector.h"

#include "core/PGeometry.h"
#include "render/device/RenderFrame.h"

void PSmoothDampVector::Update(float dt) { Step(g_FrameTiming.fFI); }

void PSmoothDampVector::Step(float frameFactor) {
  PVec3 moved;
  SpringStep(moved, value, target, lastTarget, frameFactor, stiffness, rest, damping, largestMove);
  value = moved;
  lastTarget = target;
}
