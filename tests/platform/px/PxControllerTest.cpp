/*
 * Moves capsule controllers through a small scene and checks where they stop, what they report and
 * what they ignore. The fixture builds a scene with a ground and a controller manager; Capsule()
 * and Block() add the actors, and each move() takes the shared filters and reports to the shared
 * hits. No test steps the scene, so results come straight from move() or from a sweep. Recorded
 * hits pile up over moves, so a test that asks about one move clears them first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/px/PxController.h"
#include "platform/px/PxTestWorld.h"

using pxtest::Physics;

namespace {

// Keeps what the moves of a controller met.
class Hits : public PxUserControllerHitReport {
 public:
  // Called back from within move(); the pointers are only compared later, never followed, so they
  // need not outlive their shapes.
  void onShapeHit(const PxControllerShapeHit& hit) override { shapes.push_back(hit.shape); }
  void onControllerHit(const PxControllersHit& hit) override { controllers.push_back(hit.other); }
  void onObstacleHit(const PxControllerObstacleHit&) override {}
  std::vector<PxShape*> shapes;
  std::vector<PxController*> controllers;
};

// Lets through only shapes whose query word 0 shares a bit with the mask.
class MaskFilter : public PxSceneQueryFilterCallback {
 public:
  explicit MaskFilter(PxU32 mask) : m_mask(mask) {}
  PxSceneQueryHitType::Enum preFilter(const PxFilterData&, PxShape* shape, PxU32&) override {
    // One common bit is enough. A shape that gives eNONE is skipped by the move as if it were not
    // there.
    return (shape->getQueryFilterData().word0 & m_mask) != 0 ? PxSceneQueryHitType::eTOUCH
                                                             : PxSceneQueryHitType::eNONE;
  }
  PxSceneQueryHitType::Enum postFilter(const PxFilterData&, const PxSweepHit&) override {
    return PxSceneQueryHitType::eTOUCH;
  }

 private:
  PxU32 m_mask;
};

class PxControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = pxtest::MakeScene();
    material = Physics().createMaterial(0.5f, 0.5f, 0.5f);
    manager = PxCreateControllerManager(*PxGetFoundation());
    pxtest::AddGround(*scene, *material);
  }
  void TearDown() override {
    // The manager goes before the scene, while the actors of its controllers are still in a living
    // scene.
    manager->release();
    pxtest::ReleaseScene(scene);
    material->release();
  }
  // A capsule of radius 0.5 and cylinder height 1 standing with its foot at the point.
  PxController* Capsule(const PxVec3& foot, float stepOffset = 0.3f) {
    PxCapsuleControllerDesc desc;
    desc.radius = 0.5f;
    desc.height = 1.0f;
    desc.contactOffset = 0.01f;
    desc.stepOffset = stepOffset;
    // In PhysX the slope limit is the cosine of the steepest angle, so 0.985 is about 10 degrees.
    desc.slopeLimit = 0.985f;
    desc.material = material;
    desc.callback = &hits;
    // The position is the capsule's centre: half the cylinder (0.5), the radius (0.5) and the
    // contact offset (0.01) put it 1.01 above the foot. Foot() takes off the same 1.01, so the two
    // must change together with the sizes above.
    desc.position = PxExtendedVec3(foot.x, foot.y + 1.01, foot.z);
    PxController* controller = manager->createController(Physics(), scene, desc);
    scene->addActor(*controller->getActor());
    return controller;
  }
  // The query word is what MaskFilter tests; the default sets bit 0 only. The half sizes reach
  // from the centre, so a block standing on the ground needs centre.y equal to half.y.
  PxRigidStatic* Block(const PxVec3& centre, const PxVec3& half, PxU32 queryWord = 1) {
    PxRigidStatic* block = Physics().createRigidStatic(PxTransform(centre));
    PxShape* shape = block->createShape(PxBoxGeometry(half), *material);
    shape->setQueryFilterData(PxFilterData(queryWord, 0, 0, 0));
    scene->addActor(*block);
    return block;
  }
  static float Foot(const PxController& c) { return float(c.getPosition().y) - 1.01f; }

  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
  PxControllerManager* manager = nullptr;
  Hits hits;
  PxControllerFilters filters;
};

TEST_F(PxControllerTest, FallsOntoTheGroundAndStopsOnIt) {
  PxController* c = Capsule(PxVec3(0, 2, 0));
  // The foot starts 2 above the ground and the move asks for 5 down, so the ground has to cut it
  // short.
  const PxU32 flags = c->move(PxVec3(0, -5, 0), 0.0f, 1.0f / 60, filters);
  EXPECT_NE(flags & PxControllerFlag::eCOLLISION_DOWN, 0u);
  EXPECT_NEAR(Foot(*c), 0.0f, 0.01f) << "the skin rests on the ground";
  EXPECT_EQ(hits.shapes.size(), 1u);
  // The small downward part presses the capsule on the ground during the walk; that contact must
  // not count as a side collision or slow the move.
  const PxU32 again = c->move(PxVec3(2, -0.1f, 0), 0.0f, 1.0f / 60, filters);
  EXPECT_NEAR(float(c->getPosition().x), 2.0f, 1e-3f) << "it walks on the ground";
  EXPECT_NEAR(Foot(*c), 0.0f, 0.01f);
  EXPECT_EQ(again & PxControllerFlag::eCOLLISION_SIDES, 0u);
  // The scene is not stepped, so the check reads the target that move() set for the kinematic
  // actor, not its pose.
  PxTransform target;
  ASSERT_TRUE(c->getActor()->getKinematicTarget(target));
  EXPECT_NEAR(target.p.x, 2.0f, 1e-3f) << "its actor follows";
}

TEST_F(PxControllerTest, ClimbsStepsUpToTheStepOffsetOnly) {
  struct Case {
    float height;
    bool climbs;
  };
  for (const Case& k : {Case{0.25f, true}, Case{0.4f, false}}) {
    SCOPED_TRACE(k.height);
    PxController* c = Capsule(PxVec3(0, 0, 0));
    // The block spans x 2 to 4 with its top at the step height. Twenty moves of 0.2 ask for 4 in
    // all: enough to get past x 3 when the step is climbed, while a blocked capsule stays about
    // its radius short of the face at 2. The step offset is 0.3, between the two heights.
    PxRigidStatic* step = Block(PxVec3(3, k.height * 0.5f, 0), PxVec3(1, k.height * 0.5f, 2));
    for (int i = 0; i < 20; ++i) {
      c->move(PxVec3(0.2f, -0.05f, 0), 0.0f, 1.0f / 60, filters);
    }
    if (k.climbs) {
      EXPECT_GT(float(c->getPosition().x), 3.0f);
      EXPECT_NEAR(Foot(*c), k.height, 0.02f);
    } else {
      EXPECT_LT(float(c->getPosition().x), 1.5f) << "the wall holds it";
      EXPECT_NEAR(Foot(*c), 0.0f, 0.02f);
    }
    // Both go before the next case, which builds its own at the same place.
    step->release();
    c->release();
  }
}

TEST_F(PxControllerTest, PreFilterAndExclusionDecideWhatStopsAMove) {
  // The mask has bits 4, 6 and 22. Word 1 << 3 is 8 and shares none of them, so that block is
  // passed; 1 << 4 is 16 and matches, so that one blocks. The filters keep a pointer to this local
  // object.
  MaskFilter mask(0x00400050u);
  filters.filterCallback = &mask;
  filters.filterFlags |= PxSceneQueryFilterFlag::ePREFILTER;
  PxController* c = Capsule(PxVec3(0, 0, 0), 0.0f);
  Block(PxVec3(2, 1, 0), PxVec3(0.2f, 1, 2), 1u << 3);  // group 3: passed through
  c->move(PxVec3(4, 0, 0), 0.0f, 1.0f / 60, filters);
  EXPECT_NEAR(float(c->getPosition().x), 4.0f, 1e-3f);

  Block(PxVec3(6, 1, 0), PxVec3(0.2f, 1, 2), 1u << 4);  // group 4: blocks
  hits.shapes.clear();
  c->move(PxVec3(4, 0, 0), 0.0f, 1.0f / 60, filters);
  // The near face is at 6 - 0.2 = 5.8; the radius and contact offset take off another 0.51, which
  // leaves 5.29 of the 8 asked for.
  EXPECT_NEAR(float(c->getPosition().x), 6.0f - 0.2f - 0.51f, 0.01f);
  EXPECT_FALSE(hits.shapes.empty());

  // Another controller: passed through when excluded, met when included.
  filters = PxControllerFilters();
  PxController* other = Capsule(PxVec3(-3, 0, 0));
  // Back at the origin both blocks lie on the positive side, so the moves to -6 can meet only the
  // other capsule.
  c->setPosition(PxExtendedVec3(0, 1.01, 0));
  c->setInteraction(PxCCTInteractionMode::eEXCLUDE);
  c->move(PxVec3(-6, 0, 0), 0.0f, 1.0f / 60, filters);
  EXPECT_NEAR(float(c->getPosition().x), -6.0f, 1e-3f);
  c->setPosition(PxExtendedVec3(0, 1.01, 0));
  c->setInteraction(PxCCTInteractionMode::eINCLUDE);
  c->move(PxVec3(-6, 0, 0), 0.0f, 1.0f / 60, filters);
  // Two radii of 0.5 keep the centres at least 1 apart, so a stop in front of the capsule at -3
  // lies above -2.
  EXPECT_GT(float(c->getPosition().x), -2.0f);
  ASSERT_FALSE(hits.controllers.empty());
  EXPECT_EQ(hits.controllers.back(), other);
}

TEST_F(PxControllerTest, SweepFindsTheFirstShapeAndRefusesMeshes) {
  Block(PxVec3(5, 1, 0), PxVec3(1, 1, 1));
  PxSweepHit hit;
  ASSERT_TRUE(scene->sweepSingle(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 1, 0)),
                                 PxVec3(1, 0, 0), 10.0f, PxSceneQueryFlag::eDISTANCE, hit));
  // The box begins at x 4 and the sphere's front at 0.5, so the free way is 3.5. At height 1 the
  // sphere stays clear of the ground.
  EXPECT_NEAR(hit.distance, 3.5f, 0.01f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  EXPECT_FALSE(scene->sweepSingle(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 1, 0)),
                                  PxVec3(-1, 0, 0), 10.0f, 0, hit));
  // The error list is shared, so it is cleared to count just the refusal of the plane.
  pxtest::Errors().Clear();
  EXPECT_FALSE(scene->sweepSingle(PxPlaneGeometry(), PxTransform(), PxVec3(1, 0, 0), 1.0f, 0, hit));
  EXPECT_EQ(pxtest::Errors().codes.size(), 1u);
}

TEST_F(PxControllerTest, InvalidDescriptionsMakeNoController) {
  PxCapsuleControllerDesc capsule;
  capsule.material = material;
  EXPECT_EQ(manager->createController(Physics(), scene, capsule), nullptr) << "radius 0";
  PxBoxControllerDesc box;
  EXPECT_EQ(manager->createController(Physics(), scene, box), nullptr) << "no material";
  box.material = material;
  PxController* c = manager->createController(Physics(), scene, box);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(manager->findController(*c->getActor()), c);
  EXPECT_EQ(manager->getNbControllers(), 1u);
  // Releasing a controller also takes it off the manager's count.
  c->release();
  EXPECT_EQ(manager->getNbControllers(), 0u);
}

}  // namespace
