#include <gtest/gtest.h>

#include "anim/PAniClip.h"
#include "anim/PAnim.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PFullInstanceAni.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"

namespace {

// A group that keeps its objects, as characters do.
struct CrashGroup : PGroup {
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
};

class PFullInstanceAniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    // The crash parts: two switch groups, and a player of clips 0..30 (clips 0 and 1) and
    // 0..60 (clip 2, half a clip per second at the player's 30 frames per second).
    group.AddChild(PObjSwitch::CreateNamed("crashSwitchGroup"));
    group.AddChild(PObjSwitch::CreateNamed("crashCollisionSwitchGroup"));
    auto* control = PAniController::CreateNamed("aniControl");
    PAniChannel* channel = PAniChannel::CreateNamed("x");
    for (float end : {30.0f, 30.0f, 60.0f}) {
      PAniClip* clip = PAniClip::CreateNamed("crash");
      clip->SetEndFrame(end);
      clip->SetFps(30.0f);
      control->AddClip(clip);
      PAniFloat* track = PAniFloat::CreateNamed("");
      track->AddKey(0, 0.0f);
      track->AddKey(end, 1.0f);
      channel->AddAnim(track);
    }
    control->AddChannel(channel);
    player = PAniPlayer::CreateNamed("crashAniPlayer");
    player->SetAniControlTarget("aniControl");
    behaviour = PFullInstanceAniBehaviour::CreateNamed("crash");
    group.AddChild(control);
    group.AddChild(player);
    group.AddChild(behaviour);
    group.PreInitOnce(&group);
    group.InitOnce(&group);
    group.PostInitOnce(&group);
    controller = control;
    charRef = POCharRef::CreateNamed("house");
    data = PFullInstanceAniData::CreateNamed("");
    PFullInstanceAniBehaviour::Attach(data, behaviour, charRef);
  }
  void TearDown() override {
    group.FinalCleanup();  // deletes the data
    delete charRef;
  }

  CrashGroup group;
  PAniController* controller = nullptr;
  PAniPlayer* player = nullptr;
  PFullInstanceAniBehaviour* behaviour = nullptr;
  POCharRef* charRef = nullptr;
  PFullInstanceAniData* data = nullptr;
};

// An entry without a clip shows its final variants at once; an entry with one plays for as
// long as its clip lasts on the crash player, then ends with its final variants.
TEST_F(PFullInstanceAniTest, EntriesPlayTheirClipThenShowTheirFinalVariants) {
  ASSERT_NE(behaviour->GetCrashPlayer(), nullptr);
  ASSERT_NE(behaviour->GetCrashSwitchGroup(), nullptr);
  EXPECT_FALSE(controller->GetBlending());
  EXPECT_FALSE(player->GetLoop());
  EXPECT_EQ(charRef->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId), data);

  behaviour->AddAni(2, 1, "dust", "crack", 3, 4);
  behaviour->AddAni2(-1, 5, 6, "", "", 7, 8);
  ASSERT_EQ(behaviour->GetAniCount(), 2);
  EXPECT_EQ(behaviour->GetAni(0).collisionSwitchPlaying, 4);
  EXPECT_EQ(behaviour->GetAni(0).finalCollisionSwitch, 4);

  behaviour->StartAni(1, charRef);
  EXPECT_FALSE(data->IsPlaying());
  EXPECT_EQ(data->GetSwitch(), 7);
  EXPECT_EQ(data->GetCollisionSwitch(), 8);

  behaviour->StartAni(0, charRef);
  EXPECT_TRUE(behaviour->IsAnimating(charRef));
  EXPECT_EQ(data->GetAniClip(), 2);
  EXPECT_EQ(data->GetSwitch(), 1);
  EXPECT_EQ(data->GetCollisionSwitch(), 4);
  behaviour->FrameMove(1.0f);
  EXPECT_FLOAT_EQ(data->GetAniTime(), 0.5f);

  // Drawing loads the char ref's state into the shared parts.
  behaviour->RenderPreProcess(charRef);
  EXPECT_EQ(controller->GetCurrentClip(), 2);
  EXPECT_FLOAT_EQ(controller->GetCurrentTime(), 0.5f);
  EXPECT_TRUE(behaviour->GetAnimating());
  EXPECT_EQ(behaviour->BuildRenderQueue(charRef), 1);
  EXPECT_EQ(behaviour->GetCrashSwitchGroup()->GetWhich(), 1);
  EXPECT_EQ(behaviour->GetCollisionObjects(charRef), nullptr);
  EXPECT_EQ(behaviour->GetCrashCollisionSwitchGroup()->GetWhich(), 4);

  behaviour->FrameMove(1.0f);
  EXPECT_TRUE(data->IsPlaying()) << "time 1 is the clip's end, not past it";
  behaviour->FrameMove(0.1f);
  EXPECT_FALSE(data->IsPlaying());
  EXPECT_FLOAT_EQ(data->GetAniTime(), 0.0f);
  EXPECT_EQ(data->GetSwitch(), 3);
  EXPECT_EQ(data->GetCollisionSwitch(), 4);
  behaviour->RenderPreProcess(charRef);
  EXPECT_FALSE(behaviour->GetAnimating());
  EXPECT_EQ(controller->GetCurrentClip(), 0);

  // An index at the end of the table, or below it, starts nothing.
  data->SetSwitch(9);
  data->StartAni(2);
  data->StartAni(-1);
  EXPECT_EQ(data->GetSwitch(), 9);
  behaviour->ResetAni(charRef);
  EXPECT_EQ(data->GetSwitch(), 0);
  EXPECT_EQ(behaviour->GetCurrentSwitch(nullptr), behaviour->GetCrashSwitchGroup()->GetWhich());
}

// A data deleted by its char ref's owner leaves the behaviour's list.
TEST_F(PFullInstanceAniTest, DeletedDataLeaveTheBehaviour) {
  ASSERT_EQ(behaviour->GetData().size(), 1u);
  delete data;
  data = nullptr;
  EXPECT_TRUE(behaviour->GetData().empty());
  EXPECT_EQ(charRef->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId), nullptr);
}

// The char refs a render behaviour makes follow their targets: "Gate" drives "GateCRef0".
TEST_F(PFullInstanceAniTest, MadeCharRefsFollowTheirTargets) {
  PObject* gate = PObject::CreateNamed("Gate");
  group.AddChild(gate);
  gate->CreateFrame();
  auto* render = PRenderCharRefBehaviour::CreateNamed("marker");
  render->SetCharacterFileName("gateMarker");
  render->SetTargetName("Gate");
  group.AddChild(render);
  ASSERT_EQ(render->GetMadeCount(), 1);
  POCharRef* made = render->GetMade(0);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetName(), "GateCRef0");
  EXPECT_STREQ(made->GetCharFileName(), "gateMarker");
  gate->SetPosition(PVec3{4, 0, 2});
  render->FrameMove(0.1f);
  EXPECT_FLOAT_EQ(made->GetPosition().x, 4.0f);
  EXPECT_FLOAT_EQ(made->GetPosition().z, 2.0f);
}

}  // namespace
