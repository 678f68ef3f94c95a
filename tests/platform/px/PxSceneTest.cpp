#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/px/PxBullet.h"
#include "platform/px/PxTestWorld.h"

using pxtest::Physics;
using pxtest::Step;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class PxSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = pxtest::MakeScene();
    material = Physics().createMaterial(0.5f, 0.5f, 0.5f);
    pxtest::Errors().Clear();
  }
  void TearDown() override {
    pxtest::ReleaseScene(scene);
    material->release();
  }
  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
};

TEST_F(PxSceneTest, DroppedBoxComesToRestOnThePlaneAndSleeps) {
  pxtest::AddGround(*scene, *material);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  EXPECT_FLOAT_EQ(box->getMass(), 20.0f) << "density 20 on a 1 m box";
  int sleptAt = -1;
  for (int i = 0; i < 300 && sleptAt < 0; ++i) {
    Step(*scene);
    if (box->isSleeping()) {
      sleptAt = i;
    }
  }
  ASSERT_GE(sleptAt, 0) << "asleep within 300 steps";
  EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
  EXPECT_TRUE(box->getLinearVelocity().isZero());
  PxU32 count = 0;
  scene->getActiveTransforms(count);
  Step(*scene);
  scene->getActiveTransforms(count);
  EXPECT_EQ(count, 0u) << "a sleeping actor does not move";
  box->wakeUp();
  EXPECT_FALSE(box->isSleeping());
  Step(*scene);
  const PxActiveTransform* moved = scene->getActiveTransforms(count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(moved[0].actor, box);
  box->putToSleep();
  EXPECT_TRUE(box->isSleeping());
}

// Many falling boxes removed in a shuffled order: the actors and the active transforms that
// are left keep the order the actors entered in.
TEST_F(PxSceneTest, RemovingActorsKeepsTheOrderOfTheRestAtSize) {
  std::vector<PxRigidActor*> model;
  for (int i = 0; i < 600; ++i) {
    model.push_back(pxtest::AddBox(
        *scene, *material, PxTransform(PxVec3(3.0f * float(i % 30), 50, 3.0f * float(i / 30)))));
  }
  Step(*scene);
  std::vector<PxRigidActor*> order = model;
  std::mt19937 random(11);
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t i = 0; i < order.size(); i += 2) {
    scene->removeActor(*order[i]);
    model.erase(std::find(model.begin(), model.end(), order[i]));
    if (i % 100 == 0 || i + 2 >= order.size()) {
      PxU32 count = 0;
      const PxActiveTransform* moved = scene->getActiveTransforms(count);
      std::vector<PxRigidActor*> active;
      for (PxU32 k = 0; k < count; ++k) {
        active.push_back(moved[k].actor);
      }
      ASSERT_EQ(active, model);
      std::vector<PxRigidActor*> actors(
          scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
      scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors.data(),
                       PxU32(actors.size()), 0);
      ASSERT_EQ(actors, model);
    }
  }
  // Removed twice, or added back: the actor is at the end.
  scene->removeActor(*order[0]);
  scene->addActor(*order[0]);
  model.push_back(order[0]);
  std::vector<PxRigidActor*> actors(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
  scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors.data(), PxU32(actors.size()),
                   0);
  EXPECT_EQ(actors, model);
  for (std::size_t i = 0; i < order.size(); i += 2) {
    order[i]->release();
  }
}

