/*
 * Checks the setters that write a value into a named attribute of a named node. A test configures
 * a setter, calls PreInitOnce with the group in which the target is looked up, and then reads the
 * attribute back from the achievement. Int and float setters go on writing as their current time
 * changes, while the random ones choose a value during PreInitOnce. The random string setters also
 * share a usage table across instances, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/PRandom.h"
#include "engine/BehaviourTestSupport.h"
#include "engine/LogCapture.h"
#include "engine/PAttributeTypes.h"
#include "engine/game/PAchievement.h"
#include "scene/setters/PAttributeSetterFloat.h"
#include "scene/setters/PAttributeSetterInt.h"
#include "scene/setters/PAttributeSetterRandomFloat.h"
#include "scene/setters/PAttributeSetterRandomString.h"

namespace {

// A group holding one achievement named "target": an int ("Type"), a float
// ("UnlockCounter") and a string ("StatsName") attribute to write into.
class PAttributeSetterTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // The usage counts are static and outlive the setters, so counts left by another test would
    // change which strings are drawn here.
    PAttributeSetterRandomString::ResetUsage();
    target = Make<PAchievement>("target");
    group.AddChild(target);
  }
  void TearDown() override { PAttributeSetterRandomString::ResetUsage(); }
  // Makes a setter aimed at the given attribute of "target" and adds it to the group. Only names
  // are stored at this point, so a test may still change the target or the range before
  // PreInitOnce.
  template <class S>
  S* Setter(const char* attribute) {
    S* setter = Make<S>("setter");
    setter->SetTargetNodeName("target");
    setter->SetTargetAttributeName(attribute);
    group.AddChild(setter);
    return setter;
  }
  FakeGroup group;
  PAchievement* target = nullptr;
};

TEST_F(PAttributeSetterTest, IntSetterStepsThroughEveryValue) {
  PAttributeSetterInt* setter = Setter<PAttributeSetterInt>("Type");
  setter->SetStartValue(0);
  setter->SetEndValue(3);
  // 9 lies outside the range 0 to 3, so reading 0 afterwards proves that PreInitOnce wrote the
  // start value.
  target->SetType(9);
  setter->PreInitOnce(&group);
  EXPECT_EQ(target->GetType(), 0) << "set-up applies the start value";
  struct Case {
    float t;
    // The range 0 to 3 has four values, so each gets a quarter of the time, and a boundary belongs
    // to the lower value: 0.25 still gives 0 and 0.5 still gives 1, while 0.51 is in the third
    // quarter and gives 2.
    int value;
  } cases[] = {{0.0f, 0}, {0.25f, 0}, {0.3f, 1}, {0.5f, 1}, {0.51f, 2}, {1.0f, 3}};
  for (const Case& c : cases) {
    setter->SetCurrentTime(c.t);
    EXPECT_EQ(target->GetType(), c.value) << c.t;
    EXPECT_FLOAT_EQ(setter->GetCurrentTime(), c.t);
  }
  // With equal ends there is a single value, whatever the time.
  setter->SetStartValue(5);
  setter->SetEndValue(5);
  for (float t : {0.0f, 0.5f, 1.0f}) {
    setter->SetCurrentTime(t);
    EXPECT_EQ(target->GetType(), 5);
  }
  // The lowest int is written as a subtraction because 2147483648 does not fit in an int. This
  // range holds 2^32 values, more than an int can count, and a time of 2 lies past the end, so the
  // result has to be limited to the end value.
  setter->SetStartValue(-2147483647 - 1);
  setter->SetEndValue(2147483647);
  EXPECT_EQ(setter->ValueAt(2.0f), 2147483647) << "kept inside the int range";
  EXPECT_EQ(setter->ValueAt(0.0f), -2147483647 - 1);
}

TEST_F(PAttributeSetterTest, FloatSetterInterpolates) {
  PAttributeSetterFloat* setter = Setter<PAttributeSetterFloat>("UnlockCounter");
  setter->SetStartValue(2.0f);
  setter->SetEndValue(4.0f);
  setter->PreInitOnce(&group);
  EXPECT_FLOAT_EQ(target->GetUnlockCounter(), 2.0f);
  EXPECT_EQ(setter->GetTargetNode(), target);
  // A quarter of the way from 2 to 4: 2 + 0.25 * (4 - 2) = 2.5.
  setter->SetCurrentTime(0.25f);
  EXPECT_FLOAT_EQ(target->GetUnlockCounter(), 2.5f);
  // SetValue writes straight to the attribute and is not held to the start and end values.
  setter->SetValue(-7.0f);
  EXPECT_FLOAT_EQ(target->GetUnlockCounter(), -7.0f);
}

// Covers a float setter on a string, an unknown attribute, an unknown node and a random float
// setter on an int. None of them may write, neither at set-up nor when the time changes later.
TEST_F(PAttributeSetterTest, UnknownTargetsAndMismatchedTypesLeaveAttributesUntouched) {
  // The capture has to exist before PreInitOnce, which is where the type mismatches are logged.
  LogCapture log;
  target->SetStatsName("keep");
  target->SetType(9);
  PAttributeSetterFloat* onString = Setter<PAttributeSetterFloat>("StatsName");
  PAttributeSetterInt* onMissing = Setter<PAttributeSetterInt>("NoSuchAttribute");
  PAttributeSetterInt* noTarget = Setter<PAttributeSetterInt>("Type");
  noTarget->SetTargetNodeName("nobody");
  PAttributeSetterRandomFloat* onInt = Setter<PAttributeSetterRandomFloat>("Type");
  onInt->SetMin(5.0f);
  onInt->SetMax(6.0f);
  group.PreInitOnce(&group);
  onString->SetCurrentTime(0.5f);
  onMissing->SetCurrentTime(0.5f);
  noTarget->SetCurrentTime(1.0f);
  EXPECT_STREQ(target->GetStatsName(), "keep");
  EXPECT_EQ(target->GetType(), 9);
  // The range is 5 to 6, so a value of 0 can only mean that no number was drawn.
  EXPECT_FLOAT_EQ(onInt->GetValue(), 0.0f) << "no value drawn for an int attribute";
  EXPECT_TRUE(log.Contains("attribute 'StatsName' of 'target' has type 7"));
  EXPECT_TRUE(log.Contains("attribute 'Type' of 'target' has type 5"));
}

TEST_F(PAttributeSetterTest, RandomFloatStaysInItsRange) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  SeedRandom(7);
  for (int i = 0; i < 200; ++i) {
    PAttributeSetterRandomFloat setter;
    setter.SetTargetNodeName("target");
    setter.SetTargetAttributeName("UnlockCounter");
    setter.SetMin(-1.0f);
    setter.SetMax(3.0f);
    // The setter is not a child of the group; the group passed here is enough for it to find the
    // target.
    setter.PreInitOnce(&group);
    EXPECT_GE(target->GetUnlockCounter(), -1.0f);
    EXPECT_LE(target->GetUnlockCounter(), 3.0f);
    EXPECT_FLOAT_EQ(target->GetUnlockCounter(), setter.GetValue());
  }
}

TEST_F(PAttributeSetterTest, RandomStringsAreUsedEvenly) {
  PAchievement* second = Make<PAchievement>("second");
  group.AddChild(second);
  auto draw = [&] {
    PAttributeSetterRandomString setter;
    setter.GetTargetNodeNames().Add("target");
    // A name that matches no node must not stop the names after it, so "second" still receives the
    // string.
    setter.GetTargetNodeNames().Add("missing");
    setter.GetTargetNodeNames().Add("second");
    setter.SetTargetAttributeName("StatsName");
    for (const char* s : {"red", "green", "blue"}) {
      setter.GetStringPool().Add(s);
    }
    // One string is chosen per setter and written to both nodes found.
    setter.PreInitOnce(&group);
    EXPECT_STREQ(target->GetStatsName(), setter.GetChosen());
    EXPECT_STREQ(second->GetStatsName(), setter.GetChosen());
    // Returns a copy, because the setter and its chosen string end with this call.
    return std::string(setter.GetChosen());
  };
  SeedRandom(11);
  std::set<std::string> firstThree;
  for (int i = 0; i < 3; ++i) {
    firstThree.insert(draw());
  }
  EXPECT_EQ(firstThree.size(), 3u) << "each string once before any twice";
  // Together with the first three, this makes 300 draws over three strings. Even use means exactly
  // 100 each, not just roughly, since a string is not drawn again while another has been used
  // less.
  for (int i = 3; i < 300; ++i) {
    draw();
  }
  for (const char* s : {"red", "green", "blue"}) {
    EXPECT_EQ(PAttributeSetterRandomString::GetUsageCount(s), 100) << s;
  }

  PAttributeSetterRandomString cleaner;
  // Destroying the setters in draw left the counts alone; FinalCleanup on any one setter clears
  // them, even for strings that were never in its own pool.
  cleaner.FinalCleanup();  // empties the table for every pool
  EXPECT_EQ(PAttributeSetterRandomString::GetUsageCount("red"), 0);

  PAttributeSetterRandomString empty;  // no pool: nothing chosen, nothing set
  empty.GetTargetNodeNames().Add("target");
  empty.SetTargetAttributeName("StatsName");
  target->SetStatsName("kept");
  empty.PreInitOnce(&group);
  EXPECT_STREQ(target->GetStatsName(), "kept");
}

TEST_F(PAttributeSetterTest, ClonesCopyTheirAttributes) {
  PAttributeSetterInt* setter = Setter<PAttributeSetterInt>("Type");
  setter->SetStartValue(3);
  setter->SetEndValue(8);
  setter->SetScriptClassName("S");
  // Given null, Clone makes a new node that the caller has to delete.
  PNode* copy = setter->Clone(nullptr);
  // The type is asserted first because the static_cast below does not check it.
  ASSERT_TRUE(copy->IsOfType(PAttributeSetterInt::s_typeId));
  PAttributeSetterInt* clone = static_cast<PAttributeSetterInt*>(copy);
  EXPECT_STREQ(clone->GetName(), "setter");
  EXPECT_STREQ(clone->GetTargetNodeName(), "target");
  EXPECT_STREQ(clone->GetTargetAttributeName(), "Type");
  EXPECT_EQ(clone->GetStartValue(), 3);
  EXPECT_EQ(clone->GetEndValue(), 8);
  EXPECT_STREQ(clone->GetScriptClassName(), "S");
  delete clone;

  PAttributeSetterRandomString strings;
  strings.GetStringPool().Add("a");
  strings.GetTargetNodeNames().Add("n");
  strings.SetTargetAttributeName("StatsName");
  PAttributeSetterRandomString into;
  into.GetStringPool().Add("old");
  // Given a node, Clone fills it and returns the same pointer. The pool is replaced rather than
  // extended, so "old" is gone and the count is 1.
  EXPECT_EQ(strings.Clone(&into), &into);
  EXPECT_EQ(into.GetStringPool().GetCount(), 1);
  EXPECT_STREQ(into.GetStringPool()[0].c_str(), "a");
  EXPECT_STREQ(into.GetTargetNodeNames()[0].c_str(), "n");
}

TEST_F(PAttributeSetterTest, AttributeChains) {
  PNodeFactory& factory = *GetNodeFactory();
  PAttributeSetterFloat floats;
  PAttributeSetterRandomString strings;
  // The float setter does not expose the script class name or the current time through the
  // factory, whereas the random string setter exposes both.
  EXPECT_EQ(factory.GetAttributeType(&floats, "ScriptClassName"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeType(&floats, "CurrentTime"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeCount(&floats), 4);
  EXPECT_STREQ(factory.GetAttributeName(&floats, 3), "EndValue");
  EXPECT_EQ(factory.GetAttributeType(&strings, "ScriptClassName"), ATTRTYPE_STRING);
  EXPECT_EQ(factory.GetAttributeType(&strings, "CurrentTime"), ATTRTYPE_FLOAT);
  EXPECT_EQ(factory.GetAttributeCount(&strings), 4);
  EXPECT_STREQ(factory.GetAttributeName(&strings, 0), "ScriptClassName");
  EXPECT_STREQ(factory.GetAttributeName(&strings, 3), "StringPool");
  // Setting this attribute adds an entry instead of replacing the pool, so two calls leave two
  // strings.
  factory.SetAttribute(&strings, "StringPool", "x");
  factory.SetAttribute(&strings, "StringPool", "y");
  EXPECT_EQ(strings.GetStringPool().GetCount(), 2);
  const float t = 0.5f;
  // The factory takes a float by address, but a string as the character pointer itself.
  factory.SetAttribute(&strings, "CurrentTime", &t);
  EXPECT_FLOAT_EQ(strings.GetCurrentTime(), 0.5f);
  EXPECT_STREQ(floats.GetTypeName(), "AttributeSetterFloat");
  // Type names are reported without the leading P of the class name, for a base type as well.
  EXPECT_STREQ(floats.GetExtendTypeName(PAniControllerBase::s_typeId), "AniControllerBase");
}

}  // namespace
