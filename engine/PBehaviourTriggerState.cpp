/*
 * Ties a behaviour's active flag to a state of a machine. The behaviour is held through a handle
 * that InitOnce, Enter and Leave read afresh, skipping their extra step when it is null. Ownership
 * is set in both InitOnce and SetBehaviour, so machine and behaviour may arrive in either order.
 */
#include "engine/PBehaviourTriggerState.h"

#include "engine/PBehaviour.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PStateMachine.h"

PNODE_DESCRIPTION(PBehaviourTriggerState) {
  static constexpr PClassRow kRows[] = {
      Attr::Node<&PBehaviourTriggerState::GetBehaviour>("Behaviour"),
      Script::Action<&PBehaviourTriggerState::SetBehaviour>("SetBehaviour"),
      Script::Method<&PBehaviourTriggerState::GetBehaviour>("GetBehaviour"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "BehaviourTriggerState",
      .rows = kRows,
  };
};
PNODE_DEFINE(PBehaviourTriggerState);

void PBehaviourTriggerState::InitOnce(PStateMachine* machine) {
  PState::InitOnce(machine);
  if (PBehaviour* behaviour = m_behaviour.Get()) {
    behaviour->SetOwner(machine);
  }
}

void PBehaviourTriggerState::Enter() {
  PState::Enter();
  if (PBehaviour* behaviour = m_behaviour.Get()) {
    behaviour->SetActive(true);
  }
}

void PBehaviourTriggerState::Leave() {
  PState::Leave();
  if (PBehaviour* behaviour = m_behaviour.Get()) {
    behaviour->SetActive(false);
  }
}

void PBehaviourTriggerState::SetBehaviour(PBehaviour* behaviour) {
  m_behaviour = behaviour;
  // Without a machine yet, only the handle is stored; InitOnce then sets the owner.
  if (behaviour != nullptr && GetStateMachine() != nullptr) {
    behaviour->SetOwner(GetStateMachine());
  }
}

void PBehaviourTriggerState::SetBehaviourNode(PNode* node) {
  // The type is tested before the static_cast below relies on it. Null passes and clears the
  // stored behaviour.
  if (node != nullptr && !node->IsOfType(PBehaviour::s_typeId)) {
    PENGINE_WARNING("state '%s': %s '%s' is not a behaviour; ignored", GetName(),
                    node->GetTypeName(), node->GetName());
    return;
  }
  SetBehaviour(static_cast<PBehaviour*>(node));
}
