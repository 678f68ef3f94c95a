#pragma once
#include <vector>

#include "engine/PBehaviour.h"
#include "scene/curves/PDynamicSolver.h"

// Gives its target objects secondary motion (hair, tails, antennae): one spring solver per
// target, made at InitOnce; each frame every solver steps, then every solver turns its
// object toward its simulated tip.
class PDynamic : public PBehaviour, public IDynamicSettings {
  PNODE_CLASS(PDynamic, PBehaviour)

 public:
  PDynamic();

  // A new node of the same name when no target is given; the behaviour's clone, then the
  // four floats.
  PNode* Clone(PNode* target) override;
  // The behaviour's clean-up, then the solvers go.
  void FinalCleanup() override;
  // The behaviour's pass (which resolves the targets), then one solver per target object.
  void InitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  // The group hands a dynamics behaviour all its targets.
  bool IsMultiTarget() override { return true; }

  float GetWeight() const { return m_weight; }
  void SetWeight(float w) { m_weight = w; }
  float GetGoalWeight() const override { return m_goalWeight; }
  void SetGoalWeight(float w) { m_goalWeight = w; }
  float GetAngleLimit() const override { return m_angleLimit; }
  void SetAngleLimit(float a) { m_angleLimit = a; }
  float GetGravity() const override { return m_gravity; }
  void SetGravity(float g) { m_gravity = g; }
  int GetSolverCount() const { return int(m_solvers.size()); }
  const PDynamicSolver& GetSolver(int i) const { return m_solvers[std::size_t(i)]; }

 private:
  // Every value starts at 0 until level data or a script sets it.
  float m_goalWeight = 0.0f;
  float m_weight = 0.0f;
  float m_angleLimit = 0.0f;
  float m_gravity = 0.0f;
  std::vector<PDynamicSolver> m_solvers;
};
