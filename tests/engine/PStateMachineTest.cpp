/*
 * Drives a state machine through its switches and checks which ones are refused, what each one
 * calls in the scripts and which listeners hear of it. The fixture builds four states in a group
 * but leaves initialisation to the test, because script class names are set before it and switches
 * made earlier are not reported. The later tests cover times carried over a switch, the pending
 * state that waits for the loading screen, ownership of states and access by attribute name.
 * Recorded calls are cleared right before the step under test, so the compared lists hold just
 * what that step caused.
 */
#include "engine/PStateMachine.h"

#include "BehaviourTestSupport.h"
#include "LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/PBehaviourTriggerState.h"
#include "engine/PEventTypes.h"
#include "fakes/LoadingScreenFake.h"

namespace {

using Calls = std::vector<std::string>;

// A machine with the states "PTest::A" .. "PTest::D" (indexes 0-3), initialised in a group.
class PStateMachineTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    machine = Make<PStateMachine>("machine");
    for (const char* name : {"PTest::A", "PTest::B", "PTest::C", "PTest::D"}) {
      machine->AddState(name);
    }
    group.AddChild(machine);
  }
  // Kept out of SetUp so that a test can first give script class names to the machine or its
  // states.
  void Init() { machine->InitOnce(&group); }
  FakeGroup group;
  PStateMachine* machine = nullptr;
};

TEST_F(PStateMachineTest, StartsInactiveWithoutStateAndNamesStates) {
  EXPECT_FALSE(machine->GetActive());
  EXPECT_EQ(machine->GetState(), nullptr);
  EXPECT_EQ(machine->GetStateIndex(), -1);
  EXPECT_STREQ(machine->GetStateName(), "NULL");
  EXPECT_EQ(machine->GetStateIndexByName("PTest::C"), 2);
  // The lookup respects case, so a name that differs only in case gives -1.
  EXPECT_EQ(machine->GetStateIndexByName("ptest::c"), -1);
  EXPECT_EQ(machine->FindStateByName("PTest::D"), machine->GetStateAt(3));
  EXPECT_EQ(machine->GetStateAt(4), nullptr);
  EXPECT_EQ(machine->GetStateAt(0)->GetStateMachine(), machine);
  // The result is the index the state really got: the fifth state lands at 4, whatever index is
  // passed in.
  EXPECT_EQ(machine->AddVerifiedState("PTest::E", 99), 4);
}

TEST_F(PStateMachineTest, AllowedTransitions) {
  // A may go to C only, B to D only, C to null only; D has no list (anything may follow).
  auto build = [] {
    // Each case gets a fresh machine, since a switch made for one case would change the starting
    // point of the next. It is never initialised, so the transition rules hold without InitOnce.
    PStateMachine* m = new PStateMachine;
    for (const char* name : {"A", "B", "C", "D"}) {
      m->AddState(name);
    }
    // The -1 in this list does not allow null: the case 0 -> -1 below expects a refusal. Null is
    // allowed by adding it as a state pointer, as is done for C.
    m->AddTransitions(0, {2, -1});
    static const int toD[] = {3};
    m->AddTransitions(1, 1, toD);
    m->GetStateAt(2)->AddAllowedState(nullptr);
    m->AddTransitions(-1, {1});  // no state: nothing
    m->AddTransitions(9, {1});
    return m;
  };
  struct Case {
    int from, to;
    bool allowed;
  } cases[] = {
      {0, 3, false}, {0, 1, false}, {0, -1, false}, {0, 2, true}, {1, 0, false}, {1, -1, false},
      {1, 3, true},  {2, 0, false}, {2, -1, true},  {3, 0, true}, {3, -1, true},
  };
  for (const Case& c : cases) {
    PStateMachine* m = build();
    m->SetStateIndex(c.from);  // from no state anything may follow
    ASSERT_EQ(m->GetStateIndex(), c.from);
    m->SetStateIndex(c.to);
    // A refused switch leaves the current state in place. So 0 -> 3 ends at 0, because A's list
    // names only C, while 1 -> 3 ends at 3.
    EXPECT_EQ(m->GetStateIndex(), c.allowed ? c.to : c.from) << c.from << " -> " << c.to;
    delete m;
  }
}

