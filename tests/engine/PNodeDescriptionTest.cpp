/*
 * Drives the attribute and script rows of the test node classes through live nodes and through
 * their class info. A request by name starts at the node's own class and passes up a chain of
 * classes until a row answers it, so a value set on a leaf may land in a member of its base.
 * Values travel as untyped pointers, which means that caller and row must agree on the type behind
 * the name. Depending on the row, a get returns the address of the member, the referenced node
 * itself, or a shared scratch value that a later get overwrites.
 */
#include "engine/PNodeDescription.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestNodeClasses.h"

namespace {

class PNodeDescriptionTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the framework skip the test body, so no test runs on
  // unregistered classes.
  void SetUp() override { ASSERT_TRUE(RegisterTestClasses()); }

  // The cast is unchecked, so T must be the type the attribute really points to. On null the
  // helper records a failure and returns a zero value, which lets the test go on without a null
  // dereference.
  template <class T>
  static T Read(PNode& node, const char* name) {
    void* p = node.GetAttribute(name);
    EXPECT_NE(p, nullptr) << name;
    return p != nullptr ? *static_cast<T*>(p) : T{};
  }
};

TEST_F(PNodeDescriptionTest, TypeCodesFollowTheRowsThenTheChain) {
  PTestLeaf leaf;
  // The leaf answers the names up to FirstFriend itself, Speed and Color come from its base, and
  // Name comes from PNode. Names match by exact case, so "name" is unknown.
  struct Case {
    const char* name;
    int type;
  } cases[] = {
      {"Level", ATTRTYPE_INT},         {"Ratio", ATTRTYPE_FLOAT},
      {"Open", ATTRTYPE_BOOL},         {"Title", ATTRTYPE_STRING},
      {"Offset", ATTRTYPE_FLOAT3},     {"Friends", ATTRTYPE_NODE_LIST},
      {"FirstFriend", ATTRTYPE_NODE},  {"Speed", ATTRTYPE_FLOAT},
      {"Color", ATTRTYPE_FLOAT4},      {"Rotation", ATTRTYPE_QUATERNION},
      {"Ints", ATTRTYPE_INT_LIST},     {"Strings", ATTRTYPE_STRING_LIST},
      {"Floats", ATTRTYPE_FLOAT_LIST}, {"Nodes", ATTRTYPE_NODE_LIST},
      {"Name", ATTRTYPE_STRING},       {"name", ATTRTYPE_UNKNOWN},
      {"Missing", ATTRTYPE_UNKNOWN},   {"", ATTRTYPE_UNKNOWN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leaf.GetAttributeType(c.name), c.type) << c.name;
  }
}

TEST_F(PNodeDescriptionTest, DataMembersAreSetAndReadInPlace) {
  PTestBase node;
  float speed = 4.0f;
  // The value 7 tells the two bool kinds apart: the one-byte flag only becomes true, while the
  // 32-bit switch keeps 7.
  int count = -9, on = 7;
  PVec3 position{5, 6, 7};
  PVec4 color{1, 0, 1, 0.5f};
  node.SetAttribute("Speed", &speed);
  node.SetAttribute("Count", &count);
  node.SetAttribute("Flag", &on);
  node.SetAttribute("Switch", &on);
  node.SetAttribute("Label", "road");
  node.SetAttribute("Position", &position);
  node.SetAttribute("Color", &color);
  EXPECT_EQ(node.m_speed, 4.0f);
  EXPECT_EQ(node.m_count, -9);
  EXPECT_TRUE(node.m_flag);
  EXPECT_EQ(node.m_switch, 7) << "a 32-bit bool stores the whole value";
  EXPECT_STREQ(node.m_label.c_str(), "road");
  EXPECT_EQ(node.m_position.z, 7.0f);
  EXPECT_EQ(node.m_color.w, 0.5f);

  EXPECT_EQ(node.GetAttribute("Speed"), &node.m_speed);
  EXPECT_EQ(node.GetAttribute("Count"), &node.m_count);
  EXPECT_EQ(node.GetAttribute("Switch"), &node.m_switch);
  EXPECT_EQ(node.GetAttribute("Label"), node.m_label.c_str());
  EXPECT_EQ(node.GetAttribute("Position"), &node.m_position);
  EXPECT_EQ(node.GetAttribute("Rotation"), &node.m_rotation);
  EXPECT_EQ(Read<int>(node, "Flag"), 1) << "a one-byte bool reads as a full int";
  // The pointer leads to the shared scratch value and not into the node, so writing through it
  // would not change the flag.
  EXPECT_EQ(node.GetAttribute("Flag"), &PAttributeScratch::boolValue);
  EXPECT_EQ(node.GetAttribute("Nothing"), nullptr);
  EXPECT_EQ(node.SetAttribute("Nothing", &count), 0);
}

