// Route events: the parameter conditions, firing into the target, re-arming, resolution,
// attributes, records, cloning and clean-up (commands run by the script host are tested with
// the interpreter in tests/engine/script).
#include <memory>
#include <vector>

#include "BehaviourTestSupport.h"
#include "LogCapture.h"
#include "render/stream/PStream.h"
#include "engine/PEventTypes.h"
#include "engine/PRouteEvent.h"
#include "engine/game/PInitActionPython.h"

namespace {

// One row of the condition table: the text set on the route, the parameter thrown at it and the
// expected answer. The int and float kinds both take their number from value; text serves the
// string kind.
struct MatchCase {
  const char* params;
  int kind;  // PEventParameter kind, -1: no parameter
  float value;
  const char* text;
  bool matches;
};

// Fixture with a source, a second sender, a target and the route under one group. The route finds
// its nodes by name, and m_received listens on the target for m_in, so what it records is what the
// route has fired.
class PRouteEventTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    RegisterEventTypes();
    m_out = GetEventIdByName("eItemUsed");
    m_in = GetEventIdByName("eNumCoinsChanged");
    m_group = std::make_unique<FakeGroup>();
    m_source = Make<PDNode>("src");
    m_other = Make<PDNode>("other");
    m_target = Make<PDNode>("dst");
    m_route = Make<PRouteEvent>("route");
    for (PDNode* node : {m_source, m_other, m_target, static_cast<PDNode*>(m_route)}) {
      m_group->AddChild(node);
    }
    m_target->RegisterEventIdListener(m_in, &m_received);
    m_received.events.clear();
  }
  // Routes without a source sit in a global listener table that outlives the fixture; emptying it
  // keeps them out of later tests.
  void TearDown() override { ResetGlobalEventListeners(); }

  // The route wired src -> dst, initialised with its group.
  void Wire(const char* source = "src", const char* target = "dst") {
    // Names and ids go in before the group initialises, because the route looks up its nodes and
    // registers itself as a listener at that point.
    m_route->SetEventOutNode(source);
    m_route->SetEventOut(m_out);
    m_route->SetEventInNode(target);
    m_route->SetEventIn(m_in);
    m_group->PreInitOnce(m_group.get());
    m_group->InitOnce(m_group.get());
  }
  void Throw(PDNode* from, int value) {
    PIntEventParameter parameter(value);
    from->ThrowEventId(GetEventGroupById(m_out), m_out, from, &parameter);
  }

  int m_out = 0, m_in = 0;
  std::unique_ptr<FakeGroup> m_group;
  PDNode *m_source, *m_other, *m_target;
  PRouteEvent* m_route;
  // Keeps one text per event: the id alone, or the id and the quoted string when a string
  // parameter came with it.
  RecordingNode m_received{"received"};
};

TEST_F(PRouteEventTest, ParameterConditions) {
  // Both bounds are inclusive: 5 passes "<5" as well as ">5". Leading non-digits are skipped, so
  // "x12" asks for 12, and a text without a number counts as -1. Strings have to be equal as a
  // whole, while a node parameter, a missing parameter or an empty condition matches.
  const MatchCase cases[] = {
      {"<5", PEventParameter::kInt, 5, nullptr, true},
      {"<5", PEventParameter::kInt, 6, nullptr, false},
      {"<5", PEventParameter::kInt, -3, nullptr, true},
      {">5", PEventParameter::kInt, 5, nullptr, true},
      {">5", PEventParameter::kInt, 4, nullptr, false},
      {"5", PEventParameter::kInt, 5, nullptr, true},
      {"x12", PEventParameter::kInt, 12, nullptr, true},
      {"abc", PEventParameter::kInt, -1, nullptr, true},
      {"abc", PEventParameter::kInt, 0, nullptr, false},
      {"<5", PEventParameter::kFloat, 5.0f, nullptr, true},
      {"<5", PEventParameter::kFloat, 5.5f, nullptr, false},
      {"open", PEventParameter::kString, 0, "open", true},
      {"open", PEventParameter::kString, 0, "opened", false},
      {"7", PEventParameter::kNode, 0, nullptr, true},
      {"7", -1, 0, nullptr, true},
      {"", PEventParameter::kInt, 99, nullptr, true},
  };
  m_route->SetEventOut(m_out);
  for (const MatchCase& c : cases) {
    m_route->SetEventOutParams(c.params);
    PIntEventParameter i(int(c.value));
    PFloatEventParameter f(c.value);
    PStringEventParameter s(c.text != nullptr ? c.text : "");
    PNodeEventParameter n(nullptr);
    // The casts to the base are needed because pointers to sibling parameter classes have no
    // common type in a conditional expression. Kind -1 falls through to null.
    PEventParameter* parameter = c.kind == PEventParameter::kInt ? static_cast<PEventParameter*>(&i)
                                 : c.kind == PEventParameter::kFloat ? &f
                                 : c.kind == PEventParameter::kString
                                     ? static_cast<PEventParameter*>(&s)
                                 : c.kind == PEventParameter::kNode ? &n
                                                                    : nullptr;
    EXPECT_EQ(m_route->Matches(m_out, parameter), c.matches)
        << c.params << " " << c.kind << " " << c.value;
  }
  EXPECT_FALSE(m_route->Matches(m_in, nullptr));  // another event id
}