TEST_F(PStateMachineTest, SwitchingCallsLeaveAndEnterAndKeepsTimes) {
  machine->GetStateAt(0)->SetScriptClassName("StateA");
  machine->GetStateAt(1)->SetScriptClassName("StateB");
  Init();
  host.calls.clear();
  machine->SetStateIndex(0);
  machine->FrameMove(0.5f);
  machine->SetStateIndex(0);  // the same state: nothing, the time runs on
  machine->FrameMove(0.25f);
  EXPECT_FLOAT_EQ(machine->GetStateTime(), 0.75f);
  machine->SetStateIndex(1);
  // The repeated switch to state 0 leaves no entry. The old state's Deactivate comes before the
  // new state's Activate.
  EXPECT_EQ(host.calls,
            (Calls{"StateA.Activate()", "StateA.FrameMove(0.5)", "StateA.FrameMove(0.25)",
                   "StateA.Deactivate()", "StateB.Activate()"}));
  // A switch moves the running time into the previous time and starts again at zero: 0.5 + 0.25 =
  // 0.75 goes to A, and B begins at 0. The last tick is not reset and still holds 0.25.
  EXPECT_FLOAT_EQ(machine->GetPreviousStateTime(), 0.75f);
  EXPECT_FLOAT_EQ(machine->GetStateTime(), 0.0f);
  EXPECT_FLOAT_EQ(machine->GetLastTick(), 0.25f);
  EXPECT_EQ(machine->GetPreviousState(), machine->GetStateAt(0));
  EXPECT_STREQ(machine->GetPreviousStateName(), "PTest::A");
  EXPECT_TRUE(machine->GetStateAt(1)->IsActive());
  EXPECT_FALSE(machine->GetStateAt(0)->IsActive());
}

// Here the switch drives the active flag. Reaching the activated index turns it on, reaching the
// deactivated index turns it off, and another target leaves it alone: with 1/0, a switch to 2
// keeps the flag as it was. With both indexes unset, a state activates and null deactivates. If
// only the deactivated index is set, as in -1/2, a switch to 0 does not activate.
TEST_F(PStateMachineTest, ActivationIndexes) {
  struct Case {
    int activated, deactivated;
    bool activeBefore;
    int to;
    bool activeAfter;
  } cases[] = {
      {1, 0, true, 0, false},   {1, 0, false, 1, true},    {1, 0, true, 2, true},
      {1, 0, false, 2, false},  {-1, -1, true, -1, false}, {-1, -1, false, 3, true},
      {1, -1, true, -1, false},  // a switch to null matches the unset deactivated index
      {-1, 2, false, 0, false},
  };
  Init();
  for (const Case& c : cases) {
    // Both indexes are unset first, so that those of the case before cannot influence the setup.
    machine->SetActivatedStateIndex(-1);
    machine->SetDeactivatedStateIndex(-1);
    // The start must differ from the target, because a switch to the current state does nothing.
    // Target 3 therefore starts from null and the other targets start from state 3.
    machine->SetState(c.to == 3 ? nullptr : machine->GetStateAt(3));
    machine->SetActive(c.activeBefore);
    // The case's indexes come after SetActive, which would otherwise select the state they name
    // and spoil the chosen start.
    machine->SetActivatedStateIndex(c.activated);
    machine->SetDeactivatedStateIndex(c.deactivated);
    machine->SetStateIndex(c.to);
    EXPECT_EQ(machine->GetActive(), c.activeAfter)
        << c.activated << "/" << c.deactivated << " to " << c.to;
  }
}

// The opposite direction to the table above: SetActive causes the switch, to state 2 when
// activating and to state 3 when deactivating. An index past the end clears the current state
// instead of leaving state 3 in place.
TEST_F(PStateMachineTest, ActivatingAndDeactivatingSelectTheirStates) {
  Init();
  machine->SetActivatedStateIndex(2);
  machine->SetDeactivatedStateIndex(3);
  machine->SetActive(true);
  EXPECT_EQ(machine->GetStateIndex(), 2);
  EXPECT_TRUE(machine->GetActive());
  machine->SetActive(false);
  EXPECT_EQ(machine->GetStateIndex(), 3);
  machine->SetActivatedStateIndex(7);  // beyond the list: no state
  machine->SetActive(true);
  EXPECT_EQ(machine->GetState(), nullptr);
}

