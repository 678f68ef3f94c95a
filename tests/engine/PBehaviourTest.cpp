/*
 * Exercises a behaviour node from activation through targets, script, events, cloning and
 * attributes to script reload. Two logs carry most checks: the group's calls show the
 * notifications a behaviour sends to its parent, and the host's calls show what reaches the
 * script, as text. A behaviour is added to a group and then goes through InitOnce, which resolves
 * the target names and makes the script instance, and PostInitOnce, which is passed on to that
 * instance. Tests clear a log right before the step they examine, so a comparison covers that step
 * alone.
 */
#include "engine/PBehaviour.h"

#include "BehaviourTestSupport.h"
#include "engine/PAttributeTypes.h"

namespace {

using PBehaviourTest = BehaviourTest;
using Calls = std::vector<std::string>;

// SetActive stores the flag at any time, but the group is told only when the behaviour is
// initialised and the value really changes.
TEST_F(PBehaviourTest, ActivationHooksRunOnlyOnceInitialised) {
  FakeGroup group;
  PBehaviour* behaviour = Make<PBehaviour>("b");
  group.AddChild(behaviour);
  EXPECT_TRUE(behaviour->GetActive());
  EXPECT_EQ(behaviour->GetFrameMoveModeIndex(), PDNode::kFrameMove);

  behaviour->SetActive(false);  // stored, no hook
  EXPECT_FALSE(behaviour->GetActive());
  // Cleared so that the next comparison covers InitOnce alone: initialising an inactive behaviour
  // leaves it inactive and logs nothing.
  group.calls.clear();
  behaviour->InitOnce(&group);
  EXPECT_FALSE(behaviour->GetActive());
  EXPECT_EQ(group.calls, Calls{});

  behaviour->SetActive(true);
  behaviour->SetActive(true);  // unchanged: nothing
  EXPECT_EQ(group.calls, Calls{"refresh"});
  EXPECT_TRUE(behaviour->GetActive());

  behaviour->FinalCleanup();  // deactivates, with the notification
  EXPECT_FALSE(behaviour->GetActive());
  // The log was not cleared in between, so the first entry is from SetActive(true) and the second
  // from FinalCleanup.
  EXPECT_EQ(group.calls, (Calls{"refresh", "refresh"}));
}

// Targets follow the order in which the names were added, lamp then door, not the order of the
// nodes in the group. Three names with one unknown give two targets.
TEST_F(PBehaviourTest, InitResolvesTargetsByNameAndMakesTheScript) {
  FakeGroup group;
  group.AddChild(Make<PDNode>("door"));
  group.AddChild(Make<PDNode>("lamp"));
  PBehaviour* behaviour = Make<PBehaviour>("b");
  PDNode* child = Make<PDNode>("child");
  behaviour->AddChild(child);
  group.AddChild(behaviour);
  behaviour->AddTargetName("lamp");
  behaviour->AddTargetName("missing");  // skipped silently
  behaviour->AddTargetName("door");
  behaviour->SetScriptClassName("Mover");

  behaviour->InitOnce(&group);
  ASSERT_EQ(behaviour->GetTargets().GetCount(), 2);
  EXPECT_STREQ(behaviour->GetTarget()->GetName(), "lamp");
  EXPECT_STREQ(behaviour->GetTargets()[1]->GetName(), "door");
  // InitOnce also initialises the behaviour's own children.
  EXPECT_TRUE(child->IsInitialized());
  EXPECT_TRUE(behaviour->GetScript().HasInstance());
  EXPECT_EQ(behaviour->GetScript().GetOwner(), behaviour);

  host.calls.clear();
  behaviour->PostInitOnce(&group);
  EXPECT_EQ(host.calls, Calls{"Mover.PostInitOnce()"});

  // A second InitOnce appends to the list instead of rebuilding it, giving lamp, door, lamp, door.
  behaviour->InitOnce(&group);  // no duplicate check: the targets come twice
  EXPECT_EQ(behaviour->GetTargets().GetCount(), 4);

  // GetTarget answers the first entry of the list, or null when it is empty. With the leading lamp
  // gone, door moves to the front.
  behaviour->RemoveTarget(group.GetChildByName("lamp"));
  EXPECT_STREQ(behaviour->GetTarget()->GetName(), "door");
  behaviour->RemoveAllTargets();
  EXPECT_EQ(behaviour->GetTarget(), nullptr);
}

// Covers three paths of EventIn: without an instance the event goes on to the listeners, a script
// answer of 1 stops it there, and an answer of 0 lets it through. The listener therefore sees two
// of the three events.
TEST_F(PBehaviourTest, ScriptEventInDecidesWhetherListenersGetTheEvent) {
  FakeGroup group;
  PBehaviour* behaviour = Make<PBehaviour>("b");
  group.AddChild(behaviour);
  RecordingNode listener;
  RecordingNode sender("sender");
  behaviour->RegisterEventListener(&listener);

  behaviour->EventIn("noScript", &sender);  // no instance: passed on
  behaviour->SetScriptClassName("Handler");
  behaviour->InitOnce(&group);
  // Answers are looked up by class and method name, so the key has to match the script class set
  // above.
  host.answers["Handler.EventIn"] = 1;
  behaviour->EventIn("handled", &sender);
  host.answers["Handler.EventIn"] = 0;
  behaviour->EventIn("passed", &sender);

  EXPECT_EQ(listener.events, (Calls{"noScript from sender", "passed from sender"}));
  EXPECT_EQ(host.calls.back(), "Handler.EventIn('passed', sender)");
}

// The original gets a child, a target name, a target and an inactive state so that each of them
// can be seen missing from the copy. The clone starts active and under its own default name.
TEST_F(PBehaviourTest, CloneCopiesTheScriptClassNameOnly) {
  FakeGroup group;
  PBehaviour* original = Make<PBehaviour>("original");
  group.AddChild(original);
  original->AddChild(Make<PDNode>("child"));
  original->SetScriptClassName("Mover");
  original->AddTargetName("door");
  original->AddTarget(&group);
  original->SetActive(false);

  PNode* copy = original->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  // Stops the test before the static_cast below could be applied to a node of another type.
  ASSERT_TRUE(copy->IsOfType(PBehaviour::s_typeId));
  PBehaviour* clone = static_cast<PBehaviour*>(copy);
  EXPECT_STREQ(clone->GetName(), "instBehaviour");
  EXPECT_STREQ(clone->GetScriptClassName(), "Mover");
  EXPECT_EQ(clone->GetTargets().GetCount(), 0);
  EXPECT_EQ(clone->GetTargetNames().GetCount(), 0);
  EXPECT_EQ(clone->GetNumChildren(), 0);
  EXPECT_TRUE(clone->GetActive());
  // The clone was not added to any parent, so the test has to delete it.
  delete clone;
}

// The first owner gets the shared object itself, and a different owner gets a copy while the
// original keeps its owner. A caller has to compare the pointers to know whether it received a new
// object.
TEST_F(PBehaviourTest, CloneForOwnerSharesUntilTheSecondOwner) {
  PBehaviour shared;
  shared.SetScriptClassName("Light");
  RecordingNode first("first"), second("second");
  EXPECT_FALSE(shared.IsOwned());
  EXPECT_EQ(shared.GetOwner(), nullptr);

  EXPECT_EQ(shared.CloneForOwner(nullptr, &first), &shared);
  EXPECT_EQ(shared.GetOwner(), &first);

  PBehaviour* copy = shared.CloneForOwner(nullptr, &second);
  ASSERT_NE(copy, &shared);
  EXPECT_EQ(copy->GetOwner(), &second);
  EXPECT_EQ(shared.GetOwner(), &first);
  EXPECT_STREQ(copy->GetScriptClassName(), "Light");
  // Deleting is right here because the assertion above proved the copy is separate; the shared
  // object lives on the stack.
  delete copy;

  PBehaviour into;
  EXPECT_EQ(shared.CloneForOwner(&into, &second), &into);  // the given target is the copy
  EXPECT_EQ(into.GetOwner(), &second);
}

TEST_F(PBehaviourTest, TargetNamesFullNameAndDump) {
  PBehaviour behaviour;
  // The percent sign checks that the name is treated as plain text. Used as a format string, it
  // would ask for an argument that is not there.
  behaviour.SetName("Move%s");
  // Setting the same name twice leaves one entry, while AddTargetName appends even an equal name,
  // so the count goes from 1 to 2.
  behaviour.SetTargetName("a");
  behaviour.SetTargetName("a");
  EXPECT_EQ(behaviour.GetTargetNames().GetCount(), 1);
  behaviour.AddTargetName("a");
  EXPECT_EQ(behaviour.GetTargetNames().GetCount(), 2);
  EXPECT_STREQ(behaviour.GetTargetName(), "a");
  EXPECT_EQ(PBehaviour().GetTargetName(), nullptr);
  EXPECT_EQ(behaviour.GetID(), -1);

  EXPECT_STREQ(behaviour.GetFullName().c_str(), "Move%s");
  RecordingNode entity("Car");
  behaviour.SetEntity(&entity);
  EXPECT_STREQ(behaviour.GetFullName().c_str(), "Car_Move%s");
  EXPECT_EQ(behaviour.GetBehaviourEntity(), &entity);

  behaviour.SetScriptClassName("Mover");
  PString text;
  behaviour.DumpInto(text);
  EXPECT_STREQ(
      text.c_str(),
      "Entity: 'Car'\nScriptClassName: 'Mover'\nBehaviour: 'Move%s'\nparentGroup == NULL\n");
}

TEST_F(PBehaviourTest, AttributesThroughTheFactory) {
  FakeGroup group;
  PBehaviour* behaviour = Make<PBehaviour>("b");
  group.AddChild(behaviour);
  behaviour->InitOnce(&group);
  PNodeFactory& factory = *GetNodeFactory();

  // The count covers just the listed attribute. Target, Children, Name and Active are still
  // reachable by name, and an index past the end answers an empty string.
  EXPECT_EQ(factory.GetAttributeCount(behaviour), 1);
  EXPECT_STREQ(factory.GetAttributeName(behaviour, 0), "ScriptClassName");
  EXPECT_STREQ(factory.GetAttributeName(behaviour, 1), "");
  EXPECT_EQ(factory.GetAttributeType(behaviour, "Target"), ATTRTYPE_NODE);
  EXPECT_EQ(factory.GetAttributeType(behaviour, "Children"), ATTRTYPE_NODE_LIST);  // PDNode's
  EXPECT_EQ(factory.GetAttributeType(behaviour, "Name"), ATTRTYPE_STRING);

  factory.SetAttribute(behaviour, "ScriptClassName", "Door");
  EXPECT_STREQ(behaviour->GetScriptClassName(), "Door");
  // Integer attributes are passed by address and read back through a pointer, while node
  // attributes take the node pointer itself.
  const int off = 0;
  group.calls.clear();
  factory.SetAttribute(behaviour, "Active", &off);  // through SetActive: the hook runs
  EXPECT_FALSE(behaviour->GetActive());
  EXPECT_EQ(group.calls, Calls{"refresh"});
  EXPECT_EQ(*static_cast<int*>(factory.GetAttribute(behaviour, "Active")), 0);

  EXPECT_EQ(factory.GetAttribute(behaviour, "Target"), nullptr);
  RecordingNode target;
  // Setting the list attribute adds a target without a duplicate check, so the same node counts
  // twice.
  factory.SetAttribute(behaviour, "Targets", &target);
  factory.SetAttribute(behaviour, "Targets", &target);
  EXPECT_EQ(behaviour->GetTargets().GetCount(), 2);
  EXPECT_EQ(factory.GetAttribute(behaviour, "Target"), &target);
  factory.SetAttribute(behaviour, "Target", &group);  // read only: ignored
  EXPECT_EQ(factory.GetAttribute(behaviour, "EntityNode"), nullptr);
}

// Changing the class name leaves the running instance alone until ReloadScript. The reload then
// tells the group, cleans up the old instance, makes the new one and runs its PostInitOnce, in
// that order.
TEST_F(PBehaviourTest, ReloadScriptMakesANewInstance) {
  FakeGroup group;
  PBehaviour* behaviour = Make<PBehaviour>("b");
  group.AddChild(behaviour);
  behaviour->SetScriptClassName("First");
  behaviour->InitOnce(&group);
  EXPECT_EQ(host.LiveObjects(), 1);
  behaviour->SetScriptClassName("Second");
  host.calls.clear();
  group.calls.clear();
  behaviour->ReloadScript();
  EXPECT_EQ(group.calls, Calls{"modules"});
  EXPECT_EQ(host.calls, (Calls{"First.Cleanup()", "new Second for b", "Second.PostInitOnce()"}));
  EXPECT_EQ(host.LiveObjects(), 1);
  // The old instance is given up even when its successor cannot be made, so a failed reload leaves
  // no live object.
  host.failing.insert("Third");
  behaviour->SetScriptClassName("Third");
  behaviour->ReloadScript();  // the class cannot be made: no instance, calls answer 0
  EXPECT_FALSE(behaviour->GetScript().HasInstance());
  EXPECT_EQ(host.LiveObjects(), 0);
}

}  // namespace
