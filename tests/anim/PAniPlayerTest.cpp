#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniClipBlender.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "anim/play/PAniMixer.h"
#include "anim/play/PAniPlayer.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "registry/RegisterTypes.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"

namespace {

// Counts the named events it hears.
struct Listener : PDNode {
  void EventIn(const char* name, PDNode*) override { heard.emplace_back(name); }
  int Count(const char* name) const {
    int n = 0;
    for (const std::string& h : heard) {
      n += h == name ? 1 : 0;
    }
    return n;
  }
  std::vector<std::string> heard;
};

class PAniPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    GetSettings()->SetGamePause(0);
  }
  void TearDown() override { GetSettings()->SetGamePause(0); }

  // A clip named name over frames start..end at fps, whose one track ramps from `from` at the
  // first frame to `to` at the last.
  static void AddClip(PAniController& controller, PAniChannel& channel, const char* name,
                      float start, float end, float fps, float from, float to) {
    PAniClip* clip = PAniClip::CreateNamed(name);
    clip->SetStartFrame(start);
    clip->SetEndFrame(end);
    clip->SetFps(fps);
    controller.AddClip(clip);
    PAniFloat* track = PAniFloat::CreateNamed("");
    track->AddKey(start, from);
    track->AddKey(end, to);
    channel.AddAnim(track);
  }
  // Clips "walk" (frames 0..30 at 60 fps, 0 -> 30) and "runSource" (10..20 at 10 fps,
  // 100 -> 200) on one channel without a target, bound to the controller.
  void Build() {
    channel = PAniChannel::CreateNamed("x");
    AddClip(controller, *channel, "walk", 0, 30, 60, 0, 30);
    AddClip(controller, *channel, "runSource", 10, 20, 10, 100, 200);
    controller.AddChannel(channel);
    controller.GetAniClipBlender().BindToController(&controller);
    controller.GetAniClipBlender().CollectValuePtrs(nullptr);
    controller.SetBlending(false);  // clip changes show at once
    player.SetAniControl(&controller);
    player.RegisterEventListener(&listener);
  }
  float Value() { return controller.GetAniClipBlender().GetValuePtr(0)->GetFloat(); }

  PAniController controller;
  PAniChannel* channel = nullptr;
  PAniPlayer player;
  Listener listener;
};

// A new player is inactive at time 0 over 0..1 at 30 frames per second: a clip of 30 frames
// plays in one second whatever its own rate, and ends (once) on the first step past its end.
TEST_F(PAniPlayerTest, AThirtyFrameClipPlaysInOneSecond) {
  EXPECT_FALSE(player.GetPlay());
  EXPECT_FLOAT_EQ(player.GetFramesPerSecond(), 30.0f);
  EXPECT_FLOAT_EQ(player.GetEndTime(), 1.0f);
  Build();
  EXPECT_EQ(controller.GetLastUsedAniPlayer(), &player);
  player.PlayOnceDefault("walk");
  EXPECT_TRUE(player.GetPlay());
  EXPECT_FLOAT_EQ(player.GetSpeed(), 1.0f);
  for (int i = 0; i < 4; ++i) {
    player.FrameMove(0.25f);
  }
  EXPECT_FLOAT_EQ(player.GetTime(), 1.0f);
  EXPECT_TRUE(player.GetPlay()) << "the end itself is no end";
  EXPECT_FLOAT_EQ(Value(), 30.0f);
  player.FrameMove(0.01f);
  EXPECT_FALSE(player.GetPlay());
  EXPECT_FLOAT_EQ(player.GetTime(), 1.0f);
  EXPECT_EQ(listener.Count("clipEnd"), 1);

  // Frames per second 0: the clip's own rate; a clip without frames stands still.
  player.SetFramesPerSecond(0.0f);
  EXPECT_FLOAT_EQ(player.GetSpeed(), 2.0f);
  controller.GetAniClips()[0]->SetEndFrame(0);
  player.SetFramesPerSecond(30.0f);
  EXPECT_FLOAT_EQ(player.GetSpeed(), 0.0f);
}

