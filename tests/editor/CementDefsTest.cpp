// The definitions and char categories as the definitions file gives them: the category's
// values their definitions fall back to, footprints, orientations and the snap steps; and the
// entity attribute records' integer view of attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTypesOnce.h"
#include "core/PBaseArray.h"
#include "core/PMath.h"
#include "editor/PCementDefs.h"
#include "engine/PNodeFactory.h"
#include "engine/PXMLDocument.h"
#include "scene/entities/PCementAttribute.h"
#include "support/ClassGolden.h"

namespace {

using classgolden::Create;
using classgolden::Factory;

// The definitions file's form: a category whose MoveSnap, RandomRotation and visibility
// layer the definitions that leave theirs out follow.
const char* kDefs = R"(<CementCharDefs>
  <node name="props" type="CementCharCategory"><MoveSnap>2.500000</MoveSnap>
    <RandomRotation>1</RandomRotation><VisibilityLayer>decor</VisibilityLayer>
    <CharDefs>
      <node name="bench" type="CementCharDef"/>
      <node name="lamp" type="CementCharDef"><MoveSnap>1.000000</MoveSnap>
        <RandomRotation>0</RandomRotation><VisibilityLayer>lights</VisibilityLayer></node>
      <node name="block" type="CementLayerDef"/>
    </CharDefs></node>
</CementCharDefs>)";

// Each test starts from a newly parsed category whose definitions keep the file's order: 0 is
// bench, 1 is lamp and 2 is block.
class CementDefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    // The registered priorities are static state that outlives a test, so they are cleared before
    // anything here is built.
    PCementCharDef::ResetRegisteredCheckPriorities();
    PXMLDocument document;
    ASSERT_TRUE(document.Parse(kDefs, int(std::strlen(kDefs)), "chardefs.xml"));
    PBaseArray<PNode> nodes;
    document.ReadNodeList(nodes);
    ASSERT_EQ(nodes.GetCount(), 1);
    // The fixture takes ownership of the root node. The cast is unchecked and relies on the node
    // type written in kDefs, and the count assertion above keeps the index in range.
    m_category.reset(static_cast<PCementCharCategory*>(nodes[0]));
    m_category->BindDefinitions();
    ASSERT_EQ(m_category->GetCharDefCount(), 3);
  }
  // The pointer is borrowed from m_category. Only the common base is returned because index 2 is a
  // layer definition; a test that needs PCementCharDef casts further, which is valid for 0 and 1.
  PCementNodeDef* Def(int i) const {
    return static_cast<PCementNodeDef*>(m_category->GetCharDef(i));
  }

  std::unique_ptr<PCementCharCategory> m_category;
};

TEST_F(CementDefsTest, DefinitionsFallBackToTheirCategory) {
  EXPECT_FLOAT_EQ(Def(0)->GetMoveSnap(), 2.5f);
  EXPECT_EQ(Def(0)->GetRandomRotation(), 1);
  EXPECT_STREQ(Def(0)->GetVisibilityLayer(), "decor");
  EXPECT_FLOAT_EQ(Def(1)->GetMoveSnap(), 1.0f);
  // An explicit 0 has to win over the category's 1, so the fallback cannot treat zero as "left
  // out".
  EXPECT_EQ(Def(1)->GetRandomRotation(), 0) << "given as 0";
  EXPECT_STREQ(Def(1)->GetVisibilityLayer(), "lights");
  EXPECT_FLOAT_EQ(Def(2)->GetMoveSnap(), 2.5f) << "a layer definition too";
  // A clone outside its category keeps its own value, given.
  std::unique_ptr<PCementNodeDef> clone(static_cast<PCementNodeDef*>(Def(0)->Clone(nullptr)));
  // Bench reads 1 only through its category. Its clone has no category to ask and reports its own
  // 0 as a given value.
  EXPECT_TRUE(clone->IsRandomRotationGiven());
  EXPECT_EQ(clone->GetRandomRotation(), 0);
  EXPECT_EQ(m_category->GetLevelGrid(), nullptr) << "no custom level, no patterned definition";
}

TEST_F(CementDefsTest, FootprintsAndOrientations) {
  auto* bench = static_cast<PCementCharDef*>(Def(0));
  bench->BuildCellGridsForBox(10.2f, 4.9f);
  // The box size alone yields no footprint: a definition without pattern rows stays at width 0.
  EXPECT_EQ(bench->GetFootprintWidth(), 0) << "no CellPattern";
  bench->GetCellPattern().Add("11");
  bench->GetCellChecks().Add("0000");
  bench->GetCellChecks().Add("0112");
  const int priority = 3;
  Factory().SetAttribute(bench, "CheckPriority", &priority);
  // Clearing again here makes the count of 1 below come from the second build alone, whatever the
  // first one registered.
  PCementCharDef::ResetRegisteredCheckPriorities();
  bench->BuildCellGridsForBox(10.2f, 4.9f);
  // Half a unit is added before truncating, so 10.2 becomes 10 and gives 2 cells, while 4.9
  // becomes 5 and gives 1; plain truncation of 4.9 would give 0.
  EXPECT_EQ(bench->GetFootprintWidth(), 2);   // T(10.7) / 5
  EXPECT_EQ(bench->GetFootprintHeight(), 1);  // T(5.4) / 5
  EXPECT_TRUE(bench->UsesCheckType3());
  ASSERT_EQ(PCementCharDef::GetRegisteredCheckPriorities().GetCount(), 1);
  EXPECT_EQ(PCementCharDef::GetRegisteredCheckPriorities()[0], 3);

  struct Case {
    float x, z;
    int orientation;
  };
  // The four axes number the quarter turns from +x through -z. An axis in between goes to the
  // nearest one, as (0.9, 0.4) gives 0, and the exact diagonal (0.7, -0.7) goes to 1 rather than
  // 0.
  for (const Case& c : {Case{1, 0, 0}, Case{0, -1, 1}, Case{-1, 0, 2}, Case{0, 1, 3},
                        Case{0.7f, -0.7f, 1}, Case{0.9f, 0.4f, 0}}) {
    EXPECT_EQ(PCementCharDef::OrientationOfAxis(c.x, c.z), c.orientation) << c.x << " " << c.z;
  }
  EXPECT_EQ(bench->GetAnchorOffset().x, 0.0f) << "no placed object";
  EXPECT_EQ(bench->GetGridColumn(), 0);
}

