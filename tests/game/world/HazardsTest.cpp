// The debris ball, missiles and their launchers and the asteroid hail over a level with its
// physics scene: growth by volume, the chain's masses, swallowing into coins and progress,
// melting; thrust, homing and flattening; the launcher's vehicle; the hail's pace and aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameLevelFixture.h"
#include "PhysicsTestWorld.h"
#include "anim/play/PAniPlayer.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "game/world/PDrops.h"
#include "game/world/PHazards.h"
#include "game/world/POstrelInventory.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxVehicle.h"
#include "platform/px/PxPhysics.h"
#include "scene/level/PLevel.h"

namespace hazardstest {

// How often each numeric event was heard.
class Counter : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    ++count;
    return 0;
  }
  int count = 0;
};

float g_now = 0.5f;
float FakeNow() { return g_now; }

class HazardsTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    physics = &Level("hazardsTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
    POstrelInventory::SetClock(&FakeNow);
  }
  void TearDown() override {
    for (PBehaviour* node : owned) {
      node->FinalCleanup();
      delete node;
    }
    owned.clear();
    POstrelInventory::SetClock(nullptr);
    LevelFixture::TearDown();
  }

  // A dynamic actor of the character at the local point: a box of the half size, or a sphere
  // of that radius.
  PPxActor* Body(PCharacter& character, const char* name, PVec3 at, float half, bool sphere,
                 int group = 0) {
    auto* actor = PPxActor::CreateNamed(name);
    auto* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(sphere ? PPxShape::kSphere : PPxShape::kBox);
    shape->GetBox().Set({-half, -half, -half}, {half, half, half});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->CreateFrame();
    actor->SetPosition(at);
    character.AddChild(actor);
    actor->CaptureInitialTransform();
    if (group != 0) {
      actor->SetGroup(group, true);
    }
    actor->SetGravityEnabled(0);
    return actor;
  }

  // The ball's character: its sphere, "wreckingBall", "aniPlayer" and the chain, as asked.
  // Test characters do not follow their char refs: the bodies stand at the point.
  PDebrisBall* MakeBall(PVec3 at, bool complete = true, bool chain = true) {
    PCharacter* character = MakeCharacter("ball");
    Body(*character, "ballBody", at, 2.0f, true);
    if (chain) {
      for (int i = 1; i <= 3; ++i) {
        Body(*character, ("lineSeg" + std::to_string(i)).c_str(), {0.0f, 3.0f + i, 0.0f}, 0.2f,
             false);
      }
    }
    if (complete) {
      AddObject(*character, "wreckingBall", {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
      character->AddChild(PAniPlayer::CreateNamed("aniPlayer"));
    }
    auto* ball = PDebrisBall::CreateNamed("debrisBall");
    character->AddChild(ball);
    Init(*character);
    return ball;
  }

  // Frames until the level has settled (the bodies are in the scene with their filters).
  void Settle() {
    for (int i = 0; i < 90 && physics->IsRelaxing(); ++i) {
      Step();
    }
    Step();
    physics->FinishStep();
  }

  PLevelPhysics* physics = nullptr;
  std::vector<PBehaviour*> owned;
};

// Progress maps the volume between the start and end spheres: half way is the cube root of
// 175.5; above MaxProgress it holds at 300 and the end radius.
TEST_F(HazardsTest, TheBallsRadiusFollowsItsProgressByVolume) {
  auto* ball = PDebrisBall::CreateNamed("ball");
  owned.push_back(ball);
  const struct {
    float progress, held, radius;
  } cases[] = {{0.0f, 0.0f, 2.0f},
               {150.0f, 150.0f, 5.5988f},
               {300.0f, 300.0f, 7.0f},
               {450.0f, 300.0f, 7.0f}};
  for (const auto& c : cases) {
    ball->SetProgress(c.progress);
    EXPECT_FLOAT_EQ(ball->GetProgress(), c.held) << c.progress;
    EXPECT_NEAR(ball->GetTargetRadius(), c.radius, 1e-3f) << c.progress;
    EXPECT_TRUE(ball->IsRadiusDirty());
  }
}

// Started, the ball is a small kinematic sphere, ACTIVE after 0.1 s and dynamic; its mass
// gives each chain segment i times one share plus one; a radius step under 0.001 is not made.
TEST_F(HazardsTest, TheBallsMassSetsTheChainAndTinyRadiusChangesAreDropped) {
  PDebrisBall* ball = MakeBall({0.0f, 10.0f, 0.0f});
  EXPECT_EQ(ball->GetStateIndex(), PDebrisBall::INACTIVE);
  EXPECT_FALSE(ball->GetActive());
  ASSERT_EQ(ball->GetSegmentCount(), 3);
  const float mass = 900.0f;
  for (const char* name : {"MassStart", "MassEnd"}) {
    ball->SetAttribute(name, &mass);
  }
  ball->SetStateIndex(PDebrisBall::INITGROWING);
  EXPECT_TRUE(ball->GetActive());
  EXPECT_EQ(ball->GetMainActor()->GetKinematic(), 1);
  ball->FrameMove(0.05f);
  EXPECT_NEAR(ball->GetCurrentRadius(), PDebrisBall::kGrowRadius, 1e-5f) << "instant";
  ball->FrameMove(0.06f);
  EXPECT_EQ(ball->GetStateIndex(), PDebrisBall::ACTIVE);
  EXPECT_EQ(ball->GetMainActor()->GetKinematic(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(ball->GetSegment(i)->GetDynamicActor()->getMass(), 301.0f * (i + 1), 0.01f) << i;
  }
  // Growing to the start radius at ScaleRate 1 per second.
  const float before = ball->GetCurrentRadius();
  ball->FrameMove(0.5f);
  EXPECT_NEAR(ball->GetCurrentRadius(), before + 0.5f, 1e-4f);
  ball->GetMainActor()->SetSphereRadius(ball->GetTargetRadius() - 0.0005f);
  ball->FrameMove(0.5f);
  EXPECT_NEAR(ball->GetCurrentRadius(), ball->GetTargetRadius() - 0.0005f, 1e-6f) << "kept";
  EXPECT_FALSE(ball->IsRadiusDirty());
}

// A ball missing "wreckingBall" (or "aniPlayer") is not started; it says so once.
TEST_F(HazardsTest, AnIncompleteBallIsNotStarted) {
  PDebrisBall* ball = MakeBall({0.0f, 10.0f, 0.0f}, false);
  for (int i = 0; i < 2; ++i) {
    ball->SetStateIndex(PDebrisBall::INITGROWING);
    EXPECT_EQ(ball->GetStateIndex(), PDebrisBall::INACTIVE);
    EXPECT_FALSE(ball->GetActive());
  }
}

// Over the ball a debris piece (group 6) and a coin (group 16) are pulled in; once within 5
// both are swallowed in one step: 1 + 3 coins and as much progress, three times as much on
// the platform targets 4 and 5. Something of another group is left alone.
class SwallowTest : public HazardsTest, public testing::WithParamInterface<int> {};

TEST_P(SwallowTest, ADebrisPieceAndACoinSwallowedGiveFourCoinsAndFourProgress) {
  const int platform = GetParam();
  GetSettings()->SetPlatformTarget(platform);
  auto* inventory = POstrelInventory::CreateNamed("inventory");
  owned.push_back(inventory);
  PDebrisBall* ball = MakeBall({0.0f, 2.0f, 0.0f});
  PCharacter* heap = MakeCharacter("heap");
  PPxActor* piece = Body(*heap, "piece", {1.0f, 0.3f, 0.0f}, 0.3f, false, 6);
  PPxActor* other = Body(*heap, "other", {0.0f, 0.3f, 1.0f}, 0.3f, false, 3);
  PCharacter* coinCharacter = MakeCharacter("coin");
  PPxActor* coin = Body(*coinCharacter, "coinBody", {-1.0f, 0.3f, 0.0f}, 0.3f, false, 16);
  Init(*heap);
  Init(*coinCharacter);
  Step();
  Step();
  physics->FinishStep();
  ball->SetStateIndex(PDebrisBall::ACTIVE);
  ASSERT_EQ(ball->GetStateIndex(), PDebrisBall::ACTIVE);
  ball->SetActive(false);  // no scan in the step that shows its body again
  Step();
  physics->FinishStep();
  ball->GetMainActor()->TeleportToNode();  // shown again: back from where hidden bodies wait
  ball->SetActive(true);
  ball->FrameMovePhysics(phystest::kDt);
  EXPECT_EQ(ball->GetSwallowCount(), 0) << "both within reach: swallowed at once";
  EXPECT_EQ(piece->GetCollisionEnabled(), 1) << "given back its collision";
  EXPECT_EQ(coin->GetCollisionEnabled(), 1);
  EXPECT_EQ(other->GetCollisionEnabled(), 1);
  EXPECT_EQ(coinCharacter->GetCharRef()->GetVisible(), 0) << "a coin's char ref hidden";
  EXPECT_EQ(heap->GetCharRef()->GetVisible(), 1);
  EXPECT_EQ(inventory->GetCoinCount(), 4);
  EXPECT_FLOAT_EQ(ball->GetProgress(), platform == 4 || platform == 5 ? 12.0f : 4.0f);
  GetSettings()->SetPlatformTarget(0);
}

INSTANTIATE_TEST_SUITE_P(Platforms, SwallowTest, testing::Values(0, 4, 5));

// Once 60 s have passed in ACTIVE the ball melts: 180005 on every frame until it is stopped.
TEST_F(HazardsTest, AfterSixtySecondsTheBallMeltsEveryFrameUntilStopped) {
  PDebrisBall* ball = MakeBall({0.0f, 50.0f, 0.0f});
  Counter melted;
  ball->RegisterEventIdListener(eOstrelMissionEvent::eDebrisBallMelted, &melted);
  ball->SetStateIndex(PDebrisBall::ACTIVE);
  for (int i = 0; i < 59; ++i) {
    ball->FrameMovePhysics(1.0f);
    ball->FrameMove(0.0f);
  }
  EXPECT_EQ(melted.count, 0);
  ball->FrameMovePhysics(1.5f);
  for (int i = 0; i < 3; ++i) {
    ball->FrameMove(0.0f);
  }
  EXPECT_EQ(melted.count, 3);
  ball->SetActive(false);
  ball->FrameMove(0.0f);
  EXPECT_EQ(melted.count, 3);
  ball->DeregisterEventIdListener(eOstrelMissionEvent::eDebrisBallMelted, &melted);
}

// ---- Missiles ----

class MissileTest : public HazardsTest {
 protected:
  PMissile* MakeMissile(PVec3 at) {
    PCharacter* character = MakeCharacter("missile");
    Body(*character, "missileBody", at, 0.2f, false);
    auto* missile = PMissile::CreateNamed("missileBehaviour");
    character->AddChild(missile);
    Init(*character);
    Settle();
    return missile;
  }
  PObject* Target(PVec3 at) {
    PCharacter* character = MakeCharacter("target", at);
    Init(*character);
    return character->GetCharRef();  // a char ref's own position is its world position
  }
  PxVec3 Spin(PMissile& missile) {
    return missile.GetMainActor()->GetDynamicActor()->getAngularVelocity();
  }
};

// From rest a missile gains 10 units/s per second up to 25 (after 2.5 s), steers only from
// 0.5 s on and explodes by itself at 7.5 s.
TEST_F(MissileTest, ThrustTurnDelayAndLifetime) {
  PMissile* missile = MakeMissile({0.0f, 50.0f, 0.0f});
  missile->SetTarget(Target({30.0f, 50.0f, -100.0f}));
  missile->SetActive(true);
  ASSERT_EQ(missile->GetStateIndex(), PMissile::FLYING);
  PxRigidDynamic* body = missile->GetMainActor()->GetDynamicActor();
  body->setLinearVelocity(PxVec3(0.0f, 0.0f, 0.0f));
  float t = 0.0f;
  const float dt = 0.05f;
  while (t < 7.6f && missile->GetStateIndex() == PMissile::FLYING) {
    missile->FrameMove(dt);
    missile->FrameMovePhysics(dt);
    const float speed = body->getLinearVelocity().magnitude();
    if (std::fabs(t - 1.0f) < 1e-3f) {
      EXPECT_NEAR(speed, 10.5f, 0.01f) << "10 per second";
    }
    if (missile->GetStateIndex() != PMissile::FLYING) {
      break;
    }
    if (t >= 2.5f) {
      EXPECT_NEAR(speed, 25.0f, 1e-3f) << t;
    }
    const float spin = Spin(*missile).magnitude();
    if (t < 0.45f) {
      EXPECT_EQ(spin, 0.0f) << t;
    } else if (t > 0.55f && t < 1.0f) {
      EXPECT_GT(spin, 1.0f) << t;
    }
    t += dt;
  }
  EXPECT_NEAR(t + dt, 7.5f, 1e-3f) << "its lifetime";
  EXPECT_EQ(missile->GetStateIndex(), PMissile::EXPLODING);
  missile->FrameMove(dt);
  EXPECT_FALSE(missile->GetActive()) << "no explosion to wait for: back to INACTIVE";
  EXPECT_EQ(missile->GetTarget(), nullptr);
}

// The turn rate runs from TurnMinVel at rest to TurnMaxVel at full speed, slowed to 75-100 %
// under half a radian: 0.25 rad at full speed turns at 3 x 0.875.
TEST_F(MissileTest, TheTurnRateFollowsSpeedAndAngle) {
  auto* missile = PMissile::CreateNamed("missile");
  owned.push_back(missile);
  const struct {
    float speed, angle, rate;
  } cases[] = {{25.0f, 0.25f, 2.625f},
               {25.0f, 1.0f, 3.0f},
               {0.0f, 1.0f, 2.0f},
               {12.5f, 0.0f, 1.875f},
               {40.0f, 0.5f, 3.0f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(missile->TurnRate(c.speed, c.angle), c.rate, 1e-5f) << c.speed << " " << c.angle;
  }
}

// A missile no longer closing in within MinDistBeforeTurn flies level instead of turning back;
// farther away it keeps turning to its target.
TEST_F(MissileTest, AnOvershootWithinFifteenFliesLevel) {
  const struct {
    float behind;
    bool level;
  } cases[] = {{10.0f, true}, {20.0f, false}};
  for (const auto& c : cases) {
    PMissile* missile = MakeMissile({0.0f, 50.0f, 0.0f});
    missile->SetTarget(Target({0.0f, 51.0f, c.behind}));
    missile->SetActive(true);
    for (int i = 0; i < 12; ++i) {
      missile->FrameMove(0.05f);
      missile->FrameMovePhysics(0.05f);  // past the turn delay, standing still: not closing in
    }
    EXPECT_EQ(Spin(*missile).magnitude() == 0.0f, c.level) << c.behind;
    missile->SetActive(false);
  }
}

// Activated without a target a missile goes back to INACTIVE at once.
TEST_F(MissileTest, AMissileWithoutATargetDeactivates) {
  PMissile* missile = MakeMissile({0.0f, 50.0f, 0.0f});
  missile->SetActive(true);
  EXPECT_FALSE(missile->GetActive());
  EXPECT_EQ(missile->GetStateIndex(), PMissile::INACTIVE);
  missile->SetTarget(Target({0.0f, 50.0f, -50.0f}));
  missile->SetActive(true);
  EXPECT_EQ(missile->GetStateIndex(), PMissile::FLYING);
  missile->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsTriggerEntered, nullptr,
                   nullptr);
  EXPECT_EQ(missile->GetStateIndex(), PMissile::EXPLODING) << "its trigger touched something";
}

// The launcher runs while its vehicle is NORMAL: a DAMAGED vehicle stops it at once, NORMAL
// again restarts it with a full reload. Without the UFO (or server or locator) it does not fire
// and its timer stays expired.
TEST_F(MissileTest, TheLauncherFollowsItsVehicleAndFiresNothingWithoutTheUFO) {
  PCharacter* character = MakeCharacter("armyCar");
  auto* vehicle = PPxVehicle::CreateNamed("vehicle");
  character->AddChild(vehicle);
  auto* launcher = PMissileLauncher::CreateNamed("launcher");
  character->AddChild(launcher);
  Init(*character);
  vehicle->SetStateIndex(PPxVehicle::kNormal);
  EXPECT_TRUE(launcher->GetActive());
  EXPECT_FLOAT_EQ(launcher->GetReloadTimer(), 5.0f);
  for (int i = 0; i < 60; ++i) {
    launcher->FrameMovePhysics(0.1f);
  }
  EXPECT_LE(launcher->GetReloadTimer(), 0.0f) << "expired and kept so";
  EXPECT_EQ(launcher->GetFiredCount(), 0);
  vehicle->SetStateIndex(PPxVehicle::kDamaged);
  EXPECT_FALSE(launcher->GetActive());
  vehicle->SetStateIndex(PPxVehicle::kNormal);
  EXPECT_TRUE(launcher->GetActive());
  EXPECT_FLOAT_EQ(launcher->GetReloadTimer(), 5.0f);
}

// ---- Asteroid hail ----

// A hail whose asteroids are characters of the test, handed out in turn (none free past the
// last unless they are reused).
class TestHail : public PAsteroidHail {
 public:
  POCharRef* PlayAsteroidInstance() override {
    if (free == 0 || instances.empty()) {
      return nullptr;
    }
    --free;
    return instances[std::size_t(played++) % instances.size()];
  }
  std::vector<POCharRef*> instances;
  int played = 0;
  int free = 1000;
};

class HailTest : public HazardsTest {
 protected:
  TestHail* MakeHail(PObject* ring) {
    auto* hail = new TestHail;
    hail->SetName("hail");
    owned.push_back(hail);
    hail->InitOnce(nullptr);
    hail->PostInitOnce(nullptr);
    hail->SetNodeState(PNode::kInitialized);
    hail->SetImpactRing(ring);
    for (int i = 0; i < 4; ++i) {
      PCharacter* rock = MakeCharacter(("rock" + std::to_string(i)).c_str());
      Body(*rock, "rockBody", {0.0f, 0.0f, 0.0f}, 0.5f, false);
      Init(*rock);
      hail->instances.push_back(rock->GetCharRef());
    }
    return hail;
  }
  PObject* Ring(float sizeX) {
    PCharacter* cursor = MakeCharacter("cursor", {20.0f, 0.0f, 30.0f});
    PObject* ring = AddObject(*cursor, "ring", {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f});
    ring->SetScale(PVec3{sizeX, 1.0f, 10.0f});
    Init(*cursor);
    return ring;
  }
};

// With the defaults 100 asteroids come in 10 s, the first in the first step after the start,
// then the hail ends; a busy server makes it wait and try again the next step.
TEST_F(HailTest, AHundredAsteroidsInTenSecondsTheFirstAtOnce) {
  TestHail* hail = MakeHail(nullptr);
  hail->SetActive(true);
  ASSERT_EQ(hail->GetStateIndex(), PAsteroidHail::ACTIVE);
  hail->FrameMovePhysics(0.1f);
  EXPECT_EQ(hail->played, 1);
  int steps = 1;
  while (hail->GetStateIndex() == PAsteroidHail::ACTIVE && steps < 200) {
    hail->FrameMovePhysics(0.1f);
    ++steps;
  }
  EXPECT_EQ(hail->played, 100);
  EXPECT_EQ(steps, 101) << "one every 0.1 s, then the hail ends";
  hail->free = 0;
  hail->SetActive(false);
  hail->SetActive(true);
  hail->FrameMovePhysics(0.01f);
  hail->FrameMovePhysics(0.01f);
  EXPECT_EQ(hail->GetSpawned(), 0.0f);
  hail->free = 1;
  hail->FrameMovePhysics(0.01f);
  EXPECT_EQ(hail->GetSpawned(), 1.0f) << "the expired timer tries every step";
}

// Without a horizontal view direction the spawn area sits SpawnHeight over the ring, moved
// along (1, 0, 0) by SpawnOffset; the push points down and away.
TEST_F(HailTest, StraightDownSpawnsAlongTheFallbackAxis) {
  TestHail* hail = MakeHail(nullptr);
  hail->Aim();
  const PVec3 at = hail->GetSpawnMatrix().GetPos();
  EXPECT_NEAR(at.x, -5.0f, 1e-4f);
  EXPECT_NEAR(at.y, 100.0f, 1e-4f);
  EXPECT_NEAR(at.z, 0.0f, 1e-4f);
  const PVec3 push = hail->GetPush();
  EXPECT_NEAR(Vec3Length(push), 100.0f, 1e-3f);
  EXPECT_LT(push.y, -99.0f);
  EXPECT_GT(push.x, 4.0f);
}

// The spawn area takes the ring's world transform: scaled to 100 wide it spreads the asteroids
// twice as wide as at 50.
TEST_F(HailTest, ATargetTwiceAsWideSpreadsTwiceAsWide) {
  float spread[2] = {0.0f, 0.0f};
  const float widths[2] = {50.0f, 100.0f};
  for (int w = 0; w < 2; ++w) {
    TestHail* hail = MakeHail(Ring(widths[w]));
    hail->Aim();
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(hail->SpawnAsteroid());
      const float x = hail->instances[std::size_t((hail->played - 1) % 4)]->GetPosition().x;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    spread[w] = hi - lo;
    EXPECT_LE(spread[w], widths[w] + 1e-3f);
  }
  EXPECT_NEAR(spread[1] / spread[0], 2.0f, 0.1f);
}

}  // namespace hazardstest