// The time table of one step at speed 1.
TEST_F(PAniPlayerTest, StepsLoopTurnAndStopAtTheEndsOfTheRange) {
  struct Case {
    const char* what;
    bool forward, loop, pingPong;
    float start, end, before, step;
    float after;
    bool forwardAfter, playing;
    int ends;
  };
  const Case cases[] = {
      {"once to the end", true, false, false, 0, 1, 0.95f, 0.1f, 1.0f, true, false, 1},
      {"loop in a range", true, true, false, 0.2f, 0.8f, 0.75f, 0.1f, 0.25f, true, true, 1},
      {"ping-pong at the end", true, true, true, 0, 1, 1.0f, 0.05f, 0.95f, false, true, 1},
      {"ping-pong at the start", false, true, true, 0, 1, 0.0f, 0.05f, 0.05f, true, true, 1},
      {"loop backward", false, true, false, 0, 1, 0.0f, 0.1f, 0.9f, false, true, 1},
      {"loop backward limited", false, true, false, 0.3f, 1, 0.35f, 0.1f, 1.0f, false, true, 1},
      {"inside the range", true, true, false, 0, 1, 0.5f, 0.1f, 0.6f, true, true, 0},
  };
  Build();
  for (const Case& c : cases) {
    listener.heard.clear();
    player.SetStartEndTime(c.start, c.end);
    player.SetLoop(c.loop);
    player.SetPingPong(c.pingPong);
    player.SetPlayForward(c.forward);
    player.SetPlay(true);
    player.SetTime(c.before);
    player.FrameMove(c.step);
    EXPECT_NEAR(player.GetTime(), c.after, 1e-5f) << c.what;
    EXPECT_EQ(player.GetPlayForward(), c.forwardAfter) << c.what;
    EXPECT_EQ(player.GetPlay(), c.playing) << c.what;
    EXPECT_EQ(listener.Count("clipEnd"), c.ends) << c.what;
  }
}

// Level time 3.7 s at speed 0.5: 0.85 forward, and with ping-pong 0.925 doubled and turned,
// 0.15; the range, Loop and "clipEnd" play no part.
TEST_F(PAniPlayerTest, LevelTimeDrivesTheTime) {
  Build();
  PLevel level;
  level.FrameMove(3.7f);
  ASSERT_EQ(GetCurrentLevel(), &level);
  player.SetFramesPerSecond(15.0f);
  ASSERT_FLOAT_EQ(player.GetSpeed(), 0.5f);
  player.SetLevelTimeTriggered(true);
  player.SetLoop(false);
  player.SetPlay(true);
  player.FrameMove(0.1f);
  EXPECT_NEAR(player.GetTime(), 0.85f, 1e-5f);
  player.SetPingPong(true);
  player.FrameMove(0.1f);
  EXPECT_NEAR(player.GetTime(), 0.15f, 1e-5f);
  EXPECT_EQ(listener.Count("clipEnd"), 0);
  EXPECT_TRUE(player.GetPlay());
}

// The game's pause freezes players unless flag 4 is set; the player's own pause keeps the
// time and fires no clip events, but the clip is still evaluated.
TEST_F(PAniPlayerTest, PausesFreezeTheTime) {
  Build();
  PAniClipEvent* event = PAniClipEvent::CreateNamed("step");
  event->SetEventName("step");
  event->SetTime(0.2f);
  controller.GetAniClips()[0]->AddEvent(event);
  player.PlayLoop("walk");
  GetSettings()->SetGamePause(1);
  player.FrameMove(0.5f);
  EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
  player.SetFlags(PAniPlayer::kFlagMoveWhilePaused, true);
  player.FrameMove(0.25f);
  EXPECT_FLOAT_EQ(player.GetTime(), 0.25f);
  EXPECT_EQ(listener.Count("step"), 1) << "the event at 0.2 lies in (0, 0.25)";
  GetSettings()->SetGamePause(0);
  player.SetPause(true);
  player.SetTime(0.5f);  // previous 0.25, current 0.5: a pause still fires nothing
  player.FrameMove(0.25f);
  EXPECT_FLOAT_EQ(player.GetTime(), 0.5f);
  EXPECT_FLOAT_EQ(Value(), 15.0f) << "the paused clip is still evaluated";
  EXPECT_EQ(listener.Count("step"), 1);
  delete event;
}

