#pragma once
#include <initializer_list>

#include "core/PArray.h"
#include "engine/PBehaviour.h"
#include "engine/PState.h"

// A behaviour with named states (owned), a current, previous and pending state and the time
// spent in them. Switches obey the per-state allowed-next lists; activation and deactivation
// of the machine can select states and states can activate the machine; every change while
// initialised is reported (eStateChanged to a listener of it or a process-wide one, then the
// script's "StateChanged"); a switch can wait until the loading screen covers the view. Subclasses
// add their states in their constructors, named "PClass::STATE". Main thread only.
class PStateMachine : public PBehaviour {
  PNODE_CLASS(PStateMachine, PBehaviour)

 public:
  // Constructed inactive, without states.
  PStateMachine();
  // Deletes every state it holds.
  ~PStateMachine() override;

  // PBehaviour's, then each state's, then no current or previous state (the pending one
  // stays).
  void FinalCleanup() override;
  // PBehaviour's dump, then "State: %s\n" and "PreviousState: %s\n" ("NULL" for none).
  const char* DumpInto(PString& text) override;
  // PBehaviour's, then the InitOnce of each state with this machine.
  void InitOnce(PDNode* group) override;
  // Time in state, the state's update, then the pending switch and the fade-out once the
  // loading screen is full.
  void FrameMove(float dt) override;
  // A state of that name becomes current; other names go to PBehaviour's.
  void EventIn(const char* name, PDNode* sender) override;
  // PBehaviour's, then the deactivated / activated state index is applied.
  void OnDeactivate() override;
  void OnActivate() override;

  virtual void OnStateChanged();
  // The previous state again (null when it is not one of this machine's), resuming with the
  // time it had when it was left.
  virtual void RestorePreviousState();
  // Empty; debug views of some machines draw in it.
  virtual void DrawDebug() {}

  // A new PState of that name, added with AddStateNode; its index.
  int AddState(const char* name);
  // The same; the expected index plays no part.
  int AddVerifiedState(const char* name, int expectedIndex) { return AddState(name); }
  // Appends the state, initialises it when the machine is, makes the machine its owner and
  // returns its index. A node that is not a state, or a state another list holds, is refused
  // with a logged warning (-1).
  int AddStateNode(PNode* node);
  // For the state at stateIndex, each index other than -1 joins its allowed next states.
  void AddTransitions(int stateIndex, int count, const int* next);
  void AddTransitions(int stateIndex, std::initializer_list<int> next) {
    AddTransitions(stateIndex, int(next.size()), next.begin());
  }

  void SetState(PState* state);
  // SetState with the state at the index, or null outside the list (logged unless -1).
  void SetStateIndex(int index);
  // The state at index becomes pending and the loading screen fades in with the picture;
  // the switch follows once the screen is full. Nothing when it is pending already.
  void SetStateWithTransition(int index, const char* picture);
  bool HasPendingState() const { return m_pending != nullptr; }
  PState* GetPendingState() const { return m_pending; }

  PState* GetState() const { return m_current; }
  PState* GetPreviousState() const { return m_previous; }
  int GetStateIndex() const { return IndexOfState(m_current); }
  int GetPreviousStateIndex() const { return IndexOfState(m_previous); }
  const char* GetStateName() const { return m_current != nullptr ? m_current->GetName() : "NULL"; }
  const char* GetPreviousStateName() const {
    return m_previous != nullptr ? m_previous->GetName() : "NULL";
  }
  float GetStateTime() const { return m_stateTime; }
  float GetPreviousStateTime() const { return m_previousStateTime; }
  float GetLastTick() const { return m_lastTick; }
  PArray<PState>& GetStates() { return m_states; }
  int GetNumStates() const { return m_states.GetCount(); }
  // Null outside the list.
  PState* GetStateAt(int index) const;
  // Takes the state out of the list (no longer current, previous or pending) and deletes it;
  // nothing outside the list.
  void DeleteStateAt(int index);
  void DeleteStates();
  // The first state with exactly that name: its index (-1) or the state (null).
  int GetStateIndexByName(const char* name) const;
  PState* FindStateByName(const char* name) const;
  int IndexOfState(const PState* state) const {
    return state != nullptr ? m_states.IndexOf(state) : -1;
  }

  void SetActivatedStateIndex(int index) { m_activatedIndex = index; }
  int GetActivatedStateIndex() const { return m_activatedIndex; }
  void SetDeactivatedStateIndex(int index) { m_deactivatedIndex = index; }
  int GetDeactivatedStateIndex() const { return m_deactivatedIndex; }
  void PrintStates() {}

  // The "States" attribute: appends the state without owner or initialisation.
  void AppendStateEntry(PState* state);

 private:
  bool Holds(PState* state, const char* how);

  PArray<PState> m_states;
  PState* m_current = nullptr;
  PState* m_previous = nullptr;
  PState* m_pending = nullptr;
  float m_lastTick = 0.0f;
  int m_activatedIndex = -1;
  int m_deactivatedIndex = -1;
  float m_previousStateTime = 0.0f;
  float m_stateTime = 0.0f;
};
