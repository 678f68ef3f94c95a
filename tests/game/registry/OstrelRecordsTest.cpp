// The game's classes as binary node records and XML node elements: every class round trips
// with its own attributes filled, damaged records are refused with a logged error, and the
// tables' quirks hold in get, set, write and read.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "LogCapture.h"
#include "OstrelGolden.h"
#include "core/PStdArray.h"
#include "core/PStringArray.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNode.h"
#include "engine/PNodeFactory.h"
#include "engine/PXmlNodes.h"
#include "game/campaign/PKWProfile.h"
#include "game/world/PHazards.h"
#include "render/stream/PStream.h"

namespace {

using classgolden::BlockBuilder;
using classgolden::Bytes;
using classgolden::Create;
using classgolden::Factory;
using classgolden::Fill;
using classgolden::OwnBlock;
using classgolden::ReadBack;
using classgolden::ReadOwnBlock;
using classgolden::Record;
using classgolden::XmlText;
using ostrelgolden::AttributeRow;

class OstrelRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameTypesOnce(); }
};

// Every class filled: its record is as long as its size, reads back into the same record, and
// its XML element reads back into the same element.
TEST_F(OstrelRecordsTest, EveryClassRoundTripsAsRecordAndXml) {
  for (const ostrelgolden::ClassRow& row : ostrelgolden::Classes()) {
    SCOPED_TRACE(row.className);
    std::unique_ptr<PNode> node = Create(row.className);
    ASSERT_NE(node, nullptr);
    node->SetName("n1");
    Fill(*node, ostrelgolden::AttributesOf(row.className));
    const Bytes bytes = Record(*node);
    std::unique_ptr<PNode> copy = ReadBack(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetTypeName(), node->GetTypeName());
    EXPECT_EQ(Record(*copy), bytes);

    const std::string xml = XmlText(*node);
    std::unique_ptr<TiXmlElement> element(NodeToXmlElement(node.get()));
    std::unique_ptr<PNode> fromXml(XmlElementToNode(element.get()));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(XmlText(*fromXml), xml);
  }
}

// A record cut short or claiming less than it holds is refused with a logged error; nothing
// of it is kept.
TEST_F(OstrelRecordsTest, DamagedRecordsAreRefusedAndLogged) {
  for (const ostrelgolden::ClassRow& row : ostrelgolden::Classes()) {
    SCOPED_TRACE(row.className);
    std::unique_ptr<PNode> node = Create(row.className);
    Fill(*node, ostrelgolden::AttributesOf(row.className));
    const Bytes bytes = Record(*node);
    Bytes cut(bytes.begin(), bytes.end() - 1);
    Bytes lying = bytes;
    std::int32_t size = 0;
    std::memcpy(&size, lying.data() + 4, 4);
    size -= 1;
    std::memcpy(lying.data() + 4, &size, 4);
    for (const Bytes* damaged : {&cut, &lying}) {
      LogCapture log;
      EXPECT_EQ(ReadBack(*damaged), nullptr);
      EXPECT_TRUE(log.Contains("node record in '(memory)'")) << log.Text();
    }
  }
}

TEST_F(OstrelRecordsTest, AListCountBeyondTheRecordIsRefused) {
  std::unique_ptr<PNode> mission = Create("POstrelMission");
  const int score = 10;
  Factory().SetAttribute(mission.get(), "RankScores", &score);
  Bytes bytes = Record(*mission);
  // The rank scores' count: after the header, the name, the behaviour's and the state
  // machine's blocks and the mission's nine values before it; find it by its one entry.
  std::int32_t count = 1;
  std::int32_t entry = 10;
  Bytes pattern(8);
  std::memcpy(pattern.data(), &count, 4);
  std::memcpy(pattern.data() + 4, &entry, 4);
  auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, bytes.end());
  const std::int32_t huge = 1 << 28;
  std::memcpy(&*at, &huge, 4);
  LogCapture log;
  EXPECT_EQ(ReadBack(bytes), nullptr);
  EXPECT_TRUE(log.Contains("RankScores")) << log.Text();
}

// The mission against a block made by hand: CoinCount stored but answered and written as -1,
// the reserved slot kept.
TEST_F(OstrelRecordsTest, MissionBlockKeepsItsReservedSlotAndHidesItsCoins) {
  BlockBuilder block;
  block.Str("city1").Str("layerA").Int(1).Float(60.0f).Int(7);  // CoinCount 7
  block.Int(1000).Int(2).Int(30).Int(4);
  block.Int(2).Int(100).Int(50);  // RankScores
  block.Int(1).Int(3).Str("Car").Str("night").Int(0);
  block.Int(1).Int(9);         // HintFailCounts
  block.Int(0);                // the reserved slot
  block.Int(1).Str("x");       // UnlockedExtras
  block.Int(1).Int(0).Int(0);  // the flags, no start items
  std::unique_ptr<PNode> mission = Create("POstrelMission");
  ReadOwnBlock(*mission, block.bytes);
  EXPECT_EQ(*static_cast<const int*>(Factory().GetAttribute(mission.get(), "CoinCount")), -1);
  EXPECT_STREQ(static_cast<const char*>(Factory().GetAttribute(mission.get(), "LevelSkinName")),
               "night");
  Bytes expected = block.bytes;
  const std::int32_t minusOne = -1;
  std::memcpy(expected.data() + 4 + 5 + 4 + 6 + 4 + 4, &minusOne, 4);
  EXPECT_EQ(OwnBlock(*mission), expected);

  const int five = 5;
  Factory().SetAttribute(mission.get(), "CoinCount", &five);
  EXPECT_EQ(*static_cast<const int*>(Factory().GetAttribute(mission.get(), "CoinCount")), -1);
  // A new mission holds 1 in the reserved slot.
  std::unique_ptr<PNode> fresh = Create("POstrelMission");
  const Bytes own = OwnBlock(*fresh);
  std::int32_t reserved = 0;
  std::memcpy(&reserved, own.data() + own.size() - 4 * 5, 4);
  EXPECT_EQ(reserved, 1);
}