// The Play family and its lookups: "run" finds "runSource", an unknown name keeps the clip,
// indices from data or scripts are checked, frame numbers are unrounded.
TEST_F(PAniPlayerTest, PlaySelectsClipsByNameAndChecksIndices) {
  Build();
  EXPECT_EQ(player.FindClipIndex("run"), 1);
  EXPECT_EQ(player.FindClipIndex("jump"), -1);
  player.PlayOnceByIndex(1, 0.0f, 1.0f);
  EXPECT_STREQ(player.GetClipName(), "runSource");
  EXPECT_FLOAT_EQ(player.GetCurrentFrameNumber(), 10.5f);
  EXPECT_FLOAT_EQ(Value(), 100.0f) << "a rewind evaluates the start";
  player.PlayLoop("jump");
  EXPECT_EQ(player.GetClip(), 1) << "an unknown name keeps the clip and still plays";
  EXPECT_TRUE(player.GetLoop());
  EXPECT_EQ(player.SetBlendClipByName("jump"), -1);
  EXPECT_EQ(player.GetBlendClip(), -1);

  // A clip index past the list goes back to 0 at the bind; a blend clip past it is none.
  player.SetClip(7);
  EXPECT_EQ(player.GetClip(), 0);
  player.SetBlendClip(9);
  player.SetBlendWeight(0.5f);
  player.SetTime(0.5f);
  player.SetPause(true);
  player.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(Value(), 15.0f);
  EXPECT_STREQ(PAniPlayer().GetClipName(), "");
  EXPECT_FLOAT_EQ(PAniPlayer().GetCurrentFrameNumber(), -1.0f);

  // Cross-fading a blend clip: half of each at weight 0.5.
  player.SetBlendClip(1);
  player.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(Value(), 0.5f * 15.0f + 0.5f * 150.0f);

  // The controller clamps a blended time below 0 to 0.
  controller.SetTimeBlended(0, -0.2f, 0.0f, 0, 1);
  EXPECT_FLOAT_EQ(controller.GetCurrentTime(), 0.0f);

  // Multiple-clip switch and range setters.
  player.SetWeightMultipleClips(0.5f);
  player.SetEnableMultipleClips(true);
  EXPECT_FLOAT_EQ(player.GetWeightMultipleClips(), 0.5f);
  player.SetEnableMultipleClips(false);
  EXPECT_FLOAT_EQ(player.GetWeightMultipleClips(), -1.0f);
  player.SetStartTime(-0.5f);
  player.SetEndTime(1.5f);
  EXPECT_FLOAT_EQ(player.GetStartTime(), 0.0f);
  EXPECT_FLOAT_EQ(player.GetEndTime(), 1.0f);
}

// A clip event placed for a player joins the player's clip by name at PostInitOnce and
// fires when the played time passes it.
TEST_F(PAniPlayerTest, ClipEventsAttachThroughTheirPlayer) {
  PGroup group;
  auto* controller2 = PAniController::CreateNamed("aniControl");
  PAniChannel* ramp = PAniChannel::CreateNamed("x");
  AddClip(*controller2, *ramp, "walk", 0, 30, 30, 0, 30);
  controller2->AddChannel(ramp);
  auto* own = PAniPlayer::CreateNamed("aniPlayer");
  auto* event = PAniClipEvent::CreateNamed("");
  event->SetAniPlayer("aniPlayer");
  event->SetClipName("walk");
  event->SetEventName("footstep");
  event->SetFrame(15);
  group.AddChild(controller2);
  group.AddChild(own);
  group.AddChild(event);
  group.PreInitOnce(&group);
  group.InitOnce(&group);
  group.PostInitOnce(&group);
  ASSERT_EQ(own->GetAniControl(), controller2);
  ASSERT_EQ(controller2->GetAniClips()[0]->GetEvents().GetCount(), 1);
  EXPECT_FLOAT_EQ(event->GetTime(), 0.5f);
  EXPECT_STREQ(event->GetName(), "footstep");
  Listener heard;
  own->RegisterEventListener(&heard);
  own->PlayOnceDefault("walk");
  own->FrameMove(0.4f);
  EXPECT_EQ(heard.Count("footstep"), 0);
  own->FrameMove(0.2f);
  EXPECT_EQ(heard.Count("footstep"), 1);
  group.FinalCleanup();
}

class PAniMixerTest : public PAniPlayerTest {
 protected:
  // A group with the controller (clips "Ez" and "FY", whose names share one hash, and
  // "walk"), its "aniPlayer" and a mixer of Ez and FY; all initialised.
  void BuildMixer() {
    auto* control = PAniController::CreateNamed("aniControl");
    PAniChannel* ramp = PAniChannel::CreateNamed("x");
    AddClip(*control, *ramp, "Ez", 0, 30, 30, 10, 10);
    AddClip(*control, *ramp, "FY", 0, 30, 30, 30, 30);
    control->AddChannel(ramp);
    templatePlayer = PAniPlayer::CreateNamed("aniPlayer");
    mixer = PAniMixer::CreateNamed("aniMixer");
    mixer->AddAnim("Ez");
    mixer->AddAnim("FY");
    mixer->SetTemplatePlayer(templatePlayer);
    group.AddChild(control);
    group.AddChild(templatePlayer);
    group.AddChild(mixer);
    group.PreInitOnce(&group);
    group.InitOnce(&group);
    mixControl = control;
  }
  float MixValue() { return mixControl->GetAniClipBlender().GetValuePtr(0)->GetFloat(); }

