/*
 * Places character controllers in a level and checks how they are sized, how they fall, what stops
 * them and how their attributes behave. MakeController() builds a char ref holding a sizing object
 * and a controller of the same name, lets the test change fields, and initialises last, because
 * the PhysX controller is made from those values. The movement tests then call FrameMovePhysics()
 * themselves with chosen time steps and read back velocity, position and the events thrown.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/PEventTypes.h"
#include "engine/PNodeFactory.h"
#include "physics/level/PPxController.h"
#include "physics/level/PPxParams.h"
#include "tests/physics/level/PhysicsTestWorld.h"

namespace {

using phystest::kDt;

class PPxControllerTest : public phystest::LevelFixture {
 protected:
  // A controller of the kind on a char ref at the position, sized by a 1 x 2 x 1 box whose
  // bottom is at the char ref's origin; set runs before it is initialised.
  template <class Set>
  PPxController* MakeController(int kind, const PVec3& at, Set set) {
    PCharacter* character = MakeCharacter("walkerRef", at);
    AddObject(*character, "walker", PVec3{-0.5f, 0.0f, -0.5f}, PVec3{0.5f, 2.0f, 0.5f});
    // The name has to match the object added above, since the controller takes its size from the
    // object that shares its name.
    PPxController* controller = PPxController::CreateNamed("walker");
    controller->m_shapeKind = kind;
    character->AddChild(controller);
    set(*controller);
    Init(*character);
    return controller;
  }
  PPxController* MakeController(int kind = PPxController::kCapsule,
                                const PVec3& at = PVec3{0.0f, 0.0f, 0.0f}) {
    return MakeController(kind, at, [](PPxController&) {});
  }
};

TEST_F(PPxControllerTest, SizeComesFromTheObjectOfTheSameName) {
  Level();
  PPxController* capsule = MakeController();
  ASSERT_NE(capsule->GetController(), nullptr);
  EXPECT_EQ(capsule->GetController()->getType(), PxControllerShapeType::eCAPSULE);
  EXPECT_FLOAT_EQ(capsule->GetController()->getRadius(), 0.5f);
  // The 1 x 2 x 1 box gives a radius of 0.5. PhysX counts a capsule's height without its round
  // ends, so 2 - 2 * 0.5 leaves 1.0.
  EXPECT_FLOAT_EQ(capsule->GetController()->getHeight(), 1.0f);
  // Half the height, the radius and the contact offset add up to 0.5 + 0.5 + 0.01. The box
  // controller further down has no such addition and gives 1.0.
  EXPECT_FLOAT_EQ(capsule->GetVerticalOffset(), 1.01f);
  EXPECT_FLOAT_EQ(capsule->GetHorizontalRadius(), 0.5f);
  EXPECT_FLOAT_EQ(capsule->GetController()->getContactOffset(), 0.01f);
  // PhysX takes the slope limit as the cosine of the angle, here of 10 degrees.
  EXPECT_NEAR(capsule->GetController()->getSlopeLimit(), std::cos(10.0f * 3.14159265f / 180),
              1e-6f);
  EXPECT_STREQ(capsule->GetController()->getActor()->getName(), "walkerRef_walker");
  EXPECT_EQ(capsule->GetController()->getActor()->userData, capsule);
  EXPECT_EQ(capsule->GetController()->getInteraction(), PxCCTInteractionMode::eEXCLUDE);
  EXPECT_EQ(capsule->GetStateIndex(), PPxController::kInactive);
  PxShape* shape = nullptr;
  capsule->GetController()->getActor()->getShapes(&shape, 1);
  // The simulation data holds the group as a number, the query data holds it as a bit, so group 19
  // appears as 19 and as 1 << 19.
  EXPECT_EQ(shape->getSimulationFilterData().word0, 19u);
  EXPECT_EQ(shape->getQueryFilterData().word0, 1u << 19);

  PPxController* box = MakeController(PPxController::kBox, PVec3{4.0f, 0.0f, 0.0f});
  ASSERT_NE(box->GetController(), nullptr);
  EXPECT_EQ(box->GetController()->getHalfExtents().y, 1.0f);
  EXPECT_FLOAT_EQ(box->GetVerticalOffset(), 1.0f) << "the world box's centre";
  EXPECT_FLOAT_EQ(box->GetHorizontalRadius(), 0.5f);

  PPxController* none = MakeController(2, PVec3{8.0f, 0.0f, 0.0f});
  EXPECT_EQ(none->GetController(), nullptr) << "shape 2 makes no controller";
}

TEST_F(PPxControllerTest, GravityAddsHalfOfItEveryStepWhateverTheStepLength) {
  Level();
  PPxController* c =
      MakeController(PPxController::kCapsule, PVec3{0.0f, 100.0f, 0.0f}, [](PPxController& n) {
        // A damping of 1 takes nothing away and the limit of 1000 is far above the speeds reached,
        // so the velocity is the plain sum of the gravity steps.
        n.m_damping = 1.0f;
        n.m_maxVelocity = 1000.0f;
        n.SetMeasureVelocity(false);
      });
  c->SetStateIndex(PPxController::kDynamic);
  const float steps[] = {kDt, 2 * kDt, kDt / 2};
  float expected = 0.0f;
  for (float dt : steps) {
    c->FrameMovePhysics(dt);
    // Each call adds -4.905 whether the step is one, two or half a kDt, so the three calls end at
    // -14.715. Scaling by dt in the controller would change how characters fall and fail here.
    expected += -9.81f * 0.5f;
    EXPECT_NEAR(c->GetVelocity().y, expected, 1e-3f) << "dt " << dt;
  }
  EXPECT_LT(c->GetObjectPosition().y, 100.0f) << "it falls";
}

TEST_F(PPxControllerTest, AZeroTimeStepNeverDividesByZero) {
  Level();
  PPxController* c = MakeController(PPxController::kCapsule, PVec3{0.0f, 10.0f, 0.0f});
  c->SetStateIndex(PPxController::kDynamic);
  // An ordinary step comes first so that the controller is already moving when the step of length
  // zero arrives.
  c->FrameMovePhysics(kDt);
  c->FrameMovePhysics(0.0f);
  EXPECT_TRUE(std::isfinite(c->GetVelocity().y));
  EXPECT_TRUE(std::isfinite(c->GetRetreatVelocity().y));
  EXPECT_EQ(c->GetRetreatVelocity().y, 0.0f);
  EXPECT_TRUE(std::isfinite(c->GetObjectPosition().y));
}

TEST_F(PPxControllerTest, OnlyGroupsFourSixAndTwentyTwoStopItAndHitsAreThrown) {
  Level();
  struct Case {
    int group;
    bool blocks;
  };
  for (const Case& k :
       {Case{3, false}, Case{4, true}, Case{6, true}, Case{22, true}, Case{19, false}}) {
    SCOPED_TRACE(k.group);
    // Controllers of earlier cases stay in the level, so each group gets a lane of its own, at
    // least 10 m from the next.
    const float z = float(k.group) * 10.0f;
    // There is no floor, so gravity is off to keep the controller level with the wall.
    PPxController* c = MakeController(PPxController::kCapsule, PVec3{0.0f, 0.0f, z},
                                      [](PPxController& n) { n.m_gravityEnabled = 0; });
    auto* wallNode = PDNode::CreateNamed("wall");
    PxRigidActor* wall = AddStaticBox(PxVec3(3, 1, z), PxVec3(0.25f, 2, 2), k.group, wallNode);
    phystest::EventLog log;
    log.Watch(c);
    for (int i = 0; i < 30; ++i) {
      c->SetInputVelocity(300.0f, 0.0f, 0.0f);
      c->FrameMovePhysics(kDt);
    }
    EXPECT_TRUE(c->IsDynamic()) << "input switches it on";
    const float x = c->GetObjectPosition().x;
    if (k.blocks) {
      // It stops where its surface meets the wall: centre 3, less the half thickness 0.25, less
      // radius and contact offset 0.51, gives 2.24.
      EXPECT_NEAR(x, 3.0f - 0.25f - 0.51f, 0.02f);
      EXPECT_GT(log.Count(ePhysicsEvent::eControllerHitShape), 0);
      const auto hit = std::size_t(log.Last(ePhysicsEvent::eControllerHitShape));
      EXPECT_EQ(log.nodes[hit].first, c);
      EXPECT_EQ(log.nodes[hit].second, wallNode);
    } else {
      // The wall ends at 3.25, so with a radius of 0.5 a controller beyond 3.75 has passed right
      // through it.
      EXPECT_GT(x, 4.0f);
      EXPECT_EQ(log.Count(ePhysicsEvent::eControllerHitShape), 0);
    }
    // The wall was created with wallNode, so the PhysX actor goes before the node does.
    wall->release();
    delete wallNode;
  }
}

TEST_F(PPxControllerTest, AttributesKeepTheirSpelling) {
  Level();
  PPxController* c = MakeController();
  PNodeFactory* factory = GetNodeFactory();
  const float offset = 0.5f;
  factory->SetAttribute(c, "StepOffset", &offset);
  EXPECT_FLOAT_EQ(c->GetController()->getStepOffset(), 0.5f) << "reaches the live controller";
  // Attributes are found by their exact string. Correcting this spelling would break every lookup
  // that uses the present name.
  EXPECT_NE(factory->GetAttribute(c, "GravityMultipler"), nullptr);
  EXPECT_EQ(factory->GetAttribute(c, "GravityMultiplier"), nullptr);
  // The copy carries the changed field value but no PhysX controller, and as it joins no character
  // the test has to delete it.
  auto* copy = static_cast<PPxController*>(c->Clone(nullptr));
  EXPECT_FLOAT_EQ(copy->m_stepOffset, 0.5f);
  EXPECT_EQ(copy->GetController(), nullptr) << "a clone makes its own at InitOnce";
  delete copy;
}

}  // namespace