// A listener for the event group is not enough to have the event thrown; the machine's script hook
// is still called.
TEST_F(PStateMachineTest, StateChangedIsThrownOnlyWithAnIdListener) {
  machine->SetScriptClassName("Machine");
  machine->GetStateAt(3)->SetScriptClassName("OwnScript");
  Init();
  RecordingNode groupListener("group"), idListener("id");
  machine->RegisterEventGroupListener(eStateMachineEvent::kGroupId, &groupListener);
  host.calls.clear();
  machine->SetStateIndex(0);
  EXPECT_EQ(groupListener.events, Calls{});
  EXPECT_EQ(host.calls, Calls{"Machine.StateChanged()"});

  // Once a listener for the event id exists, the event is thrown and the group listener hears it
  // too. A switch to null carries the name 'NULL'.
  machine->RegisterEventIdListener(eStateMachineEvent::eStateChanged, &idListener);
  idListener.events.clear();
  machine->SetStateIndex(1);
  machine->SetState(nullptr);
  EXPECT_EQ(idListener.events, (Calls{"60001 'PTest::B'", "60001 'NULL'"}));
  EXPECT_EQ(groupListener.events, (Calls{"60001 'PTest::B'", "60001 'NULL'"}));

  host.calls.clear();
  machine->SetStateIndex(3);  // a state with its own script: neither is told
  EXPECT_EQ(idListener.events.size(), 2u);
  EXPECT_EQ(host.calls, Calls{"OwnScript.Activate()"});

  // A process-wide listener alone (a route naming no source) hears it too.
  machine->DeregisterEventIdListener(eStateMachineEvent::eStateChanged, &idListener);
  RecordingNode everywhere("everywhere");
  RegisterGlobalEventListener(eStateMachineEvent::eStateChanged, &everywhere);
  everywhere.events.clear();
  machine->SetStateIndex(1);
  // Removed before the next switch, which must therefore add no second entry; the group listener
  // that remains does not cause a throw.
  DeregisterGlobalEventListener(eStateMachineEvent::eStateChanged, &everywhere);
  machine->SetStateIndex(0);
  EXPECT_EQ(everywhere.events, Calls{"60001 'PTest::B'"});
  // These listeners outlive the test's own objects, so they are cleared before other tests run.
  ResetGlobalEventListeners();
}

// Init is never called here. The switch takes effect and the machine becomes active, but the
// registered id listener hears nothing.
TEST_F(PStateMachineTest, NoChangeIsReportedBeforeInitialisation) {
  RecordingNode idListener("id");
  machine->RegisterEventIdListener(eStateMachineEvent::eStateChanged, &idListener);
  idListener.events.clear();
  machine->SetStateIndex(2);  // as level data does through "StateIndex"
  EXPECT_EQ(machine->GetStateIndex(), 2);
  EXPECT_EQ(idListener.events, Calls{});
  EXPECT_TRUE(machine->GetActive());  // both indexes unset: a state activates (no hook)
}

TEST_F(PStateMachineTest, RestorePreviousStateResumesItsTime) {
  Init();
  machine->SetStateIndex(0);
  machine->FrameMove(1.5f);
  machine->SetStateIndex(1);
  machine->FrameMove(0.5f);
  // Current and previous trade places together with their times: A resumes at 1.5, and B becomes
  // the previous state with its 0.5.
  machine->RestorePreviousState();
  EXPECT_EQ(machine->GetStateIndex(), 0);
  EXPECT_FLOAT_EQ(machine->GetStateTime(), 1.5f);
  EXPECT_EQ(machine->GetPreviousStateIndex(), 1);
  EXPECT_FLOAT_EQ(machine->GetPreviousStateTime(), 0.5f);

  // A list holding only C makes A refuse the way back to B. A's time has reached 1.5 + 1.0 = 2.5
  // by then, yet the refused restore still replaces it with B's 0.5.
  machine->GetStateAt(0)->AddAllowedState(machine->GetStateAt(2));  // refuses B now
  machine->FrameMove(1.0f);
  machine->RestorePreviousState();
  EXPECT_EQ(machine->GetStateIndex(), 0);
  EXPECT_FLOAT_EQ(machine->GetStateTime(), 0.5f) << "the time is restored also when refused";
}

