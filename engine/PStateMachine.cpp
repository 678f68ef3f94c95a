/*
 * Runs a list of owned states, one of them current, and turns requests made by index, name, event,
 * activation or loading screen into SetState calls. SetState checks the allowed-next list, moves
 * the pointers and times, runs the scripts of both states, adjusts the machine's active flag and
 * reports the change. Script calls may delete the machine, so code that needs its members after
 * such a call first asks a PNodeHandle whether it still exists.
 */
#include "engine/PStateMachine.h"

#include <cstring>

#include "engine/ILoadingScreen.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PStateMachine) {
  using S = PStateMachine;
  // The machine owns its states: the handle adds through AddStateNode and destroys what it
  // removes.
  using StateArrayOps =
      PScriptOwnedArrayOps<PState, S, &S::AddStateNode, &S::DeleteStates, &S::DeleteStateAt>;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&S::GetStateIndex, &S::SetStateIndex>("StateIndex").Listed(1),
      Attr::NodeList<&S::m_states, &S::AppendStateEntry>("States"),
      Script::Action<&S::PrintStates>("PrintStates"),
      Script::Action<&S::SetActivatedStateIndex>("SetActivatedStateIndex"),
      Script::Method<&S::GetActivatedStateIndex>("GetActivatedStateIndex"),
      Script::Action<&S::SetDeactivatedStateIndex>("SetDeactivatedStateIndex"),
      Script::Method<&S::GetDeactivatedStateIndex>("GetDeactivatedStateIndex"),
      Script::Action<&S::SetStateIndex>("SetStateIndex"),
      Script::Method<&S::GetStateIndex>("GetStateIndex"),
      Script::Method<&S::GetPreviousStateIndex>("GetPreviousStateIndex"),
      Script::Method<&S::GetStateName>("GetStateName"),
      Script::Method<&S::GetPreviousStateName>("GetPreviousStateName"),
      Script::NodeArray<&S::GetStates, StateArrayOps>("GetStates"),
      Script::Method<&S::AddVerifiedState>("AddVerifiedState"),
      Script::Method<&S::AddState>("AddState"),
      Script::Method<&S::AddStateNode>("AddStateNode"),
      Script::Action<&S::SetState>("SetState"),
      Script::Method<&S::GetState>("GetState"),
      Script::Method<&S::GetStateTime>("GetStateTime"),
      Script::Method<&S::GetPreviousState>("GetPreviousState"),
      Script::Method<&S::GetPreviousStateTime>("GetPreviousStateTime"),
      Script::Method<&S::GetLastTick>("GetLastTick"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "StateMachine",
      .rows = kRows,
  };
};
PNODE_DEFINE(PStateMachine);

namespace {

// The loading screen's time in the full state after which a machine asks for the fade-out.
constexpr float kFadeOutDelay = 0.25f;

// One parameter object, made on first use and never deleted, serves each eStateChanged event.
PStringEventParameter& StateChangedParameter() {
  static PStringEventParameter* parameter = new PStringEventParameter;
  return *parameter;
}

}  // namespace

PStateMachine::PStateMachine() { SetActive(false); }

// Deletes the states directly, without the Leave calls that DeleteStates can cause through
// SetState.
PStateMachine::~PStateMachine() { m_states.DeleteAll(); }

// Takes ownership of a state, which must not be null. The m_holder check keeps a state out of a
// second list, and out of this one twice, because a list deletes what it holds. On false the
// caller still has to deal with the state.
bool PStateMachine::Holds(PState* state, const char* how) {
  if (state->m_holder != nullptr) {
    PENGINE_WARNING("state machine '%s': %s state '%s' belongs to machine '%s'; refused", GetName(),
                    how, state->GetName(), state->m_holder->GetName());
    return false;
  }
  // An unchanged count is how a failed Add shows; m_holder then stays null.
  const int before = m_states.GetCount();
  m_states.Add(state);
  if (m_states.GetCount() == before) {
    return false;
  }
  state->m_holder = this;
  return true;
}

void PStateMachine::AppendStateEntry(PState* state) {
  if (state != nullptr) {
    Holds(state, "appended");
  }
}

int PStateMachine::AddState(const char* name) {
  PState* state = new PState;
  state->SetName(name);
  int index = AddStateNode(state);
  // A refused state is in no list, so nothing else would delete it.
  if (index < 0) {
    delete state;
  }
  return index;
}