// A row of static boxes added one by one, as a level adds its buildings: the world takes them
// at the next query into a broadphase tree of logarithmic depth (added one at a time the row
// made a chain as deep as the row is long), keeps them in the order they were added, and the
// query finds them.
TEST_F(PxSceneTest, ARowOfStaticBodiesKeepsTheBroadphaseTreeShallow) {
  std::vector<PxRigidActor*> row;
  for (int i = 0; i < 4096; ++i) {
    PxRigidStatic* box = Physics().createRigidStatic(PxTransform(PxVec3(10.0f * float(i), 0, 0)));
    box->createShape(PxBoxGeometry(2, 2, 2), *material);
    scene->addActor(*box);
    row.push_back(box);
  }
  // Gone before the world took it.
  scene->removeActor(*row[1]);
  row[1]->release();
  row.erase(row.begin() + 1);
  PxRaycastHit hit;
  ASSERT_TRUE(scene->raycastSingle(PxVec3(20000, 10, 0), PxVec3(0, -1, 0), 20.0f, 7, hit));
  EXPECT_EQ(&hit.shape->getActor(), row[1999]);
  EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
  btCollisionWorld& world = static_cast<PxSceneImpl*>(scene)->World();
  const btDbvt& tree = static_cast<btDbvtBroadphase*>(world.getBroadphase())->m_sets[0];
  EXPECT_LE(btDbvt::maxdepth(tree.m_root), 30) << "log2(4096) is 12";
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  ASSERT_EQ(objects.size(), int(row.size()));
  for (int i = 0; i < objects.size(); ++i) {
    ASSERT_EQ(objects[i], row[std::size_t(i)]->GetBody()) << i;
    ASSERT_EQ(objects[i]->getWorldArrayIndex(), i);
    // Numbered in that order too: the pairs' parts do not depend on the batch.
    if (i > 0) {
      ASSERT_GT(objects[i]->getBroadphaseHandle()->m_uniqueId,
                objects[i - 1]->getBroadphaseHandle()->m_uniqueId);
    }
  }
}

// Poses of a tumbling pile after the steps, as raw bits.
std::vector<PxTransform> RunPile(int steps) {
  PxScene* scene = pxtest::MakeScene();
  PxMaterial* material = Physics().createMaterial(0.6f, 0.4f, 0.2f);
  pxtest::AddGround(*scene, *material);
  std::vector<PxRigidDynamic*> boxes;
  for (int i = 0; i < 12; ++i) {
    PxQuat tilt = PxQuat::fromAxisAngle(PxVec3(0.6f, 0.0f, 0.8f), 0.3f * static_cast<float>(i));
    boxes.push_back(
        pxtest::AddBox(*scene, *material,
                       PxTransform(PxVec3(0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)), tilt)));
  }
  for (int i = 0; i < steps; ++i) {
    Step(*scene);
  }
  std::vector<PxTransform> poses;
  for (PxRigidDynamic* box : boxes) {
    poses.push_back(box->getGlobalPose());
  }
  pxtest::ReleaseScene(scene);
  material->release();
  return poses;
}

// Bodies taken out one after the other leave the pairs of the rest in the places Bullet's own
// scan leaves them (the narrow phase visits pairs in that order): against Bullet's cache fed the
// same pairs, with pairs added and dropped between the removals, and with ids too sparse for
// the index.
TEST(PxPairCacheTest, TakingProxiesOutLeavesThePairsAsBulletsScanDoes) {
  for (const int idStride : {1, 5000}) {
    std::vector<btBroadphaseProxy> proxies(300);
    for (std::size_t i = 0; i < proxies.size(); ++i) {
      proxies[i].m_uniqueId = int(i) * idStride;
      proxies[i].m_collisionFilterGroup = 1;
      proxies[i].m_collisionFilterMask = -1;
    }
    PxPairCache ours;
    btHashedOverlappingPairCache bullet;
    std::mt19937 random(7);
    auto pick = [&] { return &proxies[std::size_t(random() % proxies.size())]; };
    auto addSome = [&](int count) {
      for (int n = 0; n < count; ++n) {
        btBroadphaseProxy* a = pick();
        btBroadphaseProxy* b = pick();
        if (a != b) {
          ours.addOverlappingPair(a, b);
          bullet.addOverlappingPair(a, b);
        }
      }
    };
    auto uids = [](btHashedOverlappingPairCache& cache) {
      std::vector<std::pair<int, int>> out;
      for (int k = 0; k < cache.getNumOverlappingPairs(); ++k) {
        const btBroadphasePair& pair = cache.getOverlappingPairArray()[k];
        out.emplace_back(pair.m_pProxy0->getUid(), pair.m_pProxy1->getUid());
      }
      return out;
    };
    addSome(3000);
    std::vector<btBroadphaseProxy*> order;
    for (btBroadphaseProxy& proxy : proxies) {
      order.push_back(&proxy);
    }
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (btOverlappingPairCache* cache : {static_cast<btOverlappingPairCache*>(&ours),
                                            static_cast<btOverlappingPairCache*>(&bullet)}) {
        cache->cleanProxyFromPairs(order[i], nullptr);
        cache->removeOverlappingPairsContainingProxy(order[i], nullptr);
      }
      if (i % 40 == 0) {
        addSome(200);  // stale index: made again at the next removal
      } else if (i % 40 == 20 && bullet.getNumOverlappingPairs() > 0) {
        const btBroadphasePair pair = bullet.getOverlappingPairArray()[0];
        ours.removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, nullptr);
        bullet.removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, nullptr);
      }
      ASSERT_EQ(uids(ours), uids(bullet)) << "stride " << idStride << ", removal " << i;
      ASSERT_EQ(ours.findPair(order[i], pick()), nullptr);
    }
  }
}

