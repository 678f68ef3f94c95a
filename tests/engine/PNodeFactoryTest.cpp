/*
 * Tests the node factory, which hands out type ids in order of registration, keeps callbacks per
 * id, and uses them to create nodes and answer attribute requests. The factory is one global
 * object, so the fixture resets it before each test and ids start again at 1. Id 0 stands for the
 * unknown type and doubles as the result of a failed lookup or registration. Callbacks may be
 * stored before their id is registered, but creation needs both.
 */
#include "engine/PNodeFactory.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "LogCapture.h"
#include "TestNodeClasses.h"
#include "engine/PAttributeTypes.h"

namespace {

class PNodeFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { GetNodeFactory()->Reset(); }
  PNodeFactory& factory = *GetNodeFactory();
};

// Both helpers return a new node that the caller has to delete.
PNode* MakeTestBase() { return new PTestBase(); }
PNode* MakeTestLeaf() { return new PTestLeaf(); }

TEST_F(PNodeFactoryTest, IdsFollowRegistrationOrderAfterUnknown) {
  EXPECT_EQ(FindTypeId("Unknown"), 0);
  EXPECT_EQ(RegisterTypeName("PFirst"), 1);
  EXPECT_EQ(RegisterTypeName("PSecond"), 2);
  // The second PFirst takes id 3 and adds to the count, but lookups by name keep giving id 1, so
  // id 3 can be reached only by number.
  EXPECT_EQ(RegisterTypeName("PFirst"), 3);  // a repeated name gets an id of its own
  EXPECT_EQ(factory.GetTypeCount(), 3);
  EXPECT_EQ(FindTypeId("PFirst"), 1) << "first match";
  EXPECT_EQ(FindTypeId("PSecond"), 2);
  EXPECT_EQ(FindTypeId("psecond"), 0) << "case-sensitive";
  EXPECT_EQ(FindTypeId("Unknown"), 0);
  EXPECT_EQ(FindTypeId("PNowhere"), 0);
  EXPECT_EQ(FindTypeId(nullptr), 0);
  EXPECT_STREQ(GetTypeNameById(0), "Unknown");
  EXPECT_STREQ(GetTypeNameById(2), "PSecond");
  EXPECT_STREQ(GetTypeNameById(4), "Unknown");
  EXPECT_STREQ(GetTypeNameById(-1), "Unknown");
  EXPECT_STREQ(GetTypeNameById(100000), "Unknown");
}

TEST_F(PNodeFactoryTest, EveryRegisteredNameFindsItsFirstId) {
  char name[32];
  // With 512 as the limit this loop fills ids 1 to 509 and leaves 510 and 511 for the two special
  // names below.
  for (int i = 1; i < PNodeFactory::kMaxTypes - 2; ++i) {
    std::snprintf(name, sizeof name, "PClass%d", i);
    ASSERT_EQ(RegisterTypeName(name), i);
  }
  EXPECT_EQ(RegisterTypeName("Unknown"), PNodeFactory::kMaxTypes - 2);
  EXPECT_EQ(RegisterTypeName(nullptr), PNodeFactory::kMaxTypes - 1);
  for (int i = 1; i < PNodeFactory::kMaxTypes - 2; ++i) {
    std::snprintf(name, sizeof name, "PClass%d", i);
    ASSERT_EQ(FindTypeId(name), i) << name;
  }
  EXPECT_EQ(FindTypeId("Unknown"), 0) << "the name of id 0";
  EXPECT_EQ(FindTypeId(""), PNodeFactory::kMaxTypes - 1) << "a null name is stored empty";
  EXPECT_EQ(FindTypeId("PClass0"), 0);
  factory.Reset();
  EXPECT_EQ(FindTypeId("PClass1"), 0) << "reset empties the index";
}

TEST_F(PNodeFactoryTest, RegistrationStopsBeforeId512) {
  LogCapture log;
  // Repeated names use up ids like new ones, so a single name is enough to fill the table up to
  // 511.
  for (int i = 1; i < PNodeFactory::kMaxTypes; ++i) {
    ASSERT_EQ(RegisterTypeName("PClass"), i);
  }
  // A refusal returns 0, the id of the unknown type, and leaves the count at 511.
  EXPECT_EQ(RegisterTypeName("POneTooMany"), 0);
  EXPECT_TRUE(log.Contains("POneTooMany refused"));
  EXPECT_EQ(factory.GetTypeCount(), 511);
  EXPECT_EQ(FindTypeId("POneTooMany"), 0);
}