TEST_F(PNodeDescriptionTest, ListSetsAppendAndGetsGiveTheListObject) {
  PTestBase node;
  int one = 1, two = 2;
  float half = 0.5f;
  node.SetAttribute("Ints", &one);
  node.SetAttribute("Ints", &two);
  node.SetAttribute("Floats", &half);
  node.SetAttribute("Strings", "a");
  node.SetAttribute("Strings", "b");
  PNode* child = new PTestLeaf();
  node.SetAttribute("Nodes", child);
  node.SetAttribute("Nodes", child);  // appended again: the list does not check
  ASSERT_EQ(node.m_ints.GetCount(), 2);
  EXPECT_EQ(node.m_ints[1], 2);
  EXPECT_EQ(node.m_floats[0], 0.5f);
  ASSERT_EQ(node.m_strings.GetCount(), 2);
  EXPECT_STREQ(node.m_strings[1].c_str(), "b");
  EXPECT_EQ(node.m_nodes.GetCount(), 2);
  EXPECT_EQ(node.GetAttribute("Ints"), &node.m_ints);
  EXPECT_EQ(node.GetAttribute("Strings"), &node.m_strings);
  EXPECT_EQ(node.GetAttribute("Nodes"), &node.m_nodes);
  // Takes the duplicate out again, so the list holds the child once when the node is destroyed at
  // the end of the test.
  node.m_nodes.RemoveAt(1);

  // A node reference of a typed member takes only nodes of its class.
  LogCapture log;
  PTestBase other;
  node.SetAttribute("Partner", &other);
  EXPECT_EQ(node.m_partner, nullptr);
  EXPECT_TRUE(log.Contains("is not a TestLeaf"));
  node.SetAttribute("Partner", child);
  EXPECT_EQ(node.m_partner, child);
  // A node reference gives the node itself and not the address of the member, unlike Speed or
  // Position above.
  EXPECT_EQ(node.GetAttribute("Partner"), child);
}

