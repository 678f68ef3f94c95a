#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/PAniClip.h"
#include "anim/PAnim.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/IFullInstanceEffects.h"
#include "anim/play/PFullInstanceAni.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "fakes/ScopedInstall.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/query/ICollisionCharRefs.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/chars/SceneCharsEntry.h"

namespace {

// A group that keeps its objects, as characters do.
struct CrashGroup : PGroup {
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
};

// Effect triggers as the crash animations see them: behaviours named "fx..." are triggers of
// squared range 100; pulses and stops are recorded as "trigger charRef first second".
class RecordingEffects : public PNullFullInstanceEffects {
 public:
  PBehaviour* AsEffectTrigger(PBehaviour* behaviour) override {
    return behaviour != nullptr && std::strncmp(behaviour->GetName(), "fx", 2) == 0 ? behaviour
                                                                                    : nullptr;
  }
  void PulseTrigger(PBehaviour* trigger, PObject* charRef, int first, int second) override {
    pulses.push_back(std::string(trigger->GetName()) + " " + charRef->GetName() + " " +
                     std::to_string(first) + " " + std::to_string(second));
  }
  float GetSquaredRange(PBehaviour* trigger) override { return 100.0f; }
  void StopEffectsForObject(PBehaviour* trigger, PNode* node) override {
    stops.push_back(std::string(trigger->GetName()) + " " + node->GetName());
  }
  std::vector<std::string> pulses;
  std::vector<std::string> stops;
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
  behaviour->RenderPreProcess(charRef, PVec3{});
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
  behaviour->RenderPreProcess(charRef, PVec3{});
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

// Each entry resolves its trigger and sound among the group's behaviours by kind: starting it
// pulses its trigger on and off for the char ref; a clip-less entry still starts its own.
TEST_F(PFullInstanceAniTest, EntriesStartTheirEffectTriggerAndSound) {
  RecordingEffects effects;
  ScopedInstall<IFullInstanceEffects> install(&effects);
  PBehaviour* dust = PBehaviour::CreateNamed("fxDust");
  PSound3DBehaviour* crack = PSound3DBehaviour::CreateNamed("crack");
  PSound2DBehaviour* creak = PSound2DBehaviour::CreateNamed("creak");
  for (PBehaviour* b : {dust, static_cast<PBehaviour*>(crack), static_cast<PBehaviour*>(creak)}) {
    group.AddChild(b);
  }
  behaviour->AddAni(0, 1, "fxDust", "crack", 2, 0);
  behaviour->AddAni(-1, 0, "missing", "creak", 3, 0);
  behaviour->AddAni(0, 0, "crack", "fxMissing", 0, 0);
  behaviour->PostInitOnce(&group);
  EXPECT_EQ(behaviour->GetAni(0).trigger.Get(), dust);
  EXPECT_EQ(behaviour->GetAni(0).sound3D.Get(), crack);
  EXPECT_EQ(behaviour->GetAni(0).sound2D.Get(), nullptr);
  EXPECT_EQ(behaviour->GetAni(1).trigger.Get(), nullptr);
  EXPECT_EQ(behaviour->GetAni(1).sound2D.Get(), creak);
  EXPECT_EQ(behaviour->GetAni(2).trigger.Get(), nullptr) << "a sound is no trigger";
  EXPECT_EQ(behaviour->GetAni(2).sound3D.Get(), nullptr);

  data->StartAni(0);
  data->StartAni(1);
  data->StartAni(2);
  EXPECT_EQ(effects.pulses, std::vector<std::string>{"fxDust house 1 0"});
  EXPECT_EQ(data->GetSwitch(), 0);

  // An entry added after start-up (as a level's script adds it) finds its parts at once.
  behaviour->AddAni(-1, 0, "fxDust", "creak", 4, 0);
  EXPECT_EQ(behaviour->GetAni(3).trigger.Get(), dust);
  EXPECT_EQ(behaviour->GetAni(3).sound2D.Get(), creak);
  data->StartAni(3);
  EXPECT_EQ(effects.pulses.size(), 2u);
  EXPECT_EQ(data->GetSwitch(), 4);
}

// A distance trigger pulses off and on each time the char ref comes within its range of the
// camera (the range's edge counts as inside); a deleted data stops what both triggers play for
// its char ref.
TEST_F(PFullInstanceAniTest, ADistanceTriggerPulsesOnEachEntryIntoItsRange) {
  RecordingEffects effects;
  ScopedInstall<IFullInstanceEffects> install(&effects);
  PBehaviour* watch = PBehaviour::CreateNamed("fxWatch");
  PBehaviour* dust = PBehaviour::CreateNamed("fxDust");
  group.AddChild(watch);
  group.AddChild(dust);
  behaviour->SetSpecialFXTriggerName("fxDust");
  behaviour->InitOnce(&group);
  behaviour->SetDistanceTrigger(watch);
  charRef->CreateFrame();
  charRef->SetPosition(PVec3{0, 0, 20});
  const struct {
    float cameraZ;
    int pulses;
  } frames[] = {{0, 0}, {12, 1}, {11, 1}, {0, 1}, {10, 2}, {-5, 2}, {30, 3}};
  for (const auto& frame : frames) {
    behaviour->RenderPreProcess(charRef, PVec3{0, 0, frame.cameraZ});
    EXPECT_EQ(int(effects.pulses.size()), frame.pulses) << frame.cameraZ;
  }
  EXPECT_EQ(effects.pulses.front(), "fxWatch house 0 1");
  delete data;
  data = nullptr;
  EXPECT_EQ(effects.stops, (std::vector<std::string>{"fxDust house", "fxWatch house"}));
}

// In a character the behaviour is what the char refs are drawn and collided through: drawing
// loads the char ref's variant, colliding its collision variant; clean-up lets go.
TEST(PFullInstanceCharacterTest, CharRefsDrawAndCollideThroughTheBehaviour) {
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  StartEntry(SceneCharsEntry());
  PCharacter* character = PCharacter::CreateNamed("house");
  PObjSwitch* variants = PObjSwitch::CreateNamed("crashSwitchGroup");
  PObjSwitch* collision = PObjSwitch::CreateNamed("crashCollisionSwitchGroup");
  character->AddChild(variants);
  character->AddChild(collision);
  auto* crash = PFullInstanceAniBehaviour::CreateNamed("crash");
  character->AddChild(crash);
  crash->InitOnce(character);
  EXPECT_EQ(character->GetFullInstanceRender(), crash);
  EXPECT_EQ(character->GetFullInstanceCollision(), crash);

  POCharRef* charRef = POCharRef::CreateNamed("house1");
  charRef->AttachCharacter(character);
  auto* data = PFullInstanceAniData::CreateNamed("");
  PFullInstanceAniBehaviour::Attach(data, crash, charRef);
  data->SetSwitch(1);
  data->SetCollisionSwitch(2);
  character->SetInScene(1);
  charRef->AddShapesToRenderQueues(nullptr);
  EXPECT_EQ(variants->GetWhich(), 1);
  EXPECT_EQ(collision->GetWhich(), 0);
  EXPECT_EQ(CollisionCharRefs().GetCustomCollisionObject(charRef), nullptr);
  EXPECT_EQ(collision->GetWhich(), 2);

  crash->FinalCleanup();
  EXPECT_EQ(character->GetFullInstanceRender(), nullptr);
  EXPECT_EQ(character->GetFullInstanceQueue(), nullptr);
  StopEntry(SceneCharsEntry());
  delete charRef;  // lets go of the character
}

// The char ref that shows a crash character takes part by itself: the behaviour binds a data
// to it at start-up (the one it carries unbound, else a new one) and deletes it at clean-up.
TEST(PFullInstanceCharacterTest, TheCharactersCharRefGetsItsData) {
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  StartEntry(SceneCharsEntry());
  for (bool carries : {false, true}) {
    SCOPED_TRACE(carries);
    PCharacter* character = PCharacter::CreateNamed("kiosk");
    auto* crash = PFullInstanceAniBehaviour::CreateNamed("crash");
    character->AddChild(crash);
    POCharRef* charRef = POCharRef::CreateNamed("kiosk1");
    PFullInstanceAniData* own = nullptr;
    if (carries) {
      own = PFullInstanceAniData::CreateNamed("");
      charRef->AddUserData(own, 0);
    }
    character->AttachCharRef(charRef);
    crash->InitOnce(character);
    ASSERT_EQ(crash->GetData().size(), 1u);
    PFullInstanceAniData* data = crash->GetData()[0];
    EXPECT_EQ(data->GetCharRef(), charRef);
    EXPECT_EQ(data->GetFullInstanceAniBehaviour(), crash);
    EXPECT_EQ(charRef->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId), data);
    if (carries) {
      EXPECT_EQ(data, own);
    }
    crash->InitOnce(character);
    EXPECT_EQ(crash->GetData().size(), 1u) << "once per char ref";
    crash->FinalCleanup();
    EXPECT_EQ(charRef->GetCharRefUserDataByType(PFullInstanceAniData::s_typeId), nullptr);
    delete charRef;
  }
  StopEntry(SceneCharsEntry());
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