TEST(SnapToStep, GivesTheNearestMultiple) {
  struct Case {
    float value, step, snapped;
  };
  // 3.7 / 2.5 is 1.48 and rounds to one step, 3.8 / 2.5 is 1.52 and rounds to two. Negative values
  // mirror this, and a step of 0 returns the value unchanged.
  for (const Case& c : {Case{3.7f, 2.5f, 2.5f}, Case{3.8f, 2.5f, 5.0f}, Case{-3.7f, 2.5f, -2.5f},
                        Case{-3.8f, 2.5f, -5.0f}, Case{1.3f, 2.5f, 2.5f}, Case{5.0f, 2.5f, 5.0f},
                        Case{0.4f, 0.0f, 0.4f}}) {
    EXPECT_FLOAT_EQ(SnapToStep(c.value, c.step), c.snapped) << c.value << " by " << c.step;
  }
}

// The attribute records read and write ints: a float truncated, negatives as 0, an int-list
// element in place; any other type reads 0 and is left alone.
TEST(CementAttributeValues, IntsFloatsAndListElements) {
  RegisterGameTypesOnce();
  std::unique_ptr<PNode> camera = Create("PCementCamera");
  // The record holds only the attribute's name and index; the node is passed with each call.
  PCementAttribute speed;
  speed.SetAttributeName("CameraMoveSpeed");
  const float f = 2.9f;
  Factory().SetAttribute(camera.get(), "CameraMoveSpeed", &f);
  EXPECT_EQ(speed.GetIntValue(camera.get()), 2);
  speed.SetIntValue(3, camera.get());
  EXPECT_FLOAT_EQ(
      *static_cast<const float*>(Factory().GetAttribute(camera.get(), "CameraMoveSpeed")), 3.0f);
  speed.SetIntValue(-4, camera.get());
  EXPECT_FLOAT_EQ(
      *static_cast<const float*>(Factory().GetAttribute(camera.get(), "CameraMoveSpeed")), 0.0f);

  PCementAttribute invert;  // a flag: neither read nor written
  invert.SetAttributeName("CameraInvertX");
  EXPECT_EQ(invert.GetIntValue(camera.get()), 0);
  invert.SetIntValue(0, camera.get());
  // The flag reads 1 although this test never set it, which shows that the write of 0 was ignored.
  EXPECT_EQ(*static_cast<const int*>(Factory().GetAttribute(camera.get(), "CameraInvertX")), 1);

  std::unique_ptr<PNode> level = Create("PCementLevel");
  PCementAttribute author;
  author.SetAttributeName("AuthorName");
  // A numeric-looking string is used so that a reader that parsed text would return 7 instead of
  // 0.
  Factory().SetAttribute(level.get(), "AuthorName", "7");
  EXPECT_EQ(author.GetIntValue(level.get()), 0);
  author.SetIntValue(5, level.get());
  EXPECT_STREQ(static_cast<const char*>(Factory().GetAttribute(level.get(), "AuthorName")), "7");

  std::unique_ptr<PNode> mission = Create("POstrelMission");
  // Setting a list attribute appends, so the two calls leave 100 at index 0 and 50 at index 1.
  for (int score : {100, 50}) {
    Factory().SetAttribute(mission.get(), "RankScores", &score);
  }
  PCementAttribute rank;
  rank.SetAttributeName("RankScores");
  rank.SetArrayIndex(1);
  EXPECT_EQ(rank.GetIntValue(mission.get()), 50);
  rank.SetIntValue(70, mission.get());
  EXPECT_EQ(rank.GetIntValue(mission.get()), 70);
  // Going back to element 0 checks that writing 70 to element 1 left its neighbour at 100.
  rank.SetArrayIndex(0);
  EXPECT_EQ(rank.GetIntValue(mission.get()), 100);
  std::unique_ptr<PCementAttribute> copy(static_cast<PCementAttribute*>(rank.Clone(nullptr)));
  EXPECT_EQ(copy->GetArrayIndex(), -1) << "the element index is not cloned";
  EXPECT_STREQ(copy->GetAttributeName(), "RankScores");

  PCementAttribute named;
  named.SetAttributeName("RankScores");
  named.SetArrayIndex(1);
  named.GetEnumValues().Add("easy");
  named.GetEnumValues().Add("hard");
  // 70 is beyond the two names, so the text falls back to the number itself.
  EXPECT_EQ(std::string(named.GetValueText(mission.get()).c_str()), "70");
  const int one = 1;
  // The value is a zero-based index into the names, so 1 gives the second, "hard".
  named.SetIntValue(one, mission.get());
  EXPECT_EQ(std::string(named.GetValueText(mission.get()).c_str()), "hard");
}

}  // namespace