// FireOnceOnly is on without being set. The second throw is therefore swallowed (count 1), and the
// reset arms the route for one more (count 2).
TEST_F(PRouteEventTest, FiresOnceUntilAPhysicsReset) {
  Wire();
  EXPECT_EQ(m_route->GetSource(), m_source);
  EXPECT_TRUE(m_source->HasEventIdListener(m_out, m_route));
  Throw(m_source, 3);
  Throw(m_source, 3);
  ASSERT_EQ(m_received.events.size(), 1u);
  // A bare id: the 3 thrown at the source is not passed on to the target.
  EXPECT_EQ(m_received.events[0], std::to_string(m_in));
  m_route->ResetPhysics();
  Throw(m_source, 3);
  EXPECT_EQ(m_received.events.size(), 2u);
  // Without FireOnceOnly every event fires, each exactly once.
  m_route->SetFireOnceOnly(0);
  // The route has already fired since the reset, yet both throws go through: 2 + 2 = 4.
  Throw(m_source, 3);
  Throw(m_source, 3);
  EXPECT_EQ(m_received.events.size(), 4u);
}

TEST_F(PRouteEventTest, ResetRestoresTheInitialActiveFlag) {
  Wire();
  // Changed after initialisation, so the flag the reset goes back to is still true.
  m_route->SetActive(false);
  Throw(m_source, 1);
  EXPECT_TRUE(m_received.events.empty());
  m_route->ResetPhysics();
  EXPECT_TRUE(m_route->GetActive());
  Throw(m_source, 1);
  EXPECT_EQ(m_received.events.size(), 1u);
}

TEST_F(PRouteEventTest, EventInParamsAreSentAsAString) {
  m_route->SetEventInParams("hello");
  Wire();
  Throw(m_source, 1);
  ASSERT_EQ(m_received.events.size(), 1u);
  EXPECT_EQ(m_received.events[0], std::to_string(m_in) + " 'hello'");
}

TEST_F(PRouteEventTest, ASourcedRouteNeverFiresForOtherSenders) {
  m_route->SetFireOnceOnly(0);
  Wire("src", "late");  // the target is not there at initialisation
  auto* late = Make<PDNode>("late");
  m_group->AddChild(late);
  late->RegisterEventIdListener(m_in, &m_received);
  Throw(m_source, 1);  // fires and resolves the target again
  EXPECT_EQ(m_route->GetTarget(), late);
  // Listening stays on the source even though the target was missing, so the throw from m_other
  // adds nothing: 1 + 0 + 1 = 2 events.
  EXPECT_FALSE(HasGlobalEventListener(m_out, m_route));
  Throw(m_other, 1);
  Throw(m_source, 1);
  EXPECT_EQ(m_received.events.size(), 2u);
}

TEST_F(PRouteEventTest, AnUnsourcedRouteListensToEverySender) {
  m_route->SetFireOnceOnly(0);
  // With an empty source name there is no node to listen on, so the route registers globally and
  // hears both senders.
  Wire("", "dst");
  EXPECT_TRUE(HasGlobalEventListener(m_out, m_route));
  Throw(m_other, 1);
  Throw(m_source, 1);
  EXPECT_EQ(m_received.events.size(), 2u);
  m_route->FinalCleanup();
  EXPECT_FALSE(HasGlobalEventListener(m_out, m_route));
}

TEST_F(PRouteEventTest, AnUninitialisedGroupAnswersOneAndDoesNothing) {
  m_route->SetEventOut(m_out);
  m_route->SetEventIn(m_in);
  m_route->SetEventInNode("dst");
  PIntEventParameter parameter(1);
  // Called directly because without initialisation the route is not registered anywhere. The fired
  // count stays 0, so the single shot is not used up.
  EXPECT_EQ(m_route->OnEvent(GetEventGroupById(m_out), m_out, m_source, &parameter), 1);
  EXPECT_TRUE(m_received.events.empty());
  EXPECT_EQ(m_route->GetFired(), 0);
}

