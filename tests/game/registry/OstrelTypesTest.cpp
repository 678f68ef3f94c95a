// The game's classes against their transcribed tables: ids, upper types, counts, the order and
// codes of their own attributes, and the own blocks of fresh nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "GameTypesOnce.h"
#include "OstrelGolden.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNode.h"
#include "engine/PNodeFactory.h"
#include "engine/typenames/PTypeLists.h"
#include "render/stream/PStream.h"

namespace {

using ostrelgolden::AttributeRow;
using ostrelgolden::ClassRow;

// The game's classes are checked here against the rows of their transcribed tables. SetUp
// registers the types before each test, because creating nodes by class name and looking up ids
// both depend on that registration. The table-driven tests take each row, create a fresh node and
// compare the factory's answers with it: ids first, then own block sizes, then attribute codes and
// places. The later tests fix behaviour a table cannot express, such as type chains, names that
// stop partway up a chain, and the scratch memory behind attribute gets.
class OstrelTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameTypesOnce(); }

  // The caller owns the node. A name the factory does not know gives an empty pointer, which the
  // "MissionItem" check below relies on.
  static std::unique_ptr<PNode> Create(const std::string& className) {
    return std::unique_ptr<PNode>(GetNodeFactory()->CreateNodeByTypeName(className.c_str()));
  }

  // Returns the size the factory reports for the attributes of the class with this id, so passing
  // the row's own id leaves the blocks of its upper types out. The stream has to be open for
  // writing before it is handed over.
  static int OwnBlock(PNode& node, int id) {
    PStream stream;
    stream.OpenWriteMemory();
    const int size = GetNodeFactory()->GetAttributesSize(&node, &stream, id);
    stream.Close();
    return size;
  }
};

TEST_F(OstrelTypesTest, IdsRunOnFromTheEditorsAndTheImportMapsFollow) {
  const std::vector<ClassRow> rows = ostrelgolden::Classes();
  // Stops the test here on a wrong count, since front() and back() on an empty table would be
  // undefined.
  ASSERT_EQ(rows.size(), 142u);
  EXPECT_EQ(rows.front().id, kCementTypeList.LastId() + 1);
  // 142 consecutive ids end 141 above the first.
  EXPECT_EQ(rows.back().id, rows.front().id + 141);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, kOstrelTypeList.firstId + int(i));
    EXPECT_EQ(FindTypeId(rows[i].className.c_str()), rows[i].id) << rows[i].className;
  }
  EXPECT_EQ(FindTypeId("PIMapAttributeSetterFloatByCharRefIndex"), 495);
  // Registering one more type anywhere raises this count, even when the ids above stay put.
  EXPECT_EQ(GetNodeFactory()->GetTypeCount(), 495);
}

// Every built class: all ten callbacks, its type name, upper type, count and own block.
TEST_F(OstrelTypesTest, EveryClassMatchesItsRow) {
  PNodeFactory& factory = *GetNodeFactory();
  for (const ClassRow& row : ostrelgolden::Classes()) {
    SCOPED_TRACE(row.className);
    const int id = row.id;
    std::unique_ptr<PNode> node = classgolden::CreateCheckedAgainstRow(row);
    ASSERT_NE(node, nullptr);
    // stoi takes the leading number and stops at the first other character, so "40 + length of X"
    // gives 40; the text after it is handled by the loop.
    int bytes = std::stoi(row.block);
    // "+ length of <Attribute>": the string attribute's default counts too.
    for (std::size_t at = row.block.find("length of "); at != std::string::npos;
         at = row.block.find("length of ", at + 1)) {
      const std::size_t start = at + std::strlen("length of ");
      // When the name ends the text, find gives npos and the substr below simply takes the rest.
      const std::size_t end = row.block.find(' ', start);
      const std::string name = row.block.substr(start, end - start);
      const auto* value = static_cast<const char*>(factory.GetAttribute(node.get(), name.c_str()));
      // A string attribute without a value adds nothing, the same as an empty one.
      bytes += value != nullptr ? int(std::strlen(value)) : 0;
    }
    if (row.className == "PKWProfile") {  // the preferences node's whole record
      PStream stream;
      stream.OpenWriteMemory();
      bytes += static_cast<PNode*>(factory.GetAttribute(node.get(), "Preferences"))
                   ->GetStreamSize(&stream);
      stream.Close();
    }
    EXPECT_EQ(OwnBlock(*node, id), bytes);
  }
}

// Own attributes: type code by name, and the enumerated ones at the count of the chain above
// plus their position, in list order; those reached by name only are not enumerated.
TEST_F(OstrelTypesTest, OwnAttributesHaveTheirCodesAndPlaces) {
  PNodeFactory& factory = *GetNodeFactory();
  for (const ClassRow& row : ostrelgolden::Classes()) {
    SCOPED_TRACE(row.className);
    std::unique_ptr<PNode> node = Create(row.className);
    const std::vector<AttributeRow> own = ostrelgolden::AttributesOf(row.className);
    int enumerated = 0;
    for (const AttributeRow& a : own) {
      // A negative index marks an attribute reached by name only; the comparison adds 1 for the
      // others.
      enumerated += a.index >= 0;
    }
    // The row's count covers the whole chain. With 12 enumerated in all and 3 of them own, the own
    // ones start at 9 and fill 9 to 11.
    const int first = row.enumerated - enumerated;
    ASSERT_GE(first, 0);
    for (const AttributeRow& a : own) {
      EXPECT_EQ(factory.GetAttributeType(node.get(), a.name.c_str()), a.code) << a.name;
      if (a.index >= 0) {
        EXPECT_STREQ(factory.GetAttributeName(node.get(), first + a.index), a.name.c_str());
      } else {
        // Searches the whole chain's range, so a name-only attribute may not turn up under an
        // upper type's places either.
        for (int i = 0; i < row.enumerated; ++i) {
          EXPECT_STRNE(factory.GetAttributeName(node.get(), i), a.name.c_str());
        }
      }
    }
    // One past the end and -1 both answer an empty string, not null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(factory.GetAttributeName(node.get(), row.enumerated), "");
    EXPECT_STREQ(factory.GetAttributeName(node.get(), -1), "");
  }
}