// Shapes of one kind and size share their Bullet shape; a shape that changes size or goes
// leaves the others as they were, in the world too.
TEST_F(PxSceneTest, ShapesOfOneSizeShareTheirBulletShapeUntilOneChanges) {
  pxtest::AddGround(*scene, *material);
  PxRigidDynamic* a = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 2, 0)));
  PxRigidDynamic* b = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(5, 2, 0)));
  PxShape* sa = nullptr;
  PxShape* sb = nullptr;
  a->getShapes(&sa, 1);
  b->getShapes(&sb, 1);
  EXPECT_EQ(sa->GetBulletShape(), sb->GetBulletShape());
  PxRigidDynamic* ball = Physics().createRigidDynamic(PxTransform(PxVec3(-5, 2, 0)));
  PxShape* sphere = ball->createShape(PxSphereGeometry(0.5f), *material);
  PxShape* other =
      ball->createShape(PxSphereGeometry(0.25f), *material, PxTransform(PxVec3(0, 1, 0)));
  EXPECT_NE(sphere->GetBulletShape(), other->GetBulletShape());
  EXPECT_NE(sphere->GetBulletShape(), sa->GetBulletShape());
  ASSERT_TRUE(sb->setGeometry(PxBoxGeometry(1.0f, 1.0f, 1.0f)));
  EXPECT_NE(sa->GetBulletShape(), sb->GetBulletShape());
  PxBoxGeometry box;
  ASSERT_TRUE(sa->getBoxGeometry(box));
  EXPECT_EQ(box.halfExtents, PxVec3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(static_cast<btBoxShape*>(sa->GetBulletShape())->getHalfExtentsWithMargin(),
            btVector3(0.5f, 0.5f, 0.5f));
  for (int i = 0; i < 120; ++i) {
    Step(*scene);
  }
  EXPECT_NEAR(a->getGlobalPose().p.y, 0.5f, 0.05f);
  EXPECT_NEAR(b->getGlobalPose().p.y, 1.0f, 0.05f);
  // The last user of a size lets it go; the size made again is a shape of its own.
  a->release();
  PxRigidDynamic* c = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 2, 0)));
  PxShape* sc = nullptr;
  c->getShapes(&sc, 1);
  ASSERT_TRUE(sc->getBoxGeometry(box));
  EXPECT_EQ(box.halfExtents, PxVec3(0.5f, 0.5f, 0.5f));
  ball->release();
  b->release();
  c->release();
}

TEST(PxDeterminism, SameSceneSteppedTwiceGivesTheSamePosesBitForBit) {
  std::vector<PxTransform> a = RunPile(240);
  std::vector<PxTransform> b = RunPile(240);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(PxTransform)), 0);
  EXPECT_LT(a.back().p.y, 12.0f) << "the pile fell";
}