int PStateMachine::AddStateNode(PNode* node) {
  if (node == nullptr || !node->IsOfType(PState::s_typeId)) {
    PENGINE_WARNING("state machine '%s': AddStateNode with %s; refused", GetName(),
                    node != nullptr ? node->GetTypeName() : "no node");
    return -1;
  }
  PState* state = static_cast<PState*>(node);
  if (!Holds(state, "added")) {
    return -1;
  }
  // Before the machine is initialised this is left to its own InitOnce, which goes through the
  // whole list.
  if (IsInitialized()) {
    state->InitOnce(this);
  }
  // Needed when InitOnce did not run above: AddTransitions in a constructor looks states up
  // through the owner.
  state->SetOwner(this);
  return m_states.GetCount() - 1;
}

void PStateMachine::AddTransitions(int stateIndex, int count, const int* next) {
  PState* state = GetStateAt(stateIndex);
  if (state == nullptr) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    // The indices are resolved at once, so the target states must be added first; {1, -1, 2}
    // allows states 1 and 2.
    if (next[i] != -1) {
      state->AddAllowedStateIndex(next[i]);
    }
  }
}

void PStateMachine::DeleteStateAt(int index) {
  PState* state = GetStateAt(index);
  if (state == nullptr) {
    return;
  }
  // Leaving through SetState comes first, as it makes this state the previous one, which the next
  // check then clears.
  if (state == m_current) {
    SetState(nullptr);
  }
  if (state == m_previous) {
    m_previous = nullptr;
  }
  if (state == m_pending) {
    m_pending = nullptr;
  }
  m_states.RemoveAt(index);
  delete state;
}

void PStateMachine::DeleteStates() {
  while (m_states.GetCount() > 0) {
    DeleteStateAt(m_states.GetCount() - 1);
  }
}

PState* PStateMachine::GetStateAt(int index) const {
  return index >= 0 && index < m_states.GetCount() ? m_states[index] : nullptr;
}

int PStateMachine::GetStateIndexByName(const char* name) const {
  if (name == nullptr) {
    return -1;
  }
  for (int i = 0; i < m_states.GetCount(); ++i) {
    if (std::strcmp(m_states[i]->GetName(), name) == 0) {
      return i;
    }
  }
  return -1;
}

PState* PStateMachine::FindStateByName(const char* name) const {
  return GetStateAt(GetStateIndexByName(name));
}

void PStateMachine::SetState(PState* state) {
  PState* current = m_current;
  if (state == current) {
    return;
  }
  if (current != nullptr && !current->IsAllowedNext(state)) {
    return;
  }
  // These fields change before any script runs, so a script that asks for the current state or
  // switches again works from the new one.
  m_previousStateTime = m_stateTime;
  m_previous = current;
  m_current = state;
  m_stateTime = 0.0f;
  // The state scripts run here: they may switch again or delete the machine.
  PNodeHandle<PStateMachine> self(this);
  if (current != nullptr) {
    current->Leave();
  }
  if (self.Get() == nullptr) {
    return;
  }
  if (state != nullptr) {
    state->Enter();
  }
  if (self.Get() == nullptr) {
    return;
  }

  // With activated index 1 and deactivated index 0, entering state 2 leaves the active flag alone.
  // With both at -1, a null state also has index -1 and deactivates the machine, while a state
  // from the list activates it.
  const int index = IndexOfState(state);
  if (index == m_deactivatedIndex) {
    SetActive(false);
  } else if (index == m_activatedIndex) {
    SetActive(true);
  } else if (m_activatedIndex == -1 && m_deactivatedIndex == -1) {
    SetActive(state != nullptr);
  }
  if (self.Get() == nullptr) {
    return;
  }
  if (IsInitialized()) {
    OnStateChanged();
  }
}

void PStateMachine::SetStateIndex(int index) {
  PState* state = GetStateAt(index);
  if (state == nullptr && index != -1) {
    PENGINE_WARNING("state machine '%s': no state at index %d", GetName(), index);
  }
  SetState(state);
}

void PStateMachine::SetStateWithTransition(int index, const char* picture) {
  PState* state = GetStateAt(index);
  // An index outside the list gives null, which equals an empty m_pending, so in that case nothing
  // happens.
  if (state == m_pending) {
    return;
  }
  m_pending = state;
  EngineLoadingScreen().FadeIn(picture, nullptr);
}

