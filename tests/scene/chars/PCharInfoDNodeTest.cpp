#include <gtest/gtest.h>

#include <cstring>

#include "../nodes/NodeRecord.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

namespace {

class CharInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
  }
};

// Thresholds 50 and 100: a distance on a threshold belongs to the nearer index.
TEST_F(CharInfoTest, DistanceIndexFromSquaredDistance) {
  PCharInfoDNode info;
  info.SetLODThreshold0(50.0f);
  info.SetLODThreshold1(100.0f);
  struct Case {
    float distance;
    int index;
  };
  const Case cases[] = {{75, 1}, {100, 1}, {120, 2}, {0, 0}, {50, 0}, {51, 1}};
  for (const Case& c : cases) {
    info.DistanceSwitchChanged(c.distance * c.distance);
    EXPECT_EQ(info.GetDistanceSwitch(), c.index) << "distance " << c.distance;
  }
  // Threshold 0 of 0 switches the distance index off: it stays as it was.
  info.DistanceSwitchChanged(120.0f * 120.0f);
  info.SetLODThreshold0(0.0f);
  EXPECT_FALSE(info.HasLODThresholds());
  info.DistanceSwitchChanged(0.0f);
  EXPECT_EQ(info.GetDistanceSwitch(), 2);
}

// The category forces its flags on the getters and on clones; clones share the thresholds.
TEST_F(CharInfoTest, CategoryFlagsAndSharedThresholds) {
  auto* category = new PCharInfoCategory;
  auto* definition = new PCharInfoDNode;
  definition->SetName("crate");
  category->AddCharDef(definition);
  category->BindDefinitions();
  category->SetHideOnLowMem(1);
  EXPECT_EQ(definition->GetHideOnLowMem(), 1);
  EXPECT_EQ(definition->GetCombineGeometry(), 0);
  definition->SetLODThreshold2(30.0f);

  auto* clone = static_cast<PCharInfoDNode*>(definition->Clone(nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetName(), "crate");
  definition->SetLODThreshold3(40.0f);
  EXPECT_FLOAT_EQ(clone->GetLODThreshold2(), 30.0f);
  EXPECT_FLOAT_EQ(clone->GetLODThreshold3(), 40.0f) << "one array for a definition and clones";

  delete category;  // takes the definition with it
  EXPECT_EQ(clone->GetCategory(), nullptr);
  EXPECT_EQ(clone->GetHideOnLowMem(), 1) << "the clone stored the effective value";
  EXPECT_FLOAT_EQ(clone->GetLODThreshold2(), 30.0f);
  delete clone;
}

// The record: 52 bytes and the two strings after the behaviour part; values through the
// setters; the effective flags are written.
TEST_F(CharInfoTest, RecordRoundTrip) {
  PCharInfoCategory category;
  PCharInfoDNode info;
  info.SetName("lamp");
  info.SetRenderPriority(7);
  info.SetDynamicObjectRadius(2.5f);
  info.SetFadeAwayCamDistance(80.0f);
  for (int i = 0; i < 5; ++i) {
    info.SetLODThreshold(i, 10.0f * float(i + 1));
  }
  info.SetCharName("Street lamp");
  info.SetShowcaseBBoxName("box");
  info.SetDefaultActorGroup(3);
  info.SetCategory(&category);
  category.SetCombineGeometry(1);

  PCharInfoDNode bare;
  bare.SetName("lamp");
  PStream sizing;
  sizing.OpenWriteMemory();
  const int extra = info.GetStreamSize(&sizing) - bare.GetStreamSize(&sizing);
  EXPECT_EQ(extra, int(std::strlen("Street lamp") + std::strlen("box")));

  PNode* read = ReadRecord(WriteRecord(info));
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->IsOfType(PCharInfoDNode::s_typeId));
  auto* copy = static_cast<PCharInfoDNode*>(read);
  EXPECT_EQ(copy->GetRenderPriority(), 7);
  EXPECT_EQ(copy->GetCombineGeometry(), 1) << "written through the getter";
  EXPECT_FLOAT_EQ(copy->GetDynamicObjectRadius(), 2.5f);
  EXPECT_FLOAT_EQ(copy->GetFadeAwayCamDistance(), 80.0f);
  EXPECT_FLOAT_EQ(copy->GetLODThreshold4(), 50.0f);
  EXPECT_STREQ(copy->GetCharName(), "Street lamp");
  EXPECT_STREQ(copy->GetShowcaseBBoxName(), "box");
  EXPECT_EQ(copy->GetDefaultActorGroup(), 3);
  delete copy;
}

// Setters reach the character only once the definition is initialised.
TEST_F(CharInfoTest, SettersReapplyOnlyWhenInitialised) {
  POCharRef charRef;
  auto* character = new PCharacter;  // goes with its char ref
  auto* info = new PCharInfoDNode;
  character->AddChild(info);
  character->SetCharInfo(info);
  character->AttachCharRef(&charRef);
  info->SetDynamicObjectRadius(4.0f);
  EXPECT_FLOAT_EQ(charRef.GetDynamicObjectRadius(), -1.0f) << "not initialised: untouched";
  info->InitOnce(character);
  info->SetDynamicObjectRadius(6.0f);
  EXPECT_FLOAT_EQ(charRef.GetDynamicObjectRadius(), 6.0f);
}

}  // namespace