  PGroup group;
  PAniController* mixControl = nullptr;
  PAniPlayer* templatePlayer = nullptr;
  PAniMixer* mixer = nullptr;
};

// Names of equal hash keep a player each; weights above a sum of 1 are normalised; nobody
// playing writes nothing.
TEST_F(PAniMixerTest, PlayersMixByNormalisedWeight) {
  ASSERT_EQ(PAniMixer::HashName("Ez"), PAniMixer::HashName("FY"));
  BuildMixer();
  ASSERT_EQ(mixer->GetPlayerCount(), 2);
  PAniPlayer* ez = mixer->FindPlayer("Ez");
  PAniPlayer* fy = mixer->FindPlayer("FY");
  ASSERT_NE(ez, nullptr);
  ASSERT_NE(fy, nullptr);
  EXPECT_NE(ez, fy);
  EXPECT_STREQ(ez->GetClipName(), "Ez");
  EXPECT_STREQ(fy->GetClipName(), "FY");
  EXPECT_EQ(ez->GetParentGroup(), &group);
  EXPECT_EQ(ez->GetFrameMoveModeIndex(), PDNode::kFrameMoveNone);
  EXPECT_FLOAT_EQ(ez->GetWeightMultipleClips(), 1.0f);

  // Nobody plays: sum 0 and the animated value is left alone.
  mixControl->SetTime(0, 0.0f, 0.0f);
  mixControl->ClearChanged();
  const float before = MixValue();
  mixer->FrameMove(0.1f);
  EXPECT_FLOAT_EQ(MixValue(), before);
  EXPECT_FALSE(mixControl->IsChanged());

  ez->SetWeightMultipleClips(2.0f);
  fy->SetWeightMultipleClips(2.0f);
  mixer->SetPlayAll(true);
  EXPECT_FLOAT_EQ(mixer->ComputeWeights(), 4.0f);
  EXPECT_FLOAT_EQ(ez->GetMixWeight(), 0.5f);
  EXPECT_FLOAT_EQ(fy->GetMixWeight(), 0.5f);
  ez->SetWeightMultipleClips(0.5f);
  fy->SetWeightMultipleClips(0.25f);
  EXPECT_FLOAT_EQ(mixer->ComputeWeights(), 0.75f);
  EXPECT_FLOAT_EQ(ez->GetMixWeight(), 0.5f);
  EXPECT_FLOAT_EQ(fy->GetMixWeight(), 0.25f);

  // Weights 1 and 1 mix at 0.5 each in hash order (Ez before FY): slot 1 folds 0.5 x 10 over
  // its empty start, then 0.5 x 30 over that; the mix is written once.
  ez->SetWeightMultipleClips(1.0f);
  fy->SetWeightMultipleClips(1.0f);
  mixer->FrameMove(0.1f);
  EXPECT_TRUE(mixControl->IsChanged());
  EXPECT_FLOAT_EQ(MixValue(), 0.5f * 30.0f + 0.5f * (0.5f * 10.0f));

  mixer->RemovePlayer("FY");
  EXPECT_EQ(mixer->FindPlayer("FY"), nullptr);
  EXPECT_EQ(mixer->FindPlayer("Ez"), ez);
  group.FinalCleanup();
}

// A clone copies the names and builds its own players.
TEST_F(PAniMixerTest, ClonesCopyTheNames) {
  PAniMixer source;
  source.SetName("aniMixer");
  source.AddAnim("a");
  source.SetAnims(2, "c");
  source.SetAnims(-1, "x");
  source.SetRenderDebug(true);
  auto* copy = static_cast<PAniMixer*>(source.Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetAnims().GetCount(), 3);
  EXPECT_STREQ(copy->GetAnims().GetAt(1).c_str(), "");
  EXPECT_STREQ(copy->GetAnims().GetAt(2).c_str(), "c");
  EXPECT_TRUE(copy->GetRenderDebug());
  EXPECT_EQ(copy->GetPlayerCount(), 0);
  delete copy;
}

}  // namespace