TEST_F(PxSceneTest, SharedMaterialFrictionChangeStopsABoxOnASlope) {
  PxMaterial* ice = Physics().createMaterial(0.1f, 0.1f, 0.0f);
  PxQuat slope = PxQuat::fromAxisAngle(PxVec3(0, 0, 1), 0.5235988f);
  PxRigidStatic* ramp = Physics().createRigidStatic(PxTransform(PxVec3(), slope));
  ramp->createShape(PxBoxGeometry(20.0f, 0.5f, 5.0f), *ice);
  scene->addActor(*ramp);
  // A flat box: it slides, it does not tip over when it is gripped.
  PxRigidDynamic* box =
      pxtest::AddBox(*scene, *ice, PxTransform(slope.rotate(PxVec3(0, 0.65f, 0)), slope), 0.5f);
  PxShape* boxShape;
  box->getShapes(&boxShape, 1);
  boxShape->setGeometry(PxBoxGeometry(0.5f, 0.15f, 0.5f));
  for (int i = 0; i < 30; ++i) {
    Step(*scene);
  }
  EXPECT_GT(box->getLinearVelocity().magnitude(), 0.5f) << "sliding on friction 0.1";
  ice->setStaticFriction(1.0f);
  ice->setDynamicFriction(1.0f);
  for (int i = 0; i < 90; ++i) {
    Step(*scene);
  }
  PxVec3 before = box->getGlobalPose().p;
  for (int i = 0; i < 60; ++i) {
    Step(*scene);
  }
  PxVec3 moved = box->getGlobalPose().p - before;
  EXPECT_LT(moved.magnitude(), 0.01f) << "friction 1 holds the box on 30 degrees";
  ice->release();
}

TEST_F(PxSceneTest, RestitutionAndFrictionCombineByAverage) {
  // A bouncy ball (restitution 1) on a dead floor (0) bounces with 0.5, not with the product 0;
  // so does one whose shape took the bouncy material after it was made with the dead one.
  PxMaterial* dead = Physics().createMaterial(0.5f, 0.5f, 0.0f);
  PxMaterial* bouncy = Physics().createMaterial(0.5f, 0.5f, 1.0f);
  pxtest::AddGround(*scene, *dead);
  std::vector<PxRigidDynamic*> balls;
  for (int i = 0; i < 2; ++i) {
    PxRigidDynamic* ball = Physics().createRigidDynamic(PxTransform(PxVec3(5.0f * float(i), 3, 0)));
    PxShape* shape = ball->createShape(PxSphereGeometry(0.5f), i == 0 ? *bouncy : *dead);
    PxRigidBodyExt::updateMassAndInertia(*ball, 1.0f);
    scene->addActor(*ball);
    if (i == 1) {
      shape->setMaterials(&bouncy, 1);
    }
    balls.push_back(ball);
  }
  float highestAfterBounce[2] = {0.0f, 0.0f};
  bool fell[2] = {false, false};
  for (int i = 0; i < 150; ++i) {
    Step(*scene);
    for (int b = 0; b < 2; ++b) {
      float y = balls[std::size_t(b)]->getGlobalPose().p.y;
      fell[b] = fell[b] || y < 0.6f;
      if (fell[b]) {
        highestAfterBounce[b] = std::max(highestAfterBounce[b], y);
      }
    }
  }
  for (int b = 0; b < 2; ++b) {
    // Drop height 2.5 above contact: a bounce of 0.5 rises about 0.25 x 2.5.
    EXPECT_GT(highestAfterBounce[b] - 0.5f, 0.35f) << "ball " << b;
    EXPECT_LT(highestAfterBounce[b] - 0.5f, 1.0f) << "ball " << b;
  }
  dead->release();
  bouncy->release();
}