TEST_F(PStateMachineTest, PendingStateWaitsForTheFullLoadingScreen) {
  FakeLoadingScreen screen;
  Init();
  machine->SetStateIndex(0);
  machine->SetStateWithTransition(2, "loadingPicture");
  machine->SetStateWithTransition(2, "again");  // pending already: nothing
  EXPECT_EQ(screen.calls, Calls{"in loadingPicture"});
  EXPECT_TRUE(machine->HasPendingState());

  machine->FrameMove(0.1f);  // fading in
  EXPECT_EQ(machine->GetStateIndex(), 0);
  // The switch is made inside FrameMove, and only when the screen is full; the earlier frame left
  // state 0 in place.
  screen.state = ILoadingScreen::LOAD_FULL;
  screen.timeInState = 0.0f;
  machine->FrameMove(0.1f);
  EXPECT_EQ(machine->GetStateIndex(), 2);
  EXPECT_FALSE(machine->HasPendingState());
  // After the switch the full screen stays up for a moment: at 0.2 in that state nothing is
  // called, at 0.25 the fade out begins.
  screen.timeInState = 0.2f;
  machine->FrameMove(0.1f);
  EXPECT_EQ(screen.calls, Calls{"in loadingPicture"});
  screen.timeInState = 0.25f;
  machine->FrameMove(0.1f);
  EXPECT_EQ(screen.calls, (Calls{"in loadingPicture", "out blank"}));
}

TEST_F(PStateMachineTest, APendingStateNeedsACurrentOne) {
  FakeLoadingScreen screen;
  Init();
  machine->SetStateWithTransition(1, "pic");
  screen.state = ILoadingScreen::LOAD_FULL;
  machine->FrameMove(0.1f);  // no current state: nothing happens
  EXPECT_EQ(machine->GetState(), nullptr);
  EXPECT_TRUE(machine->HasPendingState());
  // The pending target is now also the current state. No switch is left to make, but the screen,
  // full for 1.0, is still faded out.
  machine->SetStateIndex(1);
  screen.timeInState = 1.0f;
  machine->FrameMove(0.1f);  // pending equals current: it stays set
  EXPECT_TRUE(machine->HasPendingState());
  EXPECT_EQ(screen.calls.back(), "out blank");
}

TEST_F(PStateMachineTest, EventsNamingAStateSwitchToIt) {
  Init();
  RecordingNode listener;
  machine->RegisterEventListener(&listener);
  // An event whose name is a state's name is used up by the switch and not passed on; other names
  // reach the listener.
  machine->EventIn("PTest::C", &listener);
  machine->EventIn("somethingElse", &listener);
  EXPECT_EQ(machine->GetStateIndex(), 2);
  EXPECT_EQ(listener.events, Calls{"somethingElse from recorder"});
}

TEST_F(PStateMachineTest, StateUpdatesGoToTheStateOrTheMachineScript) {
  machine->SetScriptClassName("Machine");
  machine->GetStateAt(1)->SetScriptClassName("Own");
  Init();
  machine->SetStateIndex(0);
  host.calls.clear();
  machine->FrameMove(0.5f);
  // Turning off updates for state 0 silences the machine's StateFrameMove as well, so the second
  // 0.5 leaves no entry.
  machine->GetStateAt(0)->SetFrameMoveEnabled(false);
  machine->FrameMove(0.5f);
  machine->SetStateIndex(1);
  machine->FrameMove(0.25f);
  // A state without a script is updated through the machine's StateFrameMove; a state with its own
  // script gets FrameMove itself.
  EXPECT_EQ(host.calls,
            (Calls{"Machine.StateFrameMove(0.5)", "Own.Activate()", "Own.FrameMove(0.25)"}));
  EXPECT_FLOAT_EQ(machine->GetStateTime(), 0.25f);

  host.calls.clear();
  machine->FinalCleanup();  // the states' scripts are cleaned up and deleted
  EXPECT_FALSE(machine->GetStateAt(1)->HasScriptObject());
  EXPECT_EQ(machine->GetState(), nullptr);
  EXPECT_EQ(host.LiveObjects(), 1);  // the machine's own, until the machine goes
}