TEST_F(PNodeFactoryTest, SettersStoreAtTheLow16BitsAndRefuseIdsPastTheTables) {
  RegisterTypeName("PTestBase");
  // 0x10001 masked to its low 16 bits is 1, so the callback is stored for id 1 and that id is
  // returned.
  EXPECT_EQ(factory.SetCreateCallback(0x10001, &MakeTestBase), 1);
  PNode* node = factory.CreateNode(1);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->GetTypeName(), "TestBase");
  delete node;

  // A later call for the same id and table replaces the callback.
  factory.SetCreateCallback(1, &MakeTestLeaf);
  node = factory.CreateNode(1);
  EXPECT_STREQ(node->GetTypeName(), "TestLeaf");
  delete node;

  LogCapture log;
  // The refused id comes back just as an accepted one would, so the return value does not show
  // failure; only the log does.
  EXPECT_EQ(factory.SetCreateCallback(512, &MakeTestBase), 512);
  EXPECT_EQ(factory.SetAttributeNameCallback(0xffff, nullptr), 0xffff);
  EXPECT_TRUE(log.Contains("create callback for type id 512 refused"));
  EXPECT_TRUE(log.Contains("attribute name callback for type id 65535 refused"));
}

TEST_F(PNodeFactoryTest, CreateNodeRejectsIdsThatAreNotRegistered) {
  RegisterTypeName("PTestBase");
  factory.SetCreateCallback(1, &MakeTestBase);
  factory.SetCreateCallback(2, &MakeTestBase);  // stored, but id 2 is not registered
  LogCapture log;
  // Creation does not mask the id as the setters do, so 0x10001 is refused although its low 16
  // bits name a registered type.
  for (int id : {0, -1, 2, 511, 512, 0x10001, 1 << 30}) {
    log.Clear();
    EXPECT_EQ(factory.CreateNode(id), nullptr) << id;
    EXPECT_TRUE(log.Contains("is not registered")) << id;
  }
}

TEST_F(PNodeFactoryTest, CreationByName) {
  // SetUp has emptied the factory, so the classes must be registered again before their names can
  // be found.
  ASSERT_TRUE(RegisterTestClasses());
  LogCapture log;
  EXPECT_EQ(factory.CreateNodeByTypeName("PNode"), nullptr) << "a bare PNode is never created";
  EXPECT_EQ(factory.CreateNodeByTypeName("TestLeaf"), nullptr) << "the name carries its P";
  EXPECT_EQ(factory.CreateNodeByTypeName("PNowhere"), nullptr);
  EXPECT_EQ(factory.CreateNodeByTypeName("PTestAbstract"), nullptr);
  EXPECT_EQ(log.Text(), "") << "unknown names and classes without create are not errors";

  PNode* leaf = factory.CreateNodeByTypeName("PTestLeaf");
  ASSERT_NE(leaf, nullptr);
  EXPECT_STREQ(leaf->GetName(), "");
  // A created node carries the id of its own class, not that of its base.
  EXPECT_EQ(leaf->GetUpperType(), FindTypeId("PTestLeaf"));
  delete leaf;
}

TEST_F(PNodeFactoryTest, ClassWithoutAttributeCallbacksGivesTheDefaults) {
  ASSERT_TRUE(RegisterTestClasses());
  PNode* map = factory.CreateNodeByTypeName("PTestMap");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(factory.GetAttributeType(map, "Name"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttribute(map, "Name"), nullptr);
  EXPECT_EQ(factory.SetAttribute(map, "Name", "x"), 0);
  // A class without callbacks counts -1, while a class that has them but lists nothing counts 0.
  // The name differs as well: "unknown" here, an empty string there.
  EXPECT_EQ(factory.GetAttributeCount(map), -1);
  EXPECT_STREQ(factory.GetAttributeName(map, 0), "unknown");
  EXPECT_EQ(factory.GetAttributesSize(map, nullptr, map->GetUpperType()), 0);
  // The null stream is not touched, because there is no callback to write or read anything.
  factory.WriteAttributes(nullptr, map, map->GetUpperType());  // an empty block
  factory.ReadAttributes(nullptr, map, 700);
  EXPECT_STREQ(map->GetName(), "");
  delete map;
}

TEST_F(PNodeFactoryTest, StaticTypeTest) {
  ASSERT_TRUE(RegisterTestClasses());
  const int leaf = PTestLeaf::s_typeId, base = PTestBase::s_typeId;
  EXPECT_TRUE(factory.IsTypeOf(leaf, base));
  EXPECT_TRUE(factory.IsTypeOf(leaf, 1));
  EXPECT_FALSE(factory.IsTypeOf(base, leaf));
  // The unknown type is not even a type of itself, and ids outside the table give false.
  EXPECT_FALSE(factory.IsTypeOf(0, 0));
  EXPECT_FALSE(factory.IsTypeOf(-3, 1));
  EXPECT_FALSE(factory.IsTypeOf(512, 1));
  EXPECT_TRUE(factory.IsTypeOf(PTestMap::s_typeId, 1)) << "import maps keep is-of-type";
}

}  // namespace
