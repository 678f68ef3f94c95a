#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNode.h"

class PScriptClass;
class PStateMachine;

// One state of a state machine: its own script (made at initialisation when a script class
// is named) or, without one, the machine's script is told of the frames spent in it; an
// optional list of the states allowed to follow it. A state belongs to the one machine whose
// list holds it. Main thread only.
class PState : public PNode {
  PNODE_CLASS(PState, PNode)

 public:
  PState() = default;
  ~PState() override;

  // The script's "Cleanup" and the script object deleted (the node state is kept).
  void FinalCleanup() override;

  // owner := machine; with a script class name, a new script instance whose node is the
  // machine.
  virtual void InitOnce(PStateMachine* machine);
  // The script's "Activate" / "Deactivate".
  virtual void Enter();
  virtual void Leave();

  // Appends to the allowed next states (created on first use; no duplicate check).
  void AddAllowedState(PState* state);
  // AddAllowedState with the owner's state at that index (null outside the owner's list).
  void AddAllowedStateIndex(int index);
  // Null: any state may follow.
  const PBaseArray<PState>* GetAllowedStates() const { return m_allowed; }
  bool IsAllowedNext(const PState* state) const;

  // Only while frame move is enabled: the own script's "FrameMove", else the machine's
  // "StateFrameMove", with dt.
  void Update(float dt);

  void SetFrameMoveEnabled(bool on) { m_frameMoveEnabled = on ? 1 : 0; }
  bool GetFrameMoveEnabled() const { return m_frameMoveEnabled != 0; }
  void SetScriptClassName(const char* name) { m_scriptClassName = name; }
  const char* GetScriptClassName() const { return m_scriptClassName.c_str(); }
  bool HasScriptObject() const { return m_script != nullptr; }
  PScriptClass* GetScriptObject() const { return m_script; }
  // Whether the state is its machine's current state.
  bool IsActive() const;
  PStateMachine* GetStateMachine() const { return m_owner; }
  void SetOwner(PStateMachine* machine) { m_owner = machine; }

 private:
  friend class PStateMachine;

  PStateMachine* m_owner = nullptr;
  PBaseArray<PState>* m_allowed = nullptr;
  PScriptClass* m_script = nullptr;
  PString m_scriptClassName;
  int m_frameMoveEnabled = 1;
  PStateMachine* m_holder = nullptr;  // the machine whose list holds (and deletes) the state
};