// A static body moved after it joined the scene is found where it now stands, at once and
// after a step, and no longer where it stood.
TEST_F(PxSceneTest, OverlapFindsAMovedStaticWhereItNowStands) {
  PxRigidStatic* wall = Physics().createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
  wall->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
  scene->addActor(*wall);
  PxShape* hits[4];
  auto found = [&](float x) {
    return scene->overlapMultiple(PxSphereGeometry(0.2f), PxTransform(PxVec3(x, 0, 0)), hits, 4);
  };
  ASSERT_EQ(found(0.0f), 1);
  wall->setGlobalPose(PxTransform(PxVec3(20, 0, 0)));
  EXPECT_EQ(found(20.0f), 1) << "at once";
  EXPECT_EQ(found(0.0f), 0);
  scene->simulate(1.0f / 60.0f);
  scene->fetchResults(true);
  wall->setGlobalPose(PxTransform(PxVec3(-20, 0, 0)));
  EXPECT_EQ(found(-20.0f), 1) << "after a step";
  EXPECT_EQ(found(20.0f), 0);
  wall->release();
}

TEST_F(PxSceneTest, OverlapWithMaskNeverReturnsExcludedGroups) {
  std::vector<PxShape*> made;
  for (PxU32 group : {4u, 5u, 6u, 7u}) {
    PxRigidStatic* actor = Physics().createRigidStatic(PxTransform(PxVec3(0.1f * group, 0, 0)));
    PxShape* shape = actor->createShape(PxBoxGeometry(1, 1, 1), *material);
    shape->setQueryFilterData(PxFilterData(1u << group, 0, 0, 0));
    scene->addActor(*actor);
    made.push_back(shape);
  }
  PxRigidDynamic* moving = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 0.5f, 0)));
  moving->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  PxShape* movingShape;
  moving->getShapes(&movingShape, 1);
  movingShape->setQueryFilterData(PxFilterData(1u << 5, 0, 0, 0));

  PxShape* hits[8];
  PxSceneQueryFilterData filter(PxFilterData(0xFFFFFF9Fu, 0, 0, 0),
                                PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  PxI32 n = scene->overlapMultiple(PxBoxGeometry(2, 2, 2), PxTransform(), hits, 8, filter);
  ASSERT_EQ(n, 2);
  for (PxI32 i = 0; i < n; ++i) {
    PxU32 word = hits[i]->getQueryFilterData().word0;
    EXPECT_NE(word, 1u << 5);
    EXPECT_NE(word, 1u << 6);
  }
  // No words: every shape; too small a buffer: -1; a sphere far away: nothing.
  EXPECT_EQ(scene->overlapMultiple(PxBoxGeometry(2, 2, 2), PxTransform(), hits, 8), 5);
  EXPECT_EQ(scene->overlapMultiple(PxBoxGeometry(2, 2, 2), PxTransform(), hits, 3), -1);
  EXPECT_EQ(scene->overlapMultiple(PxSphereGeometry(0.5f), PxTransform(PxVec3(10, 0, 0)), hits, 8),
            0);
  PxSceneQueryFilterData dynamicOnly(PxFilterData(), PxSceneQueryFilterFlag::eDYNAMIC);
  ASSERT_EQ(scene->overlapMultiple(PxSphereGeometry(0.1f), PxTransform(PxVec3(0, 0.9f, 0)), hits, 8,
                                   dynamicOnly),
            1);
  EXPECT_EQ(hits[0], movingShape);
}

