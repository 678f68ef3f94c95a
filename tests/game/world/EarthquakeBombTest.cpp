// The earthquake bomb over a level with its physics scene: the first contact sets it off once,
// the shockwave's kick and artificial contact by radius, what it leaves alone, and the reset.
#include <gtest/gtest.h>

#include <cmath>

#include "GameLevelFixture.h"
#include "engine/PEventTypes.h"
#include "game/world/PHazards.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "platform/px/PxPhysics.h"
#include "scene/level/PLevel.h"

namespace bombtest {

class EarthquakeBombTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    physics = &Level("bombTest");
    GetCurrentLevel()->SetNodeState(PNode::kInitialized);
  }

  // A box actor of the character at the position (local to its char ref), initialised with it.
  PPxActor* Box(PCharacter& character, const char* name, PVec3 at, float half,
                float threshold = 0.0f) {
    auto* actor = PPxActor::CreateNamed(name);
    auto* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-half, -half, -half}, {half, half, half});
    actor->SetShape(shape);
    actor->SetStatic(0);
    actor->m_touchForceThreshold = threshold;
    actor->CreateFrame();
    actor->SetPosition(at);
    character.AddChild(actor);
    actor->CaptureInitialTransform();
    return actor;
  }

  // The bomb: its body (the root object) and the shockwave's trigger sphere.
  PEarthquakeBomb* MakeBomb() {
    PCharacter* character = MakeCharacter("bomb", PVec3{0.0f, 20.0f, 0.0f});
    bombCharacter = character;
    bombBody = Box(*character, "bombBody", {0.0f, 0.0f, 0.0f}, 0.5f);
    auto* wave = PPxActor::CreateNamed(PEarthquakeBomb::kShockwaveName);
    auto* sphere = PPxShape::CreateNamed("waveShape");
    sphere->SetKind(PPxShape::kSphere);
    wave->SetShape(sphere);
    wave->SetStatic(0);
    const int on = 1;
    wave->SetAttribute("TriggerShape", &on);
    wave->CreateFrame();
    character->AddChild(wave);
    wave->CaptureInitialTransform();
    auto* bomb = PEarthquakeBomb::CreateNamed("bomb");
    character->AddChild(bomb);
    Init(*character);
    return bomb;
  }

  // A contact of the bomb's body at the point, as the physics reports it.
  // The physics throws a contact from each of its two actors with its callback handler as
  // the sender (null: the body itself); the record names the two actors.
  void Touch(PEarthquakeBomb& bomb, PVec3 at, PDNode* sender = nullptr, PDNode* first = nullptr) {
    PxContactPair* none = nullptr;
    PPxParams contact;
    contact.SetNodes(first != nullptr ? first : bombBody, nullptr);
    bombBody->SetWorldPosition(at);
    contact.FillFromContact(none, true);
    bomb.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted,
                 sender != nullptr ? sender : bombBody, &contact);
  }

  // The shockwave's trigger reports the actor entering.
  void Enter(PEarthquakeBomb& bomb, PPxActor& actor) {
    PPxParams entry;
    entry.SetNodes(&actor, bomb.GetShockwave());
    bomb.OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsTriggerEntered, nullptr, &entry);
  }

  PLevelPhysics* physics = nullptr;
  PPxActor* bombBody = nullptr;
  PCharacter* bombCharacter = nullptr;
};

