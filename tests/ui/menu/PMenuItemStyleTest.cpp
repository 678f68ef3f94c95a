/*
 * Builds a small style group by hand and checks how a menu item style finds its switch and caption
 * texts, changes between state looks and morphs from one to the next. The fixture completes the
 * tree, runs both initialisation passes and keeps pointers to the switch and the bars, so a test
 * can read the progress of a morph as the scale of a bar. The last test uses no group and checks
 * the attributes of the editor style through the node factory.
 */
#include "ui/menu/PMenuItemStyle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "gfx/text/P3DText.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "ui/PTextMaster.h"
#include "ui/menu/PMenuItem.h"

namespace {

// A style group: "stateSwitch" with "enabled" (a bar of base scale 1), "highlighted" (its bar
// of base scale 2) and "pressed", no "disabled"; a caption text and a text under "otherInfo".
class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression registers the types when the static is first initialised; later tests
    // in the same process skip it.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    group_ = PGroup::CreateNamed("style");
    switch_ = PObjSwitch::CreateNamed("stateSwitch");
    group_->AddChild(switch_);
    const char* looks[] = {"enabled", "highlighted", "pressed"};
    for (int i = 0; i < 3; ++i) {
      PObject* look = PObject::CreateNamed(looks[i]);
      switch_->AddChild(look);
      bars_[i] = PObject::CreateNamed("bar");
      const float s = i == 1 ? 2.0f : 1.0f;
      bars_[i]->SetBaseScale(PVec3{s, s, s});
      look->AddChild(bars_[i]);
    }
    PObject* caption = PObject::CreateNamed("caption");
    group_->AddChild(caption);
    caption->SetShape(CreateP3DText("captionText"));
    PObject* other = PObject::CreateNamed("otherInfo");
    group_->AddChild(other);
    PObject* label = PObject::CreateNamed("label");
    other->AddChild(label);
    label->SetShape(CreateP3DText("labelText"));
    style_ = PMenuItemStyle::CreateNamed("look");
    group_->AddChild(style_);
    // Both passes run on the finished tree, so the switch and the caption text are in place for
    // the style to find.
    group_->PreInitOnce(group_);
    group_->InitOnce(group_);
  }
  void TearDown() override {
    group_->FinalCleanup();
    // Just the group is deleted: the switch, the bars and the style are plain pointers into its
    // tree.
    delete group_;
    GetTextMaster()->Reset();
  }
  float BarScale(int look) const { return bars_[look]->GetScale().x; }

  PGroup* group_ = nullptr;
  PObjSwitch* switch_ = nullptr;
  PObject* bars_[3] = {};
  PMenuItemStyle* style_ = nullptr;
};

TEST_F(StyleTest, SetUpFindsTheSwitchAndTheCaptionTexts) {
  EXPECT_EQ(style_->GetStateSwitch(), switch_);
  ASSERT_EQ(style_->GetTexts().GetCount(), 1) << "a text below an \"other\" parent is no caption";
  EXPECT_STREQ(style_->GetTexts()[0]->GetName(), "captionText");
  EXPECT_EQ(style_->HasPickMeshes(), 0);
  style_->SetText("Play");
  EXPECT_STREQ(style_->GetTexts()[0]->GetText(), "Play");
}

TEST_F(StyleTest, EachStateShowsItsChildAndDisabledFallsBackToEnabled) {
  const char* shown[] = {"enabled", "highlighted", "pressed", "enabled"};
  for (int state = 0; state < 4; ++state) {
    style_->SetStateIndex(state);
    // The assertion ends the test on a negative index, which would otherwise be passed to
    // GetChildObject below.
    ASSERT_GE(switch_->GetWhich(), 0) << state;
    EXPECT_STREQ(switch_->GetChildObject(switch_->GetWhich())->GetName(), shown[state]) << state;
    EXPECT_STREQ(style_->GetStateNode()->GetName(), shown[state]);
  }
}

// The first state starts no morph; ENABLED to HIGHLIGHTED morphs over 0.35 s, then pulses
// between 75 % and 100 % of the way.
TEST_F(StyleTest, TheMorphTakesThreeTenthsAndAHalfAndThenPulses) {
  style_->SetStateIndex(PMenuItem::ENABLED);
  style_->FrameMove(0.035f);
  EXPECT_EQ(style_->GetTransitionPhase(), 0.0f);
  style_->SetStateIndex(PMenuItem::HIGHLIGHTED);
  // Ten frames of 0.035 s make up the 0.35 s. After frame 5 the blend is at one half, so the scale
  // is 1 + 0.5 * (2 - 1) = 1.5.
  const float dt = 0.035f;
  for (int frame = 1; frame <= 10; ++frame) {
    style_->FrameMove(dt);
    if (frame == 5) {
      EXPECT_NEAR(BarScale(1), 1.5f, 1e-3f) << "half way at 0.175 s";
    }
    if (frame < 10) {
      EXPECT_LT(BarScale(1), 2.0f - 1e-4f) << frame;
    }
  }
  EXPECT_NEAR(BarScale(1), 2.0f, 1e-4f) << "the highlighted look at 0.35 s";
  EXPECT_EQ(style_->GetBlendFloor(), PMenuItemStyle::kPulseFloor);
  // From the full look the pulse goes down to 75 % in another 0.35 s, 1 + 0.75 * (2 - 1) = 1.75,
  // and the ten frames after that bring it back to 2.
  for (int frame = 0; frame < 10; ++frame) {
    style_->FrameMove(dt);
  }
  EXPECT_NEAR(BarScale(1), 1.75f, 1e-3f) << "the pulse's far end";
  for (int frame = 0; frame < 10; ++frame) {
    style_->FrameMove(dt);
  }
  EXPECT_NEAR(BarScale(1), 2.0f, 1e-3f);
}

TEST_F(StyleTest, TheEditorStylesBlockHoldsItsTwoNames) {
  PMenuItemAttrEditorStyle style;
  style.SetButtonStyleUp("plus");
  style.SetButtonStyleDown("minus");
  PNodeFactory& factory = *GetNodeFactory();
  EXPECT_EQ(factory.GetAttributeCount(&style), 4);
  EXPECT_STREQ(factory.GetAttributeName(&style, 3), "ButtonStyleDown");
  // 4 and 5 are the lengths of "plus" and "minus" without a terminating zero, so the size changes
  // with the names.
  EXPECT_EQ(factory.GetAttributesSize(&style, nullptr, PMenuItemAttrEditorStyle::s_typeId),
            8 + 4 + 5);
  EXPECT_EQ(factory.GetAttributeType(&style, "StyleCharRef"), ATTRTYPE_NODE);
  PMenuItemSliderStyle slider;
  // The slider style shares StyleCharRef with the editor style but does not know the button names,
  // and an unknown name gives a type of its own instead of failing.
  EXPECT_EQ(factory.GetAttributeType(&slider, "ButtonStyleUp"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeType(&slider, "StyleCharRef"), ATTRTYPE_NODE);
  auto* copy = static_cast<PMenuItemAttrEditorStyle*>(style.Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetButtonStyleDown(), "minus");
  delete copy;
}

}  // namespace