TEST_F(PxSceneTest, RaycastFindsTheClosestShapeThatPassesTheFilter) {
  PxRigidStatic* near = Physics().createRigidStatic(PxTransform(PxVec3(3, 0, 0)));
  near->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material)
      ->setQueryFilterData(PxFilterData(1u << 5, 0, 0, 0));
  PxRigidStatic* far = Physics().createRigidStatic(PxTransform(PxVec3(6, 0, 0)));
  far->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material)
      ->setQueryFilterData(PxFilterData(1u << 4, 0, 0, 0));
  scene->addActor(*near);
  scene->addActor(*far);
  near->userData = near;
  PxRaycastHit hit;
  ASSERT_TRUE(scene->raycastSingle(PxVec3(), PxVec3(1, 0, 0), 10.0f, 7, hit));
  EXPECT_EQ(&hit.shape->getActor(), near);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.impact.x, 2.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
  PxSceneQueryFilterData noTriggers(PxFilterData(~(1u << 5), 0, 0, 0),
                                    PxSceneQueryFilterFlag::eSTATIC);
  ASSERT_TRUE(scene->raycastSingle(PxVec3(), PxVec3(1, 0, 0), 10.0f, 7, hit, noTriggers));
  EXPECT_EQ(&hit.shape->getActor(), far);
  EXPECT_FALSE(scene->raycastSingle(PxVec3(), PxVec3(1, 0, 0), 5.0f, 7, hit, noTriggers));
  EXPECT_FALSE(scene->raycastSingle(PxVec3(), PxVec3(1, 0, 0), 0.0f, 7, hit));
  PxSceneQueryFilterData dynamicOnly(PxFilterData(), PxSceneQueryFilterFlag::eDYNAMIC);
  EXPECT_FALSE(scene->raycastSingle(PxVec3(), PxVec3(1, 0, 0), 10.0f, 7, hit, dynamicOnly));
}

TEST_F(PxSceneTest, ForceModesActOverTheNextStep) {
  PxRigidDynamic* body = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 10, 0)));
  body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  body->setLinearDamping(0.0f);
  body->setMass(2.0f);
  struct Case {
    PxForceMode::Enum mode;
    float expected;  // velocity after one step of a push of 10
  } cases[] = {{PxForceMode::eIMPULSE, 5.0f},
               {PxForceMode::eVELOCITY_CHANGE, 10.0f},
               {PxForceMode::eFORCE, 5.0f * kDt},
               {PxForceMode::eACCELERATION, 10.0f * kDt}};
  for (const Case& c : cases) {
    body->setLinearVelocity(PxVec3());
    body->addForce(PxVec3(10, 0, 0), c.mode);
    Step(*scene);
    EXPECT_NEAR(body->getLinearVelocity().x, c.expected, 1e-4f) << "mode " << c.mode;
    Step(*scene);
    EXPECT_NEAR(body->getLinearVelocity().x, c.expected, 1e-4f) << "forces last one step";
  }
  body->setLinearVelocity(PxVec3());
  body->addForce(PxVec3(10, 0, 0), PxForceMode::eIMPULSE);
  body->clearForce(PxForceMode::eIMPULSE);
  Step(*scene);
  EXPECT_EQ(body->getLinearVelocity().x, 0.0f);
}

TEST_F(PxSceneTest, KinematicTargetIsReachedInOneStepAndPushesBodies) {
  PxRigidDynamic* pusher = Physics().createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0)));
  pusher->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
  pusher->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  scene->addActor(*pusher);
  pxtest::AddGround(*scene, *material);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(1.2f, 0.5f, 0)));
  for (int i = 1; i <= 30; ++i) {
    PxTransform target(PxVec3(0.05f * i, 0.5f, 0));
    pusher->setKinematicTarget(target);
    Step(*scene);
    ASSERT_EQ(pusher->getGlobalPose(), target) << "step " << i;
  }
  EXPECT_GT(box->getGlobalPose().p.x, 1.6f) << "pushed along";
  pxtest::Errors().Clear();
  box->setKinematicTarget(PxTransform());
  ASSERT_EQ(pxtest::Errors().codes.size(), 1u) << "only kinematic actors take targets";
}

