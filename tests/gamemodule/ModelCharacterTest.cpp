// The model character on a character of the level's physics and its path-walking controller:
// visibility with collision, the players it drives, pathing, turning and the walk clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/PAniClip.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/PPxModelController.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

using phystest::kDt;

// A player that counts its moves.
class CountingPlayer : public PAniPlayer {
 public:
  void FrameMove(float dt) override {
    ++moves;
    PAniPlayer::FrameMove(dt);
  }
  int moves = 0;
};

class CountingIdles : public PIdleAnimPlayer {
 public:
  void FrameMove(float dt) override {
    ++moves;
    PIdleAnimPlayer::FrameMove(dt);
  }
  int moves = 0;
};

// Notes the named events it hears and the state of the controller at that moment; on the
// first "pathingCompleted" it may send the controller on.
class PathLog : public PDNode {
 public:
  void EventIn(const char* name, PDNode* sender) override {
    heard.emplace_back(name);
    if (std::string(name) == PPxModelController::kPathingCompleted && controller != nullptr) {
      statesAtCompletion.push_back(controller->GetStateIndex());
      if (next != nullptr) {
        const PVec3 target = *next;
        next = nullptr;
        controller->StartPathing(target);
      }
    }
  }
  PPxModelController* controller = nullptr;
  const PVec3* next = nullptr;
  std::vector<std::string> heard;
  std::vector<int> statesAtCompletion;
};