TEST_F(PStateMachineTest, StatesAddedLaterAreInitialisedAndOwnedOnce) {
  Init();
  PState* late = Make<PState>("PTest::Late");
  late->SetScriptClassName("Late");
  // On an initialised machine, adding a state sets its machine and creates its script object at
  // once.
  EXPECT_EQ(machine->AddStateNode(late), 4);
  EXPECT_TRUE(late->HasScriptObject());
  EXPECT_EQ(late->GetStateMachine(), machine);

  LogCapture log;
  PStateMachine other;
  other.SetName("other");
  EXPECT_EQ(other.AddStateNode(late), -1) << "a state belongs to one machine";
  EXPECT_TRUE(log.Contains("state 'PTest::Late' belongs to machine 'machine'"));
  // A second add to the same machine is refused too, as is a node that is no state, so the count
  // stays at 5.
  EXPECT_EQ(machine->AddStateNode(late), -1);
  RecordingNode notAState;
  EXPECT_EQ(machine->AddStateNode(&notAState), -1);
  EXPECT_EQ(machine->GetNumStates(), 5);

  machine->SetStateIndex(9);
  EXPECT_TRUE(log.Contains("no state at index 9"));
  machine->GetStateAt(0)->AddAllowedStateIndex(9);  // outside: null joins the list
  machine->SetStateIndex(0);
  machine->SetState(nullptr);
  EXPECT_EQ(machine->GetState(), nullptr);
}

TEST_F(PStateMachineTest, TriggerStateSwitchesItsBehaviour) {
  PBehaviourTriggerState* trigger = Make<PBehaviourTriggerState>("PTest::Trigger");
  PBehaviour* light = Make<PBehaviour>("light");
  group.AddChild(light);
  light->InitOnce(&group);
  trigger->SetBehaviour(light);
  // The trigger has no machine yet, so the behaviour gets no owner. After the trigger is added and
  // Init has run, the machine is the owner.
  EXPECT_EQ(light->GetOwner(), nullptr);
  machine->AddStateNode(trigger);
  Init();
  EXPECT_EQ(light->GetOwner(), machine);

  // Entering the trigger state activates the behaviour and leaving it deactivates it.
  machine->SetState(trigger);
  EXPECT_TRUE(light->GetActive());
  machine->SetStateIndex(0);
  EXPECT_FALSE(light->GetActive());

  PBehaviourTriggerState empty;  // without a behaviour: a plain state
  empty.Enter();
  empty.Leave();
  RecordingNode notABehaviour;
  // A node of another kind is not taken, and the behaviour stays null.
  empty.SetBehaviourNode(&notABehaviour);
  EXPECT_EQ(empty.GetBehaviour(), nullptr);
  EXPECT_EQ(GetNodeFactory()->GetAttributeType(&empty, "Behaviour"), ATTRTYPE_NODE);
  GetNodeFactory()->SetAttribute(&empty, "Behaviour", light);  // read only
  EXPECT_EQ(empty.GetBehaviour(), nullptr);
  EXPECT_EQ(GetNodeFactory()->GetAttribute(trigger, "Behaviour"), light);
}

TEST_F(PStateMachineTest, AttributesAndDump) {
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(machine), 2);
  EXPECT_STREQ(factory.GetAttributeName(machine, 1), "StateIndex");
  const int two = 2;
  // Attribute values pass as untyped pointers: an int by its address, a string or a node as the
  // pointer itself.
  factory.SetAttribute(machine, "StateIndex", &two);
  EXPECT_EQ(*static_cast<int*>(factory.GetAttribute(machine, "StateIndex")), 2);
  EXPECT_EQ(factory.GetAttributeType(machine, "ScriptClassName"), ATTRTYPE_STRING);

  PState* extra = Make<PState>("extra");
  // Unlike AddStateNode, this path does not set the state's machine.
  factory.SetAttribute(machine, "States", extra);  // appended without owner
  EXPECT_EQ(machine->GetNumStates(), 5);
  EXPECT_EQ(extra->GetStateMachine(), nullptr);

  PState* state = machine->GetStateAt(0);
  factory.SetAttribute(state, "ScriptClassName", "S");
  const int off = 0;
  factory.SetAttribute(state, "FrameMoveEnabled", &off);
  EXPECT_STREQ(state->GetScriptClassName(), "S");
  EXPECT_FALSE(state->GetFrameMoveEnabled());
  // The count leaves out attributes that still work by name, such as the two just set.
  EXPECT_EQ(factory.GetAttributeCount(state), 0);
  EXPECT_EQ(factory.GetAttributeType(state, "Name"), ATTRTYPE_STRING);

  PString text;
  machine->DumpInto(text);
  // The state comes from the "StateIndex" set above. That switch started from no state, so the
  // previous one is NULL.
  EXPECT_TRUE(text.EndsWith("State: PTest::C\nPreviousState: NULL\n")) << text.c_str();
}

}  // namespace