TEST_F(PxSceneTest, CentreOfMassOffsetTurnsTheActorAboutThatPoint) {
  PxRigidDynamic* body = Physics().createRigidDynamic(PxTransform(PxVec3(0, 5, 0)));
  body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
  PxVec3 offset(1.0f, 0, 0);
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, 20.0f, &offset));
  EXPECT_EQ(body->getCMassLocalPose().p, offset);
  EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 5, 0)) << "the actor's pose stays";
  body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
  body->setAngularDamping(0.0f);
  scene->addActor(*body);
  body->setAngularVelocity(PxVec3(0, 1.0f, 0));
  for (int i = 0; i < 30; ++i) {
    Step(*scene);
  }
  PxTransform pose = body->getGlobalPose();
  PxVec3 centre = pose.transform(offset);
  EXPECT_NEAR(centre.x, 1.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 0.0f, 1e-3f);
  EXPECT_GT((pose.p - PxVec3(0, 5, 0)).magnitude(), 0.2f) << "the origin swings about it";
}

// Values that are not finite never reach a body: each call is refused with a reported error
// and the body keeps what it had, so a NaN from content cannot spread through the scene.
TEST_F(PxSceneTest, NonFiniteValuesAreRefusedAndTheBodyKeepsItsState) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Physics().createRigidDynamic(PxTransform(PxVec3(nan, 0, 0))), nullptr);
  EXPECT_EQ(Physics().createRigidStatic(PxTransform(PxVec3(0, inf, 0))), nullptr);
  PxRigidDynamic* box = pxtest::AddBox(*scene, *material, PxTransform(PxVec3(0, 5, 0)));
  pxtest::Errors().Clear();
  const PxVec3 bad(0, nan, 0);
  PxTransform badPose(PxVec3(1, 2, 3));
  badPose.q.w = inf;
  box->setGlobalPose(PxTransform(bad));
  box->setGlobalPose(badPose);
  box->setMass(inf);
  box->setMass(nan);
  box->setMassSpaceInertiaTensor(PxVec3(inf, 1, 1));
  box->setCMassLocalPose(PxTransform(bad));
  box->setLinearVelocity(bad);
  box->setAngularVelocity(PxVec3(inf, 0, 0));
  box->addForce(bad);
  box->addTorque(bad);
  EXPECT_EQ(pxtest::Errors().codes.size(), 10u);
  EXPECT_FLOAT_EQ(box->getMass(), 20.0f);
  for (int i = 0; i < 10; ++i) {
    Step(*scene);
  }
  const PxTransform pose = box->getGlobalPose();
  EXPECT_TRUE(std::isfinite(pose.p.x) && std::isfinite(pose.p.y) && std::isfinite(pose.p.z));
  EXPECT_NEAR(pose.p.x, 0.0f, 1e-4f);
  EXPECT_LT(pose.p.y, 5.0f) << "it fell as before";
  box->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  pxtest::Errors().Clear();
  box->setKinematicTarget(PxTransform(bad));
  EXPECT_EQ(pxtest::Errors().codes.size(), 1u);
}

TEST_F(PxSceneTest, MassHelpers) {
  PxRigidDynamic* body = Physics().createRigidDynamic(PxTransform());
  body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, 20.0f));
  EXPECT_FLOAT_EQ(body->getMass(), 20.0f);
  EXPECT_NEAR(body->getMassSpaceInertiaTensor().x, 20.0f / 6.0f, 1e-4f);
  ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 5.0f));
  EXPECT_FLOAT_EQ(body->getMass(), 5.0f);
  EXPECT_NEAR(body->getMassSpaceInertiaTensor().y, 5.0f / 6.0f, 1e-4f);
  // Two boxes side by side: the centre lies between them.
  PxRigidDynamic* pair = Physics().createRigidDynamic(PxTransform());
  pair->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material, PxTransform(PxVec3(-1, 0, 0)));
  pair->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material, PxTransform(PxVec3(3, 0, 0)));
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*pair, 1.0f));
  EXPECT_NEAR(pair->getCMassLocalPose().p.x, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(pair->getMass(), 2.0f);
  // A plane alone has no volume: reported, false.
  PxRigidDynamic* flat = Physics().createRigidDynamic(PxTransform());
  flat->createShape(PxPlaneGeometry(), *material);
  pxtest::Errors().Clear();
  EXPECT_FALSE(PxRigidBodyExt::updateMassAndInertia(*flat, 20.0f));
  EXPECT_EQ(pxtest::Errors().codes.size(), 1u);
  EXPECT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*flat, 1.0f));
  EXPECT_FLOAT_EQ(flat->getMass(), 1.0f);
  body->release();
  pair->release();
  flat->release();
}

