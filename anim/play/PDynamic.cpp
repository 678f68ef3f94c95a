/*
 * Gives each target object its own spring solver and runs them in two passes a frame: first all
 * solvers step, then all turn their objects. The solvers are bound to the behaviour itself, which
 * is their source of settings.
 */
#include "anim/play/PDynamic.h"

#include "engine/PNodeDescription.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PDynamic) {
  using D = PDynamic;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&D::m_weight, &D::m_weight>("Weight").Listed(0),
      Attr::Float<&D::m_goalWeight, &D::m_goalWeight>("GoalWeight").Listed(1),
      Attr::Float<&D::m_gravity, &D::m_gravity>("Gravity").Listed(2),
      Attr::Float<&D::m_angleLimit, &D::m_angleLimit>("AngleLimit").Listed(3),
      Script::Method<&D::GetWeight>("GetWeight"),
      Script::Action<&D::SetWeight>("SetWeight"),
      Script::Action<&D::SetGoalWeight>("SetGoalWeight"),
      Script::Method<&D::GetGoalWeight>("GetGoalWeight"),
      Script::Action<&D::SetGravity>("SetGravity"),
      Script::Method<&D::GetGravity>("GetGravity"),
      Script::Action<&D::SetAngleLimit>("SetAngleLimit"),
      Script::Method<&D::GetAngleLimit>("GetAngleLimit"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Dynamic", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PDynamic);

PDynamic::PDynamic() { SetFrameMoveMode(kFrameMoveThird); }

// The attribute rows decide what a clone carries: the four floats, but no solvers, which the clone
// makes in its own InitOnce.
PNode* PDynamic::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

void PDynamic::FinalCleanup() {
  PBehaviour::FinalCleanup();
  m_solvers.clear();
  m_solvers.shrink_to_fit();
}

void PDynamic::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  PBaseArray<PNode>& targets = GetTargets();
  m_solvers.clear();
  m_solvers.reserve(std::size_t(targets.GetCount()));
  for (int i = 0; i < targets.GetCount(); ++i) {
    // Null targets and non-objects get no solver, so solver and target indices can differ: targets
    // {A, null, B} give A solver 0 and B solver 1.
    PNode* node = targets[i];
    if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
      m_solvers.emplace_back();
      m_solvers.back().Bind(static_cast<PObject*>(node), this);
    }
  }
}

void PDynamic::FrameMove(float dt) {
  for (PDynamicSolver& solver : m_solvers) {
    solver.Integrate(dt);
  }
  // A separate loop, so no solver integrates after another has already turned its object this
  // frame.
  for (PDynamicSolver& solver : m_solvers) {
    solver.Apply();
  }
}