TEST_F(PRouteEventTest, CleanupAndCharRefReload) {
  Wire();
  m_route->EventIn("charRefReloaded", nullptr);
  EXPECT_EQ(m_route->GetSource(), nullptr);
  EXPECT_EQ(m_route->GetTarget(), nullptr);
  Throw(m_source, 1);  // still listened to on the source: resolves again and fires
  EXPECT_EQ(m_route->GetTarget(), m_target);
  EXPECT_EQ(m_received.events.size(), 1u);
  m_route->FinalCleanup();
  EXPECT_FALSE(m_source->HasEventIdListener(m_out, m_route));
}

TEST_F(PRouteEventTest, AttributesNamesAndIds) {
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(m_route), 8);
  EXPECT_STREQ(factory.GetAttributeName(m_route, 1), "EventOutNode");
  EXPECT_STREQ(factory.GetAttributeName(m_route, 7), "FireOnceOnly");
  // Valid indexes are 0 to 7; the first one past the end answers an empty text, not null.
  EXPECT_STREQ(factory.GetAttributeName(m_route, 8), "");
  factory.SetAttribute(m_route, "EventInName", "eNumCoinsChanged");
  EXPECT_EQ(m_route->GetEventIn(), m_in);
  int zero = 0;
  // A zero id and an empty name are ignored when set as attributes, so the earlier id survives
  // both.
  factory.SetAttribute(m_route, "EventIn", &zero);
  factory.SetAttribute(m_route, "EventInName", "");
  EXPECT_EQ(m_route->GetEventIn(), m_in);
  // An unknown name is not ignored: it overwrites the id with 0.
  factory.SetAttribute(m_route, "EventInName", "eNoSuchEvent");
  EXPECT_EQ(m_route->GetEventIn(), 0);
  EXPECT_STREQ(m_route->GetEventInName(), "");
  EXPECT_EQ(m_route->GetEventOutNode(), nullptr);  // an empty text reads as null
}

TEST_F(PRouteEventTest, RecordAndCloneKeepTheRoute) {
  m_route->SetEventOutNode("src");
  m_route->SetEventOutParams("<5");
  m_route->SetEventInNode("dst");
  m_route->SetEventIn(m_in);
  m_route->SetEventOut(m_out);
  // Both flags differ from a new route's values, so a copy that merely kept its defaults would
  // fail.
  m_route->SetFireOnceOnly(0);
  m_route->SetActive(false);
  PStream probe;
  probe.OpenWriteMemory();
  // The texts count without terminators: 3, 2 and 3 characters on top of 28 give 36.
  EXPECT_EQ(GetNodeFactory()->GetAttributesSize(m_route, &probe, PRouteEvent::s_typeId),
            28 + 3 + 2 + 3);
  probe.Close();

  PStream out;
  out.OpenWriteMemory();
  const int size = m_route->GetStreamSize(&out);
  m_route->WriteToStream(&out);
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  ASSERT_EQ(int(bytes.size()), size);
  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  std::unique_ptr<PNode> read(in.ReadNewNode());
  in.Close();
  auto* copy = dynamic_cast<PRouteEvent*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetEventOutParams(), "<5");
  EXPECT_EQ(copy->GetEventIn(), m_in);
  EXPECT_EQ(copy->GetFireOnceOnly(), 0);
  EXPECT_FALSE(copy->GetActive());

  std::unique_ptr<PNode> cloned(m_route->Clone(nullptr));
  auto* clone = static_cast<PRouteEvent*>(cloned.get());
  EXPECT_STREQ(clone->GetName(), "route");
  EXPECT_STREQ(clone->GetEventInNode(), "dst");
  EXPECT_EQ(clone->GetEventOut(), m_out);
  EXPECT_EQ(clone->GetFireOnceOnly(), 0);
}

TEST_F(PRouteEventTest, UntrustedLoadsDropCommands) {
  LogCapture log;
  {
    // The scope object lasts to the closing brace, so the first command is dropped and logged
    // while the second one, set outside, is stored.
    PScriptTrustScope untrusted(false);
    m_route->SetEventInCommand("print('x')");
  }
  EXPECT_EQ(m_route->GetEventInCommand(), nullptr);
  EXPECT_TRUE(log.Contains("untrusted"));
  m_route->SetEventInCommand("print('y')");
  EXPECT_STREQ(m_route->GetEventInCommand(), "print('y')");
}

TEST_F(PRouteEventTest, UntrustedInitActionsLoadNoScript) {
  PInitActionPython action;
  action.SetName("init");
  action.SetScriptName("levels/intro");
  PStream out;
  out.OpenWriteMemory();
  action.WriteToStream(&out);
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  // Opened after the record is written: the bytes hold the script name, and it is the read that
  // leaves it out.
  PScriptTrustScope untrusted(false);
  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  std::unique_ptr<PNode> read(in.ReadNewNode());
  in.Close();
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(static_cast<PInitActionPython*>(read.get())->GetScriptName(), "");
  static_cast<PInitActionPython*>(read.get())->Execute(nullptr);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