// With the defaults: 6.25 at radius 25 and 2.5 at 50 (a fifth of that for a vehicle's body),
// and the contact force is TouchForceScale times the kick.
TEST_F(EarthquakeBombTest, TheKickWeakensWithTheRadiusAndReachesTheDamageAsAContact) {
  PEarthquakeBomb* bomb = MakeBomb();
  const struct {
    float radius;
    bool vehicle;
    float strength;
  } cases[] = {{1e-6f, false, 10.0f},
               {25.0f, false, 6.25f},
               {50.0f, false, 2.5f},
               {50.0f, true, 0.5f},
               {80.0f, false, 2.5f}};
  for (const auto& c : cases) {
    bomb->SetCurrentRadius(c.radius);
    EXPECT_NEAR(bomb->GetStrength(c.vehicle), c.strength, 1e-4f) << c.radius;
  }
  physics->RequestReset();
  PCharacter* house = MakeCharacter("house");
  PPxActor* wall = Box(*house, "wall", {10.0f, 0.5f, 0.0f}, 0.5f, 1.0e6f);
  PPxActor* roof = Box(*house, "roof", {10.0f, 5.0f, 0.0f}, 0.5f, 1.0e6f);
  Init(*house);
  for (int i = 0; i < 60 && physics->IsRelaxing(); ++i) {
    Step();
  }
  physics->FinishStep();
  ASSERT_FALSE(physics->IsRelaxing());
  Touch(*bomb, {0.0f, 0.3f, 0.0f});
  ASSERT_TRUE(bomb->IsExploding());
  EXPECT_FLOAT_EQ(bomb->GetImpactPoint().y, 0.0f);
  bomb->SetCurrentRadius(25.0f);
  Enter(*bomb, *wall);
  Enter(*bomb, *roof);
  EXPECT_NEAR(wall->GetTouchForceThreshold(), 1.0e6f - 6.25f * 1.0e5f, 1.0f);
  EXPECT_FLOAT_EQ(roof->GetTouchForceThreshold(), 1.0e6f) << "standing on the roof: untouched";
  Step();
  physics->FinishStep();
  const PxVec3 v = wall->GetDynamicActor()->getLinearVelocity();
  EXPECT_GT(v.y, 5.5f) << "mostly upward";
  EXPECT_GT(v.x, 0.9f) << "a little outward";
  EXPECT_LT(std::fabs(roof->GetDynamicActor()->getLinearVelocity().y), 1.0f);
}

// A second contact does not restart a running shockwave; the shockwave ends with its effect
// (none here) and leaves the bomb spent until a physics reset; its own parts are never kicked.
TEST_F(EarthquakeBombTest, OnlyTheFirstContactSetsItOffUntilAReset) {
  PEarthquakeBomb* bomb = MakeBomb();
  Touch(*bomb, {3.0f, 0.4f, 4.0f});
  ASSERT_TRUE(bomb->IsExploding());
  EXPECT_FLOAT_EQ(bomb->GetCurrentRadius(), PEarthquakeBomb::kSmallestRadius);
  EXPECT_FLOAT_EQ(bomb->GetShockwave()->GetWorldPositionValue().x, 3.0f);
  Touch(*bomb, {-8.0f, 0.4f, 0.0f});
  EXPECT_FLOAT_EQ(bomb->GetImpactPoint().x, 3.0f) << "not restarted";
  const float before = bombBody->GetTouchForceThreshold();
  Enter(*bomb, *bombBody);
  EXPECT_EQ(bombBody->GetTouchForceThreshold(), before);
  bomb->FrameMovePhysics(phystest::kDt);
  EXPECT_FALSE(bomb->IsExploding());
  EXPECT_TRUE(bomb->IsSpent());
  Touch(*bomb, {0.0f, 0.4f, 0.0f});
  EXPECT_FALSE(bomb->IsExploding()) << "spent";
  bombCharacter->ResetPhysics();  // as the level physics resets its characters
  EXPECT_FALSE(bomb->IsSpent());
  Touch(*bomb, {1.0f, 0.4f, 0.0f});
  EXPECT_TRUE(bomb->IsExploding());
}

// The running game's contacts come from the physics' callback handler: the record naming the
// bomb's body sets it off, one between other actors does not.
TEST_F(EarthquakeBombTest, AContactThePhysicsReportsForTheBodySetsItOff) {
  PEarthquakeBomb* bomb = MakeBomb();
  PDNode handler;
  PDNode stranger;
  Touch(*bomb, {2.0f, 0.4f, 0.0f}, &handler, &stranger);
  EXPECT_FALSE(bomb->IsExploding()) << "another actor's contact";
  Touch(*bomb, {2.0f, 0.4f, 0.0f}, &handler);
  EXPECT_TRUE(bomb->IsExploding());
  EXPECT_FLOAT_EQ(bomb->GetImpactPoint().x, 2.0f);
}

}  // namespace bombtest