TEST_F(PxSceneTest, FilterShaderSuppressesPairsByFilterWords) {
  material->setRestitution(0.0f);
  PxSceneDesc desc(Physics().getTolerancesScale());
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.cpuDispatcher = &pxtest::Dispatcher();
  // Word 0 is a group; groups 1 and 2 do not collide.
  desc.filterShader = [](PxFilterObjectAttributes, PxFilterData d0, PxFilterObjectAttributes,
                         PxFilterData d1, PxPairFlags& flags, const void* block,
                         PxU32 size) -> PxFilterFlags {
    const PxU32* table = static_cast<const PxU32*>(block);
    if (size != 8 || !(table[d0.word0] & (1u << d1.word0))) {
      return PxFilterFlag::eSUPPRESS;
    }
    flags = PxPairFlag::eRESOLVE_CONTACTS;
    return PxFilterFlag::eDEFAULT;
  };
  PxU32 table[2] = {0x3u, 0x1u};  // group 0 with 0 and 1; group 1 with 0 only
  desc.filterShaderData = table;
  desc.filterShaderDataSize = sizeof(table);
  PxScene* filtered = Physics().createScene(desc);
  PxRigidStatic* floor = Physics().createRigidStatic(PxTransform());
  floor->createShape(PxBoxGeometry(5, 0.5f, 5), *material);
  filtered->addActor(*floor);
  PxRigidDynamic* passes = pxtest::AddBox(*filtered, *material, PxTransform(PxVec3(-2, 2, 0)));
  PxRigidDynamic* falls = pxtest::AddBox(*filtered, *material, PxTransform(PxVec3(2, 2, 0)));
  PxShape* shape;
  falls->getShapes(&shape, 1);
  shape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
  PxRigidDynamic* ghost = pxtest::AddBox(*filtered, *material, PxTransform(PxVec3(2, 4, 0)));
  ghost->getShapes(&shape, 1);
  shape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
  for (int i = 0; i < 60; ++i) {
    Step(*filtered);
  }
  EXPECT_NEAR(passes->getGlobalPose().p.y, 1.0f, 0.03f);
  EXPECT_NEAR(falls->getGlobalPose().p.y, 1.0f, 0.03f) << "group 1 still meets group 0";
  EXPECT_NEAR(ghost->getGlobalPose().p.y, 1.0f, 0.05f) << "group 1 passes through group 1";
  pxtest::ReleaseScene(filtered);
}

TEST_F(PxSceneTest, SimulateAndFetchWithoutADispatcherRunInline) {
  PxScene* inlineScene = pxtest::MakeScene(false);
  PxRigidDynamic* box = pxtest::AddBox(*inlineScene, *material, PxTransform(PxVec3(0, 5, 0)));
  EXPECT_FALSE(inlineScene->fetchResults(false)) << "nothing to fetch before a step";
  inlineScene->simulate(kDt);
  EXPECT_EQ(box->getGlobalPose().p.y, 5.0f) << "results appear at the fetch";
  EXPECT_TRUE(inlineScene->checkResults(false));
  pxtest::Errors().Clear();
  inlineScene->simulate(kDt);
  EXPECT_EQ(pxtest::Errors().codes.size(), 1u) << "a second step before the fetch is refused";
  EXPECT_TRUE(inlineScene->fetchResults(false));
  EXPECT_LT(box->getGlobalPose().p.y, 5.0f);
  pxtest::ReleaseScene(inlineScene);
}

}  // namespace
