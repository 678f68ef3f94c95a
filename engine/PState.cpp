/*
 * Gives a machine's states their script hooks, their per-frame call and the limits on what may
 * follow them. InitOnce ties the state to its machine and makes the optional script object; Enter,
 * Update and Leave then call into that object until FinalCleanup deletes it. Without the object,
 * Enter and Leave do nothing.
 */
#include "engine/PState.h"

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PScriptClass.h"
#include "engine/PStateMachine.h"

PNODE_DESCRIPTION(PState) {
  static constexpr PClassRow kRows[] = {
      Attr::String<&PState::m_scriptClassName, &PState::m_scriptClassName>("ScriptClassName"),
      Attr::Bool<&PState::m_frameMoveEnabled, &PState::m_frameMoveEnabled>("FrameMoveEnabled"),
      Script::Action<&PState::SetFrameMoveEnabled>("SetFrameMoveEnabled"),
      Script::Method<&PState::GetFrameMoveEnabled>("GetFrameMoveEnabled"),
      Script::Action<&PState::SetScriptClassName>("SetScriptClassName"),
      Script::Method<&PState::GetScriptClassName>("GetScriptClassName"),
      Script::Method<&PState::IsActive>("IsActive"),
      Script::Method<&PState::GetStateMachine, PNode>("GetStateMachine"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "State",
      .rows = kRows,
  };
};
PNODE_DEFINE(PState);

PState::~PState() {
  delete m_allowed;
  delete m_script;
}

void PState::FinalCleanup() {
  if (m_script != nullptr) {
    m_script->Cleanup();
    delete m_script;
    // Nulling the pointer keeps the destructor from deleting the object again and turns later
    // Enter and Leave calls into no-ops.
    m_script = nullptr;
  }
}

void PState::InitOnce(PStateMachine* machine) {
  // Set before the early return, since a state without a script still reaches the machine's script
  // through its owner in Update.
  m_owner = machine;
  if (m_scriptClassName.IsEmpty()) {
    return;
  }
  // A repeated initialisation replaces the earlier instance.
  delete m_script;
  m_script = new PScriptClass;
  m_script->CreateInstance(m_scriptClassName.c_str(), machine);
}

void PState::Enter() {
  if (m_script != nullptr) {
    m_script->CallMethod("Activate");
  }
}

void PState::Leave() {
  if (m_script != nullptr) {
    m_script->CallMethod("Deactivate");
  }
}

void PState::AddAllowedState(PState* state) {
  if (m_allowed == nullptr) {
    m_allowed = new PBaseArray<PState>;
  }
  m_allowed->Add(state);
}

void PState::AddAllowedStateIndex(int index) {
  PState* state = m_owner != nullptr ? m_owner->GetStateAt(index) : nullptr;
  if (state == nullptr) {
    PENGINE_WARNING("state '%s': no state at index %d to allow next", GetName(), index);
  }
  AddAllowedState(state);
}

// With only state B in the list, SetState refuses a switch to C without a message.
bool PState::IsAllowedNext(const PState* state) const {
  return m_allowed == nullptr || m_allowed->IndexOf(state) >= 0;
}

void PState::Update(float dt) {
  if (m_frameMoveEnabled == 0) {
    return;
  }
  if (m_script != nullptr) {
    m_script->CallFloatMethod("FrameMove", dt);
  } else if (m_owner != nullptr) {
    m_owner->GetScript().CallFloatMethod("StateFrameMove", dt);
  }
}

// SetState changes the current state before it calls Leave, so this is already false while the
// state's own "Deactivate" runs.
bool PState::IsActive() const { return m_owner != nullptr && m_owner->GetState() == this; }