// A profile's block read into a fresh profile fills the preferences node that profile owns.
TEST_F(OstrelRecordsTest, ProfileBlockFillsTheOwnPreferences) {
  std::unique_ptr<PNode> profile = Create("PKWProfile");
  Factory().SetAttribute(profile.get(), "ProfileName", "ann");
  auto* prefs = static_cast<PNode*>(Factory().GetAttribute(profile.get(), "Preferences"));
  Factory().SetAttribute(prefs, "LastCampaign", "europe");
  const int seen = 4;
  Factory().SetAttribute(prefs, "TutorialMessagesDisplayed", &seen);
  std::unique_ptr<PNode> stat = Create("PKWProfileStat");
  Factory().SetAttribute(profile.get(), "Stats", stat.release());
  const Bytes block = OwnBlock(*profile);

  std::unique_ptr<PNode> fresh = Create("PKWProfile");
  auto* own = static_cast<PNode*>(Factory().GetAttribute(fresh.get(), "Preferences"));
  Factory().SetAttribute(fresh.get(), "Preferences", Create("PKWProfilePreferences").get());
  EXPECT_EQ(Factory().GetAttribute(fresh.get(), "Preferences"), own);
  ReadOwnBlock(*fresh, block);
  EXPECT_EQ(Factory().GetAttribute(fresh.get(), "Preferences"), own);
  EXPECT_STREQ(static_cast<const char*>(Factory().GetAttribute(own, "LastCampaign")), "europe");
  EXPECT_EQ(static_cast<PStdArray<int>*>(Factory().GetAttribute(own, "TutorialMessagesDisplayed"))
                ->GetCount(),
            1);
  EXPECT_EQ(OwnBlock(*fresh), block);
}

// Progress is applied as it is read, before MaxProgress: a block holding progress 250 with max
// 500 read into a ball whose max is 200 keeps 200.
TEST_F(OstrelRecordsTest, DebrisBallAppliesProgressBeforeReadingItsMaximum) {
  BlockBuilder block;
  for (float v : {2.0f, 7.0f, 500.0f, 50000.0f, 0.0f, 400.0f, 0.0001f}) {
    block.Float(v);
  }
  block.Float(250.0f).Float(500.0f).Float(1.0f);
  auto ball =
      std::unique_ptr<PDebrisBall>(static_cast<PDebrisBall*>(Create("PDebrisBall").release()));
  const float max = 200.0f;
  Factory().SetAttribute(ball.get(), "MaxProgress", &max);
  ReadOwnBlock(*ball, block.bytes);
  EXPECT_FLOAT_EQ(ball->GetProgress(), 200.0f);
  EXPECT_TRUE(ball->IsRadiusDirty());
  EXPECT_FLOAT_EQ(ball->GetTargetRadius(), 7.0f);

  auto fresh =
      std::unique_ptr<PDebrisBall>(static_cast<PDebrisBall*>(Create("PDebrisBall").release()));
  const float progress = 150.0f;  // half of the default 300
  Factory().SetAttribute(fresh.get(), "Progress", &progress);
  const float half = std::cbrt((8.0f + 343.0f) / 2.0f);
  EXPECT_NEAR(fresh->GetTargetRadius(), half, 1e-4f);
}

TEST_F(OstrelRecordsTest, SetsThatIgnoreOrAppend) {
  std::unique_ptr<PNode> event = Create("PRoutePointsEvent");
  const int three = 3;
  const int zero = 0;
  Factory().SetAttribute(event.get(), "PointsEventGroup", &three);
  Factory().SetAttribute(event.get(), "PointsEventGroup", &zero);
  EXPECT_EQ(*static_cast<const int*>(Factory().GetAttribute(event.get(), "PointsEventGroup")), 3);

  std::unique_ptr<PNode> crane = Create("PCraneController");
  Factory().SetAttribute(crane.get(), "AllowedCharRefs", "a");
  Factory().SetAttribute(crane.get(), "AllowedCharRefs", "b");
  EXPECT_EQ(static_cast<PStringArray*>(Factory().GetAttribute(crane.get(), "AllowedCharRefs"))
                ->GetCount(),
            2);

  std::unique_ptr<PNode> option = Create("PContextHUDOption");
  const int button = 6;
  Factory().SetAttribute(option.get(), "UseButton", &button);
  EXPECT_EQ(*static_cast<const int*>(Factory().GetAttribute(option.get(), "UseButton")), 6);
}

// A context dialog with every string empty writes the fixed part alone; an empty string reads
// back empty, not missing.
TEST_F(OstrelRecordsTest, EmptyStringsWriteTheirZeroLengths) {
  std::unique_ptr<PNode> dialog = Create("PContextDialog");
  EXPECT_EQ(OwnBlock(*dialog).size(), 40u);
  std::unique_ptr<PNode> copy = ReadBack(Record(*dialog));
  ASSERT_NE(copy, nullptr);
  const char* text = static_cast<const char*>(Factory().GetAttribute(copy.get(), "DialogText"));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
}

}  // namespace