TEST_F(OstrelTypesTest, TypeChainsFollowTheUpperTypes) {
  std::unique_ptr<PNode> ball = Create("PUFODebrisBallController");
  for (const char* yes : {"PUFODebrisBallController", "PUFOBallController", "PUFOItemController",
                          "PItemController", "PStateMachine", "PBehaviour", "PDNode", "PNode"}) {
    EXPECT_TRUE(ball->IsOfType(FindTypeId(yes))) << yes;
  }
  // A class outside the ball's chain must be refused, though its name looks related.
  EXPECT_FALSE(ball->IsOfType(FindTypeId("PUFOMagnetController")));
  std::unique_ptr<PNode> radar = Create("PCoinRadar");
  EXPECT_TRUE(radar->IsOfType(FindTypeId("PBehaviour")));
  EXPECT_FALSE(radar->IsOfType(FindTypeId("PParticleField")));

  std::unique_ptr<PNode> item = Create("PMissionItem");
  ASSERT_NE(item, nullptr);
  // The reported type name differs from the registered class name here, so it cannot be used to
  // create another such node.
  EXPECT_STREQ(item->GetTypeName(), "MissionItem");
  EXPECT_EQ(Create("MissionItem"), nullptr);
}

// Names answered through the chain, and the two classes whose names continue above their upper
// type.
TEST_F(OstrelTypesTest, NamesFallThroughTheChain) {
  PNodeFactory& factory = *GetNodeFactory();
  struct Case {
    const char* className;
    const char* attribute;
    int code;
  };
  // ATTRTYPE_UNKNOWN means the lookup found no such name for the class. "Reserved" is one of
  // these: the mission's block has a slot for it, but no attribute name reaches it.
  const Case cases[] = {
      {"PMissionItem", "Children", ATTRTYPE_UNKNOWN},
      {"PKWProfileStat", "Children", ATTRTYPE_NODE_LIST},
      {"PMissionItem", "Name", ATTRTYPE_STRING},
      {"PKWMenuOptions", "Title", ATTRTYPE_STRING},
      {"PMenuCampaignSelect", "Title", ATTRTYPE_UNKNOWN},
      {"PMenuCampaignSelect", "StateIndex", ATTRTYPE_INT},
      {"PDebrisBall", "StateIndex", ATTRTYPE_UNKNOWN},
      {"PDebrisBall", "ScriptClassName", ATTRTYPE_STRING},
      {"PTrafficLight", "StateIndex", ATTRTYPE_INT},
      {"PCraneController", "AllowedCharRefs", ATTRTYPE_STRING_LIST},
      {"POstrelMission", "Reserved", ATTRTYPE_UNKNOWN},
      {"PKWProfileManager", "Profiles", ATTRTYPE_NODE_LIST},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PNode> node = Create(c.className);
    EXPECT_EQ(factory.GetAttributeType(node.get(), c.attribute), c.code)
        << c.className << " " << c.attribute;
  }
  std::unique_ptr<PNode> ball = Create("PDebrisBall");
  EXPECT_EQ(factory.GetAttribute(ball.get(), "StateIndex"), nullptr);
  // The inherited name takes place 0 and the class's own follow from 1; the unanswered StateIndex
  // uses up no place.
  EXPECT_STREQ(factory.GetAttributeName(ball.get(), 0), "ScriptClassName");
  EXPECT_STREQ(factory.GetAttributeName(ball.get(), 1), "RadiusStart");
  std::unique_ptr<PNode> campaigns = Create("PMenuCampaignSelect");
  const char* title = "x";
  // Setting a name the class does not answer is harmless and leaves nothing behind for the get.
  factory.SetAttribute(campaigns.get(), "Title", title);
  EXPECT_EQ(factory.GetAttribute(campaigns.get(), "Title"), nullptr);
}

// Gets of one kind share one scratch: the second overwrites what the first pointed at.
TEST_F(OstrelTypesTest, GetsOfOneKindShareOneScratch) {
  PNodeFactory& factory = *GetNodeFactory();
  std::unique_ptr<PNode> mission = Create("POstrelMission");
  const int type = 2;
  const int reward = 500;
  factory.SetAttribute(mission.get(), "MissionType", &type);
  factory.SetAttribute(mission.get(), "ContractReward", &reward);
  // The pointer is good only until the next int get, so a caller that needs both values must copy
  // the first.
  const int* first = static_cast<const int*>(factory.GetAttribute(mission.get(), "MissionType"));
  EXPECT_EQ(*first, 2);
  const int* second =
      static_cast<const int*>(factory.GetAttribute(mission.get(), "ContractReward"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(*first, 500);
  std::unique_ptr<PNode> camera = Create("POstrelCamera");
  std::unique_ptr<PNode> ball = Create("PDebrisBall");
  // Two nodes of unrelated classes give the same address, so the scratch belongs to neither node
  // nor class. It is a different one from the int scratch, as the last check shows.
  const void* speed = factory.GetAttribute(camera.get(), "CameraMoveSpeed");
  EXPECT_EQ(speed, factory.GetAttribute(ball.get(), "Heat"));
  EXPECT_NE(speed, static_cast<const void*>(first));
}

}  // namespace
