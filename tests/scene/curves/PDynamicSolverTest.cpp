#include "scene/curves/PDynamicSolver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CurveTestScene.h"
#include "core/PQuat.h"

namespace {

class Settings : public IDynamicSettings {
 public:
  float GetGoalWeight() const override { return goalWeight; }
  float GetGravity() const override { return gravity; }
  float GetAngleLimit() const override { return angleLimit; }
  float goalWeight = 0.0f;
  float gravity = 0.0f;
  float angleLimit = 100.0f;
};

// The object's x axis in world space.
PVec3 XAxis(PObject* object) {
  PVec3 x;
  Vec3TransformVector(x, PVec3{1, 0, 0}, object->GetWorldMatrix());
  return x;
}

class PDynamicSolverTest : public CurveSceneTest {
 protected:
  Settings settings;
  PDynamicSolver solver;
};

// Without a parent object the solver works in world space: the tip chases the moved tip
// with only the -dt velocity term, and the object pitches toward it.
TEST_F(PDynamicSolverTest, WorldSpaceWithoutParentChasesAndTurns) {
  PObject* object = MakeObject(nullptr, "tail", PVec3{5, 0, 0});
  solver.Bind(object, &settings);
  ExpectVec(solver.GetRestTip(), 6, 0, 0);
  ExpectVec(solver.GetTip(), 6, 0, 0);

  object->SetPosition(PVec3{5, 1, 0});
  solver.Integrate(0.5f);
  ExpectVec(solver.GetVelocity(), 0, 1, 0);
  ExpectVec(solver.GetTip(), 6, 0.5f, 0);
  solver.Integrate(0.5f);  // velocity (0, 1, 0) + (0, 0.5, 0) - 0.5 x (0, 1, 0)
  ExpectVec(solver.GetVelocity(), 0, 1, 0);
  ExpectVec(solver.GetTip(), 6, 1, 0);

  solver.Apply();  // tip (1, 1) in the rest frame: pitched up by 45 degrees
  const float h = std::sqrt(0.5f);
  ExpectVec(XAxis(object), h, h, 0);
  ExpectVec(solver.GetTip(), 5 + h, 1 + h, 0);
}

TEST_F(PDynamicSolverTest, GoalWeightAndGravityInTheParentsSpace) {
  PObject* parent = MakeObject(nullptr, "body", PVec3{0, 10, 0});
  PObject* object = MakeObject(parent, "tail", PVec3{1, 0, 0});
  settings.goalWeight = 2.0f;
  solver.Bind(object, &settings);
  ExpectVec(solver.GetRestTip(), 2, 0, 0);
  ExpectVec(solver.GetTip(), 2, 10, 0);

  // Animated tip (2, 11, 0): chase (0, 1, 0), goal pull 2 x (0, -1, 0), damped by 0.15.
  object->SetPosition(PVec3{1, 1, 0});
  solver.Integrate(1.0f);
  ExpectVec(solver.GetVelocity(), 0, -0.15f, 0);
  ExpectVec(solver.GetTip(), 2, 9.85f, 0);

  settings.goalWeight = 0.0f;
  settings.gravity = 2.0f;
  object->SetPosition(PVec3{1, 0, 0});
  PDynamicSolver falling;
  falling.Bind(object, &settings);
  falling.Integrate(0.5f);
  ExpectVec(falling.GetVelocity(), 0, -3.25f, 0);
  ExpectVec(falling.GetTip(), 2, 10 - 1.625f, 0);
}

TEST_F(PDynamicSolverTest, AngleLimitAndBackwardTips) {
  PObject* object = MakeObject(nullptr, "tail", PVec3{0, 0, 0});
  object->SetYAxisRotation(0.0f);
  solver.Bind(object, &settings);

  // Tip behind the object: x raised to 0.1, so the object turns sideways, never backward.
  object->SetPosition(PVec3{-2, 0, 1});
  solver.Integrate(1.0f);  // tip (-1, 0, 1)
  solver.Apply();
  const PVec3 x = XAxis(object);
  EXPECT_GT(x.x, 0.0f);
  EXPECT_NEAR(x.x, 0.1f / std::sqrt(1.01f), 1e-4f);
  EXPECT_NEAR(std::fabs(x.z), 1.0f / std::sqrt(1.01f), 1e-4f);

  // Angle limit 0: the tip is pulled onto the rest tip and the rest orientation returns.
  settings.angleLimit = 0.0f;
  solver.Integrate(1.0f);
  solver.Apply();
  ExpectVec(XAxis(object), 1, 0, 0);
}

TEST_F(PDynamicSolverTest, MirrorXOnlyInAMirroredGroup) {
  TestLayer group;
  PObject* object = MakeObject(&group, "tail", PVec3{0, 0, 0});
  solver.Bind(object, &settings);
  PVec3 v{1, 2, 3};
  solver.MirrorX(v);
  ExpectVec(v, 1, 2, 3);
  group.SetMirrored(1);
  solver.MirrorX(v);
  ExpectVec(v, -1, 2, 3);

  PDynamicSolver unbound;
  unbound.Integrate(1.0f);
  unbound.Apply();
  unbound.MirrorX(v);
  ExpectVec(v, -1, 2, 3);
}

}  // namespace