TEST_F(PNodeDescriptionTest, AccessorFunctionsAndComputedValues) {
  PTestLeaf leaf;
  int level = 12, open = 3;
  float ratio = 2.0f;
  PVec3 offset{1, 1, 2};
  leaf.SetAttribute("Level", &level);
  leaf.SetAttribute("Ratio", &ratio);
  leaf.SetAttribute("Open", &open);
  leaf.SetAttribute("Title", "long title");
  leaf.SetAttribute("Offset", &offset);
  EXPECT_EQ(leaf.m_level, 12);
  EXPECT_EQ(leaf.m_ratio, 2.0f);
  EXPECT_TRUE(leaf.m_open) << "a bool setter gets value != 0";
  EXPECT_STREQ(leaf.m_title.c_str(), "long title");
  EXPECT_EQ(leaf.m_offset.z, 2.0f);

  EXPECT_EQ(Read<int>(leaf, "Level"), 12);
  EXPECT_EQ(Read<float>(leaf, "Ratio"), 2.0f);
  EXPECT_EQ(Read<int>(leaf, "Open"), 1);
  EXPECT_STREQ(static_cast<const char*>(leaf.GetAttribute("Title")), "long title");
  EXPECT_EQ(Read<PVec3>(leaf, "Offset").x, 1.0f);

  // Computed gets share one scratch value per kind: the first pointer shows the second.
  int* first = static_cast<int*>(leaf.GetAttribute("Level"));
  leaf.m_count = 2;
  // The first pointer read 12 for Level until this get wrote 200 over it, computed from an m_count
  // of 2. A caller that needs both values must copy the first before asking for the second.
  int* second = static_cast<int*>(leaf.GetAttribute("Count"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(*first, 200) << "the class's own Count hides the base's";

  // Count has no set case in the leaf: the name passes on to the base's member.
  int five = 5;
  leaf.SetAttribute("Count", &five);
  EXPECT_EQ(leaf.m_count, 5);

  // Lambdas for special cases.
  int zero = 0;
  leaf.SetAttribute("Secret", &zero);
  // A set of 0 reads back as 1, so this pair does not simply store and return the value.
  EXPECT_EQ(Read<int>(leaf, "Secret"), 1);
}

TEST_F(PNodeDescriptionTest, TypedNodeListSetterRefusesOtherClasses) {
  PTestLeaf leaf, friendLeaf;
  PTestBase stranger;
  LogCapture log;
  // The class is checked before the append, so a refused node leaves the list as it was and only a
  // log line tells of it.
  leaf.SetAttribute("Friends", &stranger);
  EXPECT_TRUE(leaf.m_friends.IsEmpty());
  EXPECT_TRUE(log.Contains("is not a TestLeaf"));
  leaf.SetAttribute("Friends", &friendLeaf);
  ASSERT_EQ(leaf.m_friends.GetCount(), 1);
  EXPECT_EQ(leaf.GetAttribute("FirstFriend"), &friendLeaf);
  EXPECT_EQ(leaf.GetAttribute("Friends"), &leaf.m_friends);
  // The row's list operations walk the list in its own array type.
  const PAttrRow* row = GetNodeFactory()->GetAttributeRow(&leaf, "Friends");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->list, nullptr);
  EXPECT_EQ(row->list->type, ATTRTYPE_NODE_LIST);
  // The list operations take the untyped address of the list, so the caller must pass the very
  // member that belongs to the row.
  EXPECT_EQ(row->list->count(&leaf.m_friends), 1);
  EXPECT_EQ(row->list->at(&leaf.m_friends, 0), &friendLeaf);
  // FirstFriend has no set: passed on, and nobody further up knows it.
  leaf.SetAttribute("FirstFriend", &stranger);
  EXPECT_EQ(leaf.m_friends.GetCount(), 1);
}

TEST_F(PNodeDescriptionTest, NameGoesThroughTheChainToPNode) {
  PTestLeaf leaf;
  leaf.SetAttribute("Name", "guide");
  EXPECT_STREQ(leaf.GetName(), "guide");
  // Pointers are compared here, not text: the get hands out the same characters as GetName,
  // without a copy.
  EXPECT_EQ(leaf.GetAttribute("Name"), leaf.GetName());

  PTestOwnName own;
  EXPECT_EQ(own.GetAttributeType("Name"), ATTRTYPE_STRING);
  EXPECT_EQ(own.GetAttributeType("Speed"), ATTRTYPE_UNKNOWN) << "its chain ends in itself";
  own.SetAttribute("Name", "mine");
  EXPECT_STREQ(own.GetName(), "mine");

  // This class answers no names and passes none on, so even Name is unknown and a set of it is
  // dropped without effect.
  PTestSilent silent;
  EXPECT_EQ(silent.GetAttributeType("Name"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(silent.GetAttribute("Name"), nullptr);
  silent.SetAttribute("Name", "ignored");
  EXPECT_STREQ(silent.GetName(), "");
  EXPECT_EQ(GetNodeFactory()->GetAttributeCount(&silent), 0);
}

TEST_F(PNodeDescriptionTest, SetGetAndTypeMayGoToDifferentClasses) {
  // Set, get and type each have their own next class here, so one name can be known to one request
  // and unknown to another.
  PTestSplit split;
  float speed = 9.0f;
  int level = 3;
  split.SetAttribute("Speed", &speed);  // set goes straight to PNode
  // The set of 9 never reaches the base's row, because PNode does not know Speed. The member keeps
  // its initial 1.5.
  EXPECT_EQ(split.m_speed, 1.5f);
  split.SetAttribute("Name", "n");
  EXPECT_STREQ(split.GetName(), "n");
  EXPECT_EQ(split.GetAttribute("Speed"), &split.m_speed);  // get skips the leaf
  EXPECT_EQ(split.GetAttribute("Level"), nullptr);
  // The row lookup follows the get chain.
  const PAttrRow* speedRow = GetNodeFactory()->GetAttributeRow(&split, "Speed");
  ASSERT_NE(speedRow, nullptr);
  EXPECT_EQ(speedRow->get(&split), &split.m_speed);
  EXPECT_EQ(GetNodeFactory()->GetAttributeRow(&split, "Level"), nullptr);
  EXPECT_EQ(split.GetAttributeType("Level"), ATTRTYPE_INT);  // type keeps the upper type
  split.SetAttribute("Level", &level);
  // The type request reports an int, yet the set goes to PNode and is lost, so the level stays 7.
  // A known type is no proof that a set will work.
  EXPECT_EQ(split.m_level, 7);
}

TEST_F(PNodeDescriptionTest, EnumerationListsTheBaseFirstThenOwnRowsByIndex) {
  PTestLeaf leaf;
  PNodeFactory& factory = *GetNodeFactory();
  // Seven names come from the base, then Ratio at index 7 and Level at index 8. The leaf's order
  // follows the listed index and not the row order, in which Level comes first. Rows such as Title
  // can be looked up by name but are not enumerated.
  const char* expected[] = {"Speed", "Count",    "Label", "Ints", "Strings",
                            "Nodes", "Position", "Ratio", "Level"};
  ASSERT_EQ(factory.GetAttributeCount(&leaf), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(factory.GetAttributeName(&leaf, i), expected[i]);
  }
  // An index outside the list gives an empty string and not null, so the result can be compared
  // without a check.
  EXPECT_STREQ(factory.GetAttributeName(&leaf, 9), "");
  EXPECT_STREQ(factory.GetAttributeName(&leaf, -1), "");

  PTestSplit split;  // its list comes from PTestBase
  // The leaf's Ratio and Level are left out, which makes 7 names instead of 9.
  EXPECT_EQ(factory.GetAttributeCount(&split), 7);
  EXPECT_STREQ(factory.GetAttributeName(&split, 6), "Position");
  EXPECT_STREQ(factory.GetAttributeName(&split, 7), "");

  PNode node;
  // PNode does answer Name, but the row is not listed, so the count is 0.
  EXPECT_EQ(factory.GetAttributeCount(&node), 0);
  EXPECT_STREQ(factory.GetAttributeName(&node, 0), "");
}

TEST_F(PNodeDescriptionTest, ClassInfoCarriesNamesAndRows) {
  const PNodeClassInfo& info = PTestLeaf::GetClassInfo();
  EXPECT_STREQ(info.className, "PTestLeaf");
  EXPECT_STREQ(info.typeName, "TestLeaf");
  EXPECT_EQ(&info.upper(), &PTestBase::GetClassInfo());
  // The upper link is a function that returns the next class info, and it is null at the root.
  // Code that walks up must test it before calling it.
  EXPECT_EQ(PNode::GetClassInfo().upper, nullptr);
  EXPECT_EQ(info.rowCount, 9);
  EXPECT_STREQ(info.rows[0].name, "Level");
  // The listed index counts on from the base's names, so 8 is the position of Level in the whole
  // enumeration.
  EXPECT_EQ(info.rows[0].listed, 8);
  EXPECT_FALSE(info.importMap);
  EXPECT_TRUE(PTestMap::GetClassInfo().importMap);
  // PNode has a create function that can be called, but it yields null, so having one does not
  // promise a node.
  EXPECT_EQ(PNode::GetClassInfo().create(), nullptr);
}

TEST_F(PNodeDescriptionTest, PNodeDescribesOnlyItsName) {
  PNode node;
  EXPECT_EQ(node.GetAttributeType("Name"), ATTRTYPE_STRING);
  EXPECT_EQ(node.GetAttributeType("Children"), ATTRTYPE_UNKNOWN);
  node.SetAttribute("Name", "root");
  EXPECT_STREQ(static_cast<const char*>(node.GetAttribute("Name")), "root");
  EXPECT_EQ(GetNodeFactory()->GetAttributesSize(&node, nullptr, 1), 0);
  EXPECT_EQ(node.GetAttributesSize(nullptr), 0);
}

}  // namespace

namespace {

// The names of a class's own script rows, in order.
std::string ScriptNames(const PNodeClassInfo& info) {
  // A space follows each name, the last one too, so an expected string must end in a space.
  std::string names;
  for (int i = 0; i < info.scriptRowCount; ++i) {
    names += std::string(info.scriptRows[i].name) + " ";
  }
  return names;
}

// Searches only the class's own script rows by exact name and does not climb to the upper class.
const PScriptRow& ScriptRow(const PNodeClassInfo& info, const char* name) {
  for (int i = 0; i < info.scriptRowCount; ++i) {
    if (std::strcmp(info.scriptRows[i].name, name) == 0) {
      return info.scriptRows[i];
    }
  }
  // Static, because the function returns a reference that must outlive the call.
  static const PScriptRow kNone = PScript::EndOfChain();
  ADD_FAILURE() << "no script row " << name;
  return kNone;
}

}  // namespace

TEST_F(PNodeDescriptionTest, PropertyRowsGiveTheAttributeAndItsScriptPairInListOrder) {
  const PNodeClassInfo& info = PTestProperty::GetClassInfo();
  // A property puts its two script methods where it stands in the list, and either may come first:
  // Gain has its getter first, Level its setter. Reset stands between them without being an
  // attribute.
  EXPECT_EQ(ScriptNames(info), "GetGain SetGain Reset SetLevel GetLevel GetLabel SetLabel ");
  ASSERT_EQ(info.rowCount, 2);
  EXPECT_STREQ(info.rows[0].name, "Gain");
  EXPECT_STREQ(info.rows[1].name, "Level");

  PTestProperty node;
  EXPECT_EQ(node.GetAttributeType("Gain"), ATTRTYPE_FLOAT);
  EXPECT_EQ(node.GetAttributeType("Level"), ATTRTYPE_INT);
  EXPECT_EQ(node.GetAttributeType("Label"), ATTRTYPE_UNKNOWN);  // a script pair only
  // Gain has a type and a row but is not listed, so only Level is enumerated.
  EXPECT_EQ(GetNodeFactory()->GetAttributeCount(&node), 1);
  EXPECT_STREQ(GetNodeFactory()->GetAttributeName(&node, 0), "Level");

  // The attribute and the script methods reach the same value.
  PScriptRowArg arg{};
  PScriptResult result;
  arg.i = 7;
  ScriptRow(info, "SetLevel").call(&node, &arg, result);
  EXPECT_EQ(result.kind, PScriptResult::kOne);
  EXPECT_EQ(Read<int>(node, "Level"), 7);
  const int level = 3;
  node.SetAttribute("Level", &level);
  // A getter takes no arguments, so null is passed for them. The result's kind tells which of its
  // fields holds the value.
  ScriptRow(info, "GetLevel").call(&node, nullptr, result);
  EXPECT_EQ(result.kind, PScriptResult::kInt);
  EXPECT_EQ(result.i, 3);

  arg.s = "north";
  ScriptRow(info, "SetLabel").call(&node, &arg, result);
  ScriptRow(info, "GetLabel").call(&node, nullptr, result);
  EXPECT_EQ(result.kind, PScriptResult::kString);
  EXPECT_STREQ(result.s, "north");
}

TEST_F(PNodeDescriptionTest, PropertyAttributeSetMayCheckWhatScriptsSetFreely) {
  const PNodeClassInfo& info = PTestProperty::GetClassInfo();
  PTestProperty node;
  const float refused = -2.0f, taken = 0.5f;
  node.SetAttribute("Gain", &refused);
  // The attribute's set turns -2 down and the gain stays at its initial 1. The script method
  // further down stores the same -2 unchecked, so code that reads the gain cannot rely on the
  // attribute's limit.
  EXPECT_EQ(node.GetGain(), 1.0f);
  node.SetAttribute("Gain", &taken);
  EXPECT_EQ(Read<float>(node, "Gain"), 0.5f);
  PScriptRowArg arg{};
  arg.f = -2.0f;
  PScriptResult result;
  ScriptRow(info, "SetGain").call(&node, &arg, result);
  EXPECT_EQ(node.GetGain(), -2.0f);
  ScriptRow(info, "GetGain").call(&node, nullptr, result);
  EXPECT_EQ(result.kind, PScriptResult::kFloat);
  EXPECT_EQ(result.f, -2.0f);
}