float Length(const PVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class ModelCharacterTest : public phystest::LevelFixture {
 protected:
  // The walker: a 1 x 2 x 1 size object, its controller (no gravity: the tests walk on a
  // plane of their own), the body player "aniPlayer" with the clips "walk" and "idle", the eye
  // player, the idle player and the model character, all initialised as the level does.
  void Build(const PVec3& at = PVec3{0.0f, 0.0f, 0.0f}, bool withEyes = true) {
    Level();
    character = MakeCharacter("walkerRef", at);
    AddObject(*character, "walker", PVec3{-0.5f, 0.0f, -0.5f}, PVec3{0.5f, 2.0f, 0.5f});
    controller = PPxModelController::CreateNamed("walker");
    controller->m_gravityEnabled = 0;
    character->AddChild(controller);
    aniControl = PAniController::CreateNamed("aniControl");
    PAniChannel* channel = PAniChannel::CreateNamed("x");
    for (const char* clipName : {"walk", "idle"}) {
      PAniClip* clip = PAniClip::CreateNamed(clipName);
      clip->SetStartFrame(0.0f);
      clip->SetEndFrame(30.0f);
      clip->SetFps(30.0f);
      aniControl->AddClip(clip);
    }
    aniControl->AddChannel(channel);
    character->AddChild(aniControl);
    body = new CountingPlayer;
    body->SetName("aniPlayer");
    character->AddChild(body);
    if (withEyes) {
      eyes = new CountingPlayer;
      eyes->SetName("eyesAniPlayer");
      character->AddChild(eyes);
    }
    idles = new CountingIdles;
    idles->SetName("idles");
    character->AddChild(idles);
    model = PModelCharacter::CreateNamed("walkerModel");
    model->GetBodyIdleAnims().Add("idle");
    character->AddChild(model);
    Init(*character);
    body->SetAniControl(aniControl);
    log.controller = controller;
    controller->RegisterEventListener(&log);
  }
  void TearDown() override {
    if (controller != nullptr) {
      controller->DeregisterEventListener(&log);
    }
    phystest::LevelFixture::TearDown();
  }
  // One frame: the controller's move, then its step.
  void Frame() {
    controller->FrameMove(kDt);
    controller->FrameMovePhysics(kDt);
  }
  PVec3 ModelPosition() const { return model->GetCharRef()->GetWorldPositionValue(); }

  PathLog log;  // outlives the controller it hears
  PCharacter* character = nullptr;
  PPxModelController* controller = nullptr;
  PAniController* aniControl = nullptr;
  CountingPlayer* body = nullptr;
  CountingPlayer* eyes = nullptr;
  CountingIdles* idles = nullptr;
  PModelCharacter* model = nullptr;
};

TEST_F(ModelCharacterTest, FindsItsPartsOnTheCharacter) {
  Build();
  EXPECT_EQ(model->GetCharRef(), charRefs.back());
  EXPECT_EQ(model->GetBodyAniPlayer(), body);
  EXPECT_EQ(model->GetEyeAniPlayer(), eyes);
  EXPECT_EQ(model->GetIdleAnimPlayer(), idles);
  EXPECT_EQ(model->GetPhysicsController(), controller);
  EXPECT_EQ(controller->GetCharacter(), model);
  EXPECT_EQ(idles->GetAniPlayer(), body);
  EXPECT_FLOAT_EQ(body->GetFramesPerSecond(), 25.0f);
  EXPECT_GE(eyes->GetFramesPerSecond(), 20.0f);
  EXPECT_LT(eyes->GetFramesPerSecond(), 30.0f);
  EXPECT_EQ(model->GetFrameMoveModeIndex(), 0) << "the level location moves it";
  // The idle clip was handed to the idle player before the controller was known.
  ASSERT_EQ(idles->GetIdleAnims().GetCount(), 1);
  EXPECT_STREQ(idles->GetIdleAnims()[0].c_str(), "idle");
}

TEST_F(ModelCharacterTest, AnInvisibleModelDoesNotAnimateAndHasCollisionOff) {
  Build();
  body->SetPlay(true);
  eyes->SetPlay(true);
  model->FrameMove(kDt);
  EXPECT_EQ(idles->moves, 1);
  EXPECT_EQ(body->moves, 1);
  EXPECT_EQ(eyes->moves, 1);
  EXPECT_TRUE(controller->GetCollisionEnabled());

  model->SetVisible(0);
  EXPECT_EQ(model->GetCharRef()->GetVisible(), 0);
  EXPECT_FALSE(controller->GetCollisionEnabled()) << "hidden models never collide";
  EXPECT_EQ(model->GetCanCollide(), 1) << "CanCollide itself is kept";
  for (int i = 0; i < 3; ++i) {
    model->FrameMove(kDt);
  }
  EXPECT_EQ(idles->moves, 1);
  EXPECT_EQ(body->moves, 1);
  EXPECT_EQ(eyes->moves, 1);
  model->SetCanCollide(1);
  EXPECT_FALSE(controller->GetCollisionEnabled()) << "only while visible";

  model->SetVisible(1);
  EXPECT_TRUE(controller->GetCollisionEnabled()) << "shown again, it collides again";
  model->SetCanCollide(0);
  model->SetVisible(0);
  model->SetVisible(1);
  EXPECT_FALSE(controller->GetCollisionEnabled()) << "CanCollide off stays off";
}

TEST_F(ModelCharacterTest, WorksWithoutEyesAndAnEmptyClipPlaysNothing) {
  Build(PVec3{0.0f, 0.0f, 0.0f}, false);
  EXPECT_EQ(model->GetEyeAniPlayer(), nullptr);
  body->SetPlay(false);
  EXPECT_EQ(model->PlayBodyClip("", 1, 0), 0);
  EXPECT_FALSE(body->GetPlay());
  model->PlayBodyClip("walk", 1, 0);
  EXPECT_STREQ(body->GetClipName(), "walk");
  EXPECT_TRUE(body->GetPlay());
  EXPECT_TRUE(body->GetLoop());
  EXPECT_FLOAT_EQ(body->GetTime(), 0.0f);
  model->FrameMove(kDt);
  EXPECT_EQ(body->moves, 1);
}

TEST_F(ModelCharacterTest, PathingCompletedComesAfterThePreviousStateIsBack) {
  Build();
  controller->SetStateIndex(PPxController::kDynamic);
  const PVec3 second{3.0f, 0.0f, 3.0f};
  log.next = &second;
  controller->StartPathing(PVec3{3.0f, 0.0f, 0.0f});
  EXPECT_EQ(controller->GetStateIndex(), PPxModelController::kPathing);
  float lastX = -1.0f;
  bool advanced = true;
  int frames = 0;
  for (; frames < 120 && log.statesAtCompletion.empty(); ++frames) {
    Frame();
    const float x = controller->GetObjectPosition().x;
    advanced = advanced && x > lastX;
    lastX = x;
  }
  ASSERT_EQ(log.statesAtCompletion.size(), 1u);
  EXPECT_TRUE(advanced) << "it walks toward the target every frame";
  EXPECT_EQ(log.statesAtCompletion[0], PPxController::kDynamic)
      << "the state before PATHING is back when the event arrives";
  EXPECT_LT(Length(PVec3{controller->GetObjectPosition().x - 3.0f, 0.0f,
                         controller->GetObjectPosition().z}),
            0.5f + 0.2f);
  // The handler walked on: it keeps the pace of its last step (slowed within the last unit),
  // no stop between the two paths.
  EXPECT_EQ(controller->GetStateIndex(), PPxModelController::kPathing);
  EXPECT_GT(Length(controller->GetVelocity()), 3.0f);
  // At 7.5 m/s 3 m take about 24 frames, the last half metre excepted.
  EXPECT_LT(frames, 40);

  // The model character heard it too, and the model followed the controller.
  const PVec3 at = ModelPosition();
  EXPECT_NEAR(at.x, controller->GetObjectPosition().x, 0.3f);
  for (int i = 0; i < 120 && log.statesAtCompletion.size() < 2; ++i) {
    Frame();
  }
  ASSERT_EQ(log.statesAtCompletion.size(), 2u);
  EXPECT_EQ(log.statesAtCompletion[1], PPxController::kDynamic)
      << "the second path returns to what was before the first";
}

TEST_F(ModelCharacterTest, TheWalkClipLoopsWhileMovingAndStopsWhenStanding) {
  Build();
  controller->SetStateIndex(PPxController::kDynamic);
  controller->StartPathing(PVec3{0.0f, 0.0f, 2.0f});
  Frame();
  EXPECT_STREQ(body->GetClipName(), "walk");
  EXPECT_TRUE(body->GetPlay());
  EXPECT_TRUE(body->GetLoop());
  for (int i = 0; i < 30; ++i) {
    Frame();
  }
  // Turned to walk along +z: its at row points there.
  const PVec3 facing = model->GetCharRef()->GetWorldMatrix().GetAt();
  EXPECT_NEAR(facing.z, 1.0f, 0.05f);
  ASSERT_EQ(log.statesAtCompletion.size(), 1u);
  // Back in DYNAMIC the velocity dies away; standing, the clip stops.
  for (int i = 0; i < 400 && body->GetPlay(); ++i) {
    Frame();
  }
  EXPECT_FALSE(body->GetPlay());
  EXPECT_FALSE(body->GetLoop());
  EXPECT_EQ(controller->GetStateIndex(), PPxController::kDynamic);
}

TEST(PPxModelControllerPathTest, DirectionsPullUpwardAndSlowWithinTheLastUnit) {
  struct Case {
    PVec3 target;
    PVec3 dir;
  };
  const Case cases[] = {
      {{0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},    // straight above
      {{0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},    // above, within the last unit
      {{0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},   // straight below: never pulled down
      {{4.0f, 0.0f, 3.0f}, {0.8f, 0.0f, 0.6f}},    // far: unit horizontal
      {{3.0f, -2.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},   // below: horizontal only
      {{0.3f, 0.0f, 0.4f}, {0.42f, 0.0f, 0.56f}},  // |dx| + |dz| = 0.7 scales it
      {{0.005f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},  // an axis within 0.01 counts as 0
      {{0.2f, 0.3f, 0.0f}, {0.2f, 0.3f, 0.0f}},    // both parts, each slowed
  };
  PPxModelController controller;  // no physics: it stands at the origin
  for (const Case& c : cases) {
    controller.StartPathing(c.target);
    const PVec3 dir = controller.ComputePathDirection();
    EXPECT_NEAR(dir.x, c.dir.x, 1e-5f) << c.target.x << " " << c.target.y << " " << c.target.z;
    EXPECT_NEAR(dir.y, c.dir.y, 1e-5f) << c.target.x << " " << c.target.y << " " << c.target.z;
    EXPECT_NEAR(dir.z, c.dir.z, 1e-5f) << c.target.x << " " << c.target.y << " " << c.target.z;
  }
  EXPECT_EQ(controller.GetStateIndex(), PPxModelController::kPathing);
  EXPECT_EQ(controller.IsMoving(), 1);
  EXPECT_STREQ(controller.GetWalkClip(), "walk");
}

TEST(PPxModelControllerPathTest, SmallDirectionChangesDoNotRestartTheTurn) {
  PPxModelController controller;
  EXPECT_EQ(controller.TurnTowards(0.2f, PVec3{1.0f, 0.0f, 0.0f}), 0);
  EXPECT_FLOAT_EQ(controller.GetTurnProgress(), 0.5f);
  // 0.05 away from the last direction: the turn goes on.
  const float s = 0.05f;
  EXPECT_EQ(controller.TurnTowards(0.1f, PVec3{std::sqrt(1.0f - s * s), 0.0f, s}), 0);
  EXPECT_FLOAT_EQ(controller.GetTurnProgress(), 0.75f);
  EXPECT_EQ(controller.TurnTowards(0.1f, PVec3{1.0f, 0.0f, 0.0f}), 1) << "0.4 s in all";
  // 0.2 away: a new turn.
  const float t = 0.2f;
  controller.TurnTowards(0.1f, PVec3{std::sqrt(1.0f - t * t), 0.0f, t});
  EXPECT_FLOAT_EQ(controller.GetTurnProgress(), 0.25f);
}

}  // namespace
