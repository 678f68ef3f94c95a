/*
 * Checks how nodes deliver events to their listeners. Named events run through a node's listeners
 * from first to last, while numeric ones go to the group listeners, then the id listeners, then
 * the process-wide ones, latest registered first within each set. Probes write every call into one
 * shared log, so the tests compare the exact order. That log and the process-wide listeners
 * outlive a single test, which is why the fixture resets both. Further tests cover forwarding
 * cycles, nodes deleted before or during a dispatch, and the event parameter kinds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/LogCapture.h"
#include "engine/PDNode.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "fakes/SceneNodeFakes.h"

namespace {

// Shared by all probes, so the order between different listeners can be compared. Tests clear it
// when the calls so far do not matter.
std::vector<std::string> g_calls;

// Records every event it receives as "<name>:<id>" (numeric) or "<name>:<event>" (named)
// and answers OnEvent with its result; it handles what it gets, passing nothing on.
class Probe : public PDNode {
 public:
  explicit Probe(const char* name, int result = 0) : m_result(result) { SetName(name); }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    g_calls.push_back(std::string(GetName()) + ":" + std::to_string(eventId));
    if (parameter != nullptr && parameter->AsIntParameter() != nullptr) {
      lastInt = parameter->AsIntParameter()->GetValue();
    }
    // The hook runs after the call is logged but before m_result is read, so it may delete other
    // nodes but not its own probe.
    if (onEvent) {
      onEvent();
    }
    return m_result;
  }
  void EventIn(const char* name, PDNode* sender) override {
    g_calls.push_back(std::string(GetName()) + ":" + name);
    if (onEvent) {
      onEvent();
    }
  }
  std::function<void()> onEvent;
  // Stays -1 until an event with an integer parameter arrives.
  int lastInt = -1;

 private:
  int m_result;
};

class PDNodeEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSceneNodeFakes();
    ResetGlobalEventListeners();
    g_calls.clear();
  }
  void TearDown() override { ResetGlobalEventListeners(); }
  // Counts the warnings instead of just finding one, moving on one character after each hit, so a
  // test can demand exactly one.
  int Warnings() const {
    int n = 0;
    for (size_t at = 0; (at = m_log.Text().find("listener cycle stopped", at)) != std::string::npos;
         ++at) {
      ++n;
    }
    return n;
  }
  LogCapture m_log;
};

// A node cannot listen to itself by name, and a second registration of the same listener changes
// nothing.
TEST_F(PDNodeEventsTest, NamedListenersRefuseSelfAndDuplicates) {
  PDNode node;
  Probe a("a");
  node.RegisterEventListener(&node);
  EXPECT_FALSE(node.HasEventListener(&node));
  node.RegisterEventListener(&a);
  node.RegisterEventListener(&a);
  ASSERT_NE(node.GetEventListeners(), nullptr);
  EXPECT_EQ(node.GetEventListeners()->GetCount(), 1);
  EXPECT_TRUE(node.HasEventListenerOfType(PDNode::s_typeId));
  EXPECT_FALSE(node.HasEventListenerOfType(FindTypeId("PEntity")));
  node.DeregisterEventListener(&a);
  EXPECT_FALSE(node.HasEventListener(&a));
}

TEST_F(PDNodeEventsTest, NamedEventsTravelFirstToLastAlongChains) {
  PDNode thrower, relay;
  Probe a("a"), b("b"), late("late");
  thrower.RegisterEventListener(&a);
  thrower.RegisterEventListener(&relay);  // a plain node passes it on
  relay.RegisterEventListener(&b);
  // The new listener lands at the end of the list while that list is being walked, so the walk has
  // to notice the growth; a length taken beforehand would miss it. The calls are a, then b through
  // the relay, then late.
  a.onEvent = [&] { thrower.RegisterEventListener(&late); };  // reached in the same throw
  thrower.ThrowEvent("go");
  const std::vector<std::string> expected = {"a:go", "b:go", "late:go"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(PDNodeEventsTest, NamedEventCycleIsStoppedWithAWarning) {
  PDNode a, b, c;
  a.SetName("a");
  a.RegisterEventListener(&b);
  a.RegisterEventListener(&c);  // branching cycle: without the guard it would never end
  b.RegisterEventListener(&a);
  c.RegisterEventListener(&a);
  a.ThrowEvent("loop");
  // Both branches lead back to a, yet the whole throw gives a single warning.
  EXPECT_EQ(Warnings(), 1);
  // The guard resets: a later throw runs normally.
  Probe p("p");
  PDNode d;
  // These nodes take no part in the cycle, so the throw shows that the guard is not left set for
  // others.
  d.RegisterEventListener(&p);
  d.ThrowEvent("once");
  EXPECT_EQ(g_calls, std::vector<std::string>{"p:once"});
}

// Within each of the three sets the later registration is called first, so group2 comes before
// group1. Repeated registrations add no second call.
TEST_F(PDNodeEventsTest, DispatchOrderGroupThenIdThenGlobalLastRegisteredFirst) {
  PDNode thrower;
  Probe g1("group1"), g2("group2"), i1("id1"), i2("id2"), gl1("global1", 1), gl2("global2");
  thrower.RegisterEventGroupListener(ePEventGroup::ePhysics, &g1);
  thrower.RegisterEventGroupListener(ePEventGroup::ePhysics, &g2);
  EXPECT_EQ(thrower.RegisterEventGroupListener(ePEventGroup::ePhysics, &g1), 0);  // already there
  thrower.RegisterEventIdListener(ePhysicsEvent::ePreFrameMovePhysics, &i1);
  thrower.RegisterEventIdListener(ePhysicsEvent::ePreFrameMovePhysics, &i2);
  RegisterGlobalEventListener(160002, &gl1);
  RegisterGlobalEventListener(160002, &gl2);
  RegisterGlobalEventListener(160002, &gl2);
  g_calls.clear();
  PFloatEventParameter dt(0.5f);
  // The one nonzero answer comes from global1, which is called last, and it shows in the result.
  EXPECT_EQ(thrower.ThrowEventId(10015, 160002, &thrower, &dt), 1);  // gl1 handled it, gl2 did not
  const std::vector<std::string> expected = {"group2:160002", "group1:160002",  "id2:160002",
                                             "id1:160002",    "global2:160002", "global1:160002"};
  EXPECT_EQ(g_calls, expected);

  g_calls.clear();
  // No id or process-wide listener is registered for 160003, so just the two group listeners are
  // called, and both answer 0.
  EXPECT_EQ(thrower.ThrowEventId(10015, 160003, &thrower, nullptr), 0);  // group listeners only
  EXPECT_EQ(g_calls.size(), 2u);
  PDNode silent;
  EXPECT_EQ(silent.ThrowEventId(10015, 160002, &silent, nullptr),
            1);  // the process-wide ones alone
}

// Adding or removing an id listener throws an event of its own in the eEvent group, 70001 or
// 70002, with the id concerned as its integer parameter. The return values are not success flags:
// a change answers what the announcement answered, a repeated registration the position in the
// list, and removing an unlisted one -1.
TEST_F(PDNodeEventsTest, IdListenerChangesAreAnnounced) {
  PDNode node;
  Probe watcher("watcher", 1), listener("listener");
  node.RegisterEventGroupListener(ePEventGroup::eEvent, &watcher);
  EXPECT_EQ(node.RegisterEventIdListener(180010, &listener), 1);  // the watcher's answer
  EXPECT_EQ(watcher.lastInt, 180010);
  EXPECT_EQ(node.RegisterEventIdListener(180010, &listener), 0);  // already listed: its position
  EXPECT_TRUE(node.HasEventIdListener(180010, &listener));
  EXPECT_TRUE(node.HasEventIdListeners(180010));
  EXPECT_EQ(node.DeregisterEventIdListener(180010, &listener), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"watcher:70001", "watcher:70002"}));
  EXPECT_EQ(node.DeregisterEventIdListener(180010, &listener), -1);  // not listed: nothing thrown
  EXPECT_EQ(node.DeregisterEventIdListener(999, &listener), -1);
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_FALSE(node.HasEventIdListeners(180010));
}

TEST_F(PDNodeEventsTest, ListenerToItsOwnAnnouncementIsReached) {
  Probe node("self");
  // The listener is entered before the announcement is thrown, so it hears of its own
  // registration.
  node.RegisterEventIdListener(eEventEvent::eEventListenerAdded, &node);
  EXPECT_EQ(g_calls, std::vector<std::string>{"self:70001"});
}

// Destroying a listener is enough to take it out of named, group and process-wide delivery; nobody
// has to deregister it first.
TEST_F(PDNodeEventsTest, DeletedListenersAreNeverCalled) {
  PDNode thrower;
  Probe kept("kept", 0);
  Probe* named = new Probe("named");
  Probe* grouped = new Probe("grouped", 1);
  Probe* global = new Probe("global", 1);
  thrower.RegisterEventListener(named);
  thrower.RegisterEventGroupListener(10013, grouped);
  thrower.RegisterEventGroupListener(10013, &kept);
  RegisterGlobalEventListener(140005, global);
  delete named;
  delete grouped;
  delete global;
  g_calls.clear();
  thrower.ThrowEvent("gone");
  // The deleted grouped and global probes would have answered 1, so the 0 also shows that they
  // were not asked.
  EXPECT_EQ(thrower.ThrowEventId(10013, 140005, &thrower, nullptr), 0);
  EXPECT_EQ(g_calls, std::vector<std::string>{"kept:140005"});
  EXPECT_FALSE(HasGlobalEventListener(140005, global));
  // A new node at a freed address is not taken for the old one.
  Probe* again = new Probe("again");
  EXPECT_FALSE(thrower.HasEventGroupListener(10013, again));
  delete again;
}

TEST_F(PDNodeEventsTest, ListenerDeletingOthersOrTheThrowerDuringDispatch) {
  Probe* victim = new Probe("victim");
  Probe killer("killer");
  PDNode thrower;
  thrower.RegisterEventGroupListener(10016, victim);
  thrower.RegisterEventGroupListener(10016, &killer);  // called first
  // The victim is still waiting for its turn when it is deleted, so the dispatch has to check the
  // remaining entries again and skip it.
  killer.onEvent = [&] { delete victim; };
  thrower.ThrowEventId(10016, 170001, &thrower, nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"killer:170001"});

  g_calls.clear();
  PDNode* doomed = new PDNode;
  Probe deleter("deleter"), after("after"), global("global");
  doomed->RegisterEventGroupListener(10016, &after);
  doomed->RegisterEventGroupListener(10016, &deleter);
  RegisterGlobalEventListener(170002, &global);
  // Deletes the thrower in the middle of its own dispatch. Its remaining listener, after, is then
  // not called, but the process-wide listener still is, so the dispatch must not rely on the
  // thrower once a listener has returned.
  deleter.onEvent = [&] { delete doomed; };
  doomed->ThrowEventId(10016, 170002, doomed, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"deleter:170002", "global:170002"}));
}

// The event goes from a to b and back to a, where the guard ends it with one warning. No probe
// handles it, so the answer is 0.
TEST_F(PDNodeEventsTest, NumericForwardingCycleIsStopped) {
  PDNode a, b;
  a.RegisterEventGroupListener(10005, &b);  // plain nodes pass numeric events on
  b.RegisterEventGroupListener(10005, &a);
  EXPECT_EQ(a.ThrowEventId(10005, 60001, &a, nullptr), 0);
  EXPECT_EQ(Warnings(), 1);
}

TEST_F(PDNodeEventsTest, ClearAndGroupRemoval) {
  PDNode node;
  Probe a("a"), b("b");
  node.RegisterEventListener(&a);
  node.RegisterEventGroupListener(10001, &a);
  node.RegisterEventGroupListener(10002, &a);
  node.RegisterEventGroupListener(10002, &b);
  // Takes one listener out of every group at once: 10001 becomes empty, while 10002 keeps b. The
  // named registration of a remains until ClearEventListeners.
  node.DeregisterEventGroupListenerFromAll(&a);
  EXPECT_FALSE(node.HasEventGroupListeners(10001));
  EXPECT_FALSE(node.HasEventGroupListener(10002, &a));
  EXPECT_TRUE(node.HasEventGroupListener(10002, &b));
  node.ClearEventListeners();
  EXPECT_FALSE(node.HasEventGroupListeners(10002));
  EXPECT_FALSE(node.HasEventListener(&a));
  // An emptied list is still a list, so a non-null pointer does not mean that there are listeners.
  // Null is the answer for groups and ids that were not registered.
  EXPECT_NE(node.GetEventGroupListeners(10002, 0), nullptr);  // the lists stay
  EXPECT_EQ(node.GetEventGroupListeners(10003, 0), nullptr);
  EXPECT_EQ(node.GetEventIdListeners(20001, 0), nullptr);
}

TEST_F(PDNodeEventsTest, GlobalListsCreatedInAdvance) {
  // The fixture has reset the process-wide listeners, so no list exists before the call below.
  EXPECT_EQ(GetGlobalEventListeners(160021, 0), nullptr);
  CreateGlobalEventListenerLists();
  for (int id : {20001, 30001, 40001, 70002, 90006, 110002, 130007, 140015, 160021, 170007, 180024,
                 190010, 200003}) {
    SCOPED_TRACE(id);
    ASSERT_NE(GetGlobalEventListeners(id, 0), nullptr);
    EXPECT_EQ(GetGlobalEventListeners(id, 0)->GetCapacity(), 8);
  }
  // These ids get no list in advance, among them 160022, the direct neighbour of 160021 above.
  for (int id : {50001, 60001, 80001, 100001, 120001, 150001, 160022}) {
    EXPECT_EQ(GetGlobalEventListeners(id, 0), nullptr) << id;
  }
}

// The loop index doubles as the expected kind, so the array has to stay in the order int 0, float
// 1, string 2, node 3. A conversion to another kind answers null, which is why Probe tests the
// pointer before reading the value.
TEST(PEventParameterTest, KindsAndConversions) {
  PIntEventParameter i(7);
  PFloatEventParameter f(1.5f);
  PStringEventParameter s("text");
  PDNode node;
  PNodeEventParameter n(&node);
  PEventParameter* all[] = {&i, &f, &s, &n};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(all[k]->GetKind(), k);
    EXPECT_EQ(all[k]->GetNode(), nullptr);  // the node kind is read through its value
    EXPECT_EQ(all[k]->AsIntParameter() != nullptr, k == 0);
    EXPECT_EQ(all[k]->AsFloatParameter() != nullptr, k == 1);
    EXPECT_EQ(all[k]->AsStringParameter() != nullptr, k == 2);
  }
  EXPECT_EQ(i.AsIntParameter()->GetValue(), 7);
  EXPECT_FLOAT_EQ(f.AsFloatParameter()->GetValue(), 1.5f);
  EXPECT_STREQ(s.AsStringParameter()->GetText(), "text");
  EXPECT_EQ(n.GetValue(), &node);
}

}  // namespace
