#pragma once
#include "engine/PNodeHandle.h"
#include "engine/PState.h"

class PBehaviour;

// A state that switches one behaviour on while it is current and off when it is left; the
// behaviour is handed to the machine as its owner. Without a behaviour it acts as a plain
// state.
class PBehaviourTriggerState : public PState {
  PNODE_CLASS(PBehaviourTriggerState, PState)

 public:
  void InitOnce(PStateMachine* machine) override;
  void Enter() override;
  void Leave() override;

  // Stores the behaviour; when the state has an owner, the behaviour's owner becomes it.
  void SetBehaviour(PBehaviour* behaviour);
  // The checked form that scripts reach: a node that is not a behaviour is refused (logged).
  void SetBehaviourNode(PNode* node);
  PBehaviour* GetBehaviour() const { return m_behaviour.Get(); }

 private:
  PNodeHandle<PBehaviour> m_behaviour;
};