void PStateMachine::OnStateChanged() {
  // A state with its own script object has been told through "Activate"; neither the event nor
  // "StateChanged" follows.
  if (m_current != nullptr && m_current->HasScriptObject()) {
    return;
  }
  // To its own listeners, and to a process-wide one (a route that names no source).
  const PEventListenerList* everywhere =
      GetGlobalEventListeners(eStateMachineEvent::eStateChanged, 0);
  if (HasEventIdListeners(eStateMachineEvent::eStateChanged) ||
      (everywhere != nullptr && !everywhere->IsEmpty())) {
    PStringEventParameter& parameter = StateChangedParameter();
    parameter.SetValue(GetStateName());
    PNodeHandle<PStateMachine> self(this);
    ThrowEventId(eStateMachineEvent::kGroupId, eStateMachineEvent::eStateChanged, this, &parameter);
    if (self.Get() == nullptr) {
      return;
    }
  }
  GetScript().CallMethod("StateChanged");
}

void PStateMachine::RestorePreviousState() {
  // SetState overwrites m_previousStateTime, so the value is read first. If A was left at 5 s and
  // B has run for 2 s, SetState stores 2 and zeroes the clock, then the 5 is put back for A.
  const float time = m_previousStateTime;
  PState* previous =
      m_previous != nullptr && m_states.IndexOf(m_previous) >= 0 ? m_previous : nullptr;
  PNodeHandle<PStateMachine> self(this);
  SetState(previous);
  if (self.Get() != nullptr) {
    m_stateTime = time;
  }
}

void PStateMachine::EventIn(const char* name, PDNode* sender) {
  // A matching name uses up the event even when SetState refuses the switch.
  if (PState* state = FindStateByName(name)) {
    SetState(state);
    return;
  }
  PBehaviour::EventIn(name, sender);
}

void PStateMachine::OnActivate() {
  PBehaviour::OnActivate();
  // An index of -1 leaves the current state as it is. When the state is current already, SetState
  // returns at once, which ends the circle if SetState itself activated the machine.
  if (m_activatedIndex >= 0) {
    SetState(GetStateAt(m_activatedIndex));
  }
}

void PStateMachine::OnDeactivate() {
  PBehaviour::OnDeactivate();
  if (m_deactivatedIndex >= 0) {
    SetState(GetStateAt(m_deactivatedIndex));
  }
}

void PStateMachine::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  for (int i = 0; i < m_states.GetCount(); ++i) {
    m_states[i]->InitOnce(this);
  }
}

void PStateMachine::FinalCleanup() {
  PBehaviour::FinalCleanup();
  for (int i = 0; i < m_states.GetCount(); ++i) {
    m_states[i]->FinalCleanup();
  }
  // The states stay in the list; with no current state FrameMove stops early and a later SetState
  // has nothing to leave.
  m_current = nullptr;
  m_previous = nullptr;
}

void PStateMachine::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  // Without a current state the rest is skipped, the pending switch and the fade-out included.
  if (m_current == nullptr) {
    return;
  }
  // Counted before Update, so the script sees a time that includes this frame.
  m_stateTime += dt;
  m_lastTick = dt;
  PNodeHandle<PStateMachine> self(this);
  m_current->Update(dt);
  if (self.Get() == nullptr) {
    return;
  }
  ILoadingScreen& screen = EngineLoadingScreen();
  if (screen.GetState() != ILoadingScreen::LOAD_FULL) {
    return;
  }
  if (m_pending != nullptr && m_pending != m_current) {
    PState* pending = m_pending;
    // Cleared before the switch, so a new request made by a state's script is kept.
    m_pending = nullptr;
    SetState(pending);
    if (self.Get() == nullptr) {
      return;
    }
  }
  // Asked whether or not this machine had a pending switch.
  if (screen.GetTimeInState() >= kFadeOutDelay) {
    screen.FadeOut("blank");
  }
}

const char* PStateMachine::DumpInto(PString& text) {
  PBehaviour::DumpInto(text);
  text.AppendFormat("State: %s\n", GetStateName());
  text.AppendFormat("PreviousState: %s\n", GetPreviousStateName());
  // The pointer is into the caller's text and lasts only until that text changes.
  return text.c_str();
}
