/*
 * Checks the material, hit and damage tables that a PLevelPhysics loads from XML lists, and the
 * contact record PPxParams that uses the damage table. The table tests write the lists first, then
 * construct a PLevelPhysics directly and look entries up by index, surface pair or name. The
 * record tests feed hand-made PhysX contact pairs, or a null one, into FillFromContact and read
 * back the point, normal, force and orientation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestWorld.h"
#include "engine/PSettings.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxMaterialTables.h"
#include "physics/level/PPxParams.h"

namespace {

using phystest::FakeActor;

class PPxTablesTest : public phystest::ListsFolder {
 protected:
  void SetUp() override {
    phystest::Prepare();
    // The lists have to be on disk before a test body constructs its PLevelPhysics.
    WriteLists(phystest::DefaultMaterials(), phystest::DefaultHits(), phystest::DefaultDamage());
  }
};

TEST_F(PPxTablesTest, PhysicsOffLoadsEveryTableButMakesNoScene) {
  // Zero must be in place before the constructor runs: the scene is expected to be missing even
  // though the setting is back at 1 when GetScene is asked.
  GetSettings()->SetEnablePhysics(0);
  PLevelPhysics physics;
  GetSettings()->SetEnablePhysics(1);
  EXPECT_EQ(physics.GetScene(), nullptr);
  PPhysicsRayHitData hit;
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, -5, 0}, hit, nullptr));
  // The list order gives the indices Dummy 0, Stone 1, Wood 2 and Steel 3, so 4 is the first index
  // past the end.
  ASSERT_EQ(physics.GetMaterialCount(), 4);
  EXPECT_STREQ(physics.GetMaterialParams(2)->GetName(), "Wood");
  EXPECT_FLOAT_EQ(physics.GetMaterialParams(2)->m_staticFriction, 0.6f);
  // The XML gives only the static friction, so 0.5 has to come from the parameter class itself.
  EXPECT_FLOAT_EQ(physics.GetMaterialParams(2)->m_restitution, 0.5f) << "the default";
  EXPECT_EQ(physics.GetMaterialParams(4), nullptr);
  EXPECT_EQ(physics.GetMaterialParams(-1), nullptr);
  ASSERT_NE(physics.GetDamageParams(""), nullptr);
  EXPECT_EQ(physics.GetDamageParams(""), physics.GetDamageParams(nullptr));
  EXPECT_EQ(physics.GetDamageParams(""), physics.GetDamageParams("Default"));
  EXPECT_EQ(physics.GetDamageParams("default"), nullptr) << "names compare exactly";
  physics.FrameMove(0.1f);  // nothing to step, nothing fails
}

TEST_F(PPxTablesTest, MaterialHitsFileBothOrdersAndTheLaterEntryServesAPair) {
  PLevelPhysics physics(false);
  // The count includes "Lost", whose second surface "Marble" is in no material list.
  ASSERT_EQ(physics.GetMaterialHits().GetCount(), 4);
  // Stone 1, Wood 2, Steel 3.
  EXPECT_STREQ(physics.GetMaterialHitParams(1, 2)->GetName(), "StoneWood");
  EXPECT_STREQ(physics.GetMaterialHitParams(2, 1)->GetName(), "StoneWood");
  // "WoodSteel" and "SteelWood" name the same two surfaces; "SteelWood" stands later in the list
  // and wins for both argument orders.
  EXPECT_STREQ(physics.GetMaterialHitParams(2, 3)->GetName(), "SteelWood");
  EXPECT_STREQ(physics.GetMaterialHitParams(3, 2)->GetName(), "SteelWood");
  EXPECT_EQ(physics.GetMaterialHitParams(1, 3), nullptr);
  EXPECT_EQ(physics.GetMaterialHitParams(0, 2), nullptr) << "no row for the dummy";
  EXPECT_EQ(physics.GetMaterialHitParams(-1, 1), nullptr) << "an unknown surface is never found";
}

TEST_F(PPxTablesTest, DamageFactorAveragesTheDealtTypesTheOtherActorDeals) {
  PLevelPhysics physics(false);
  FakeActor victim;  // "Default": receives Blast at 0.5
  FakeActor bomb;    // "Bomb": deals Blast 2 and Impact 0
  bomb.damageType = "Bomb";
  PPxParams record;
  record.Clear();
  record.SetNodes(&victim, &bomb);
  record.SetForce(10.0f);
  // The bomb's Impact entry deals 0 and is left out of the divisor; counted, it would halve the
  // result to 0.5.
  EXPECT_FLOAT_EQ(record.GetDamageFactor(&victim, physics), 1.0f) << "(2 x 0.5) / 1";
  EXPECT_FLOAT_EQ(record.GetDamage(&victim, physics), 10.0f);
  // Seen from the bomb, the victim deals only Impact 1, which "Bomb" receives at 0.
  EXPECT_FLOAT_EQ(record.GetDamageFactor(&bomb, physics), 0.0f) << "receives nothing it is dealt";
  // A node without damage parameters of its own counts as "Default".
  PDNode plain;
  record.SetNodes(&plain, &victim);
  EXPECT_FLOAT_EQ(record.GetDamageFactor(&plain, physics), 1.0f) << "Impact 1 x 1";
  // A name that matches no entry does not fall back to "Default", unlike a node that has no damage
  // parameters.
  bomb.damageType = "Missing";
  record.SetNodes(&victim, &bomb);
  EXPECT_FLOAT_EQ(record.GetDamageFactor(&victim, physics), 0.0f) << "the other has no table";
}

TEST_F(PPxTablesTest, BadListEntriesAreDroppedAndTheDuplicateDamageNameServes) {
  // Replaces the lists from SetUp, which works because no PLevelPhysics exists yet.
  WriteLists(
      phystest::DefaultMaterials() +
          "<node name=\"Odd\" type=\"PxDamageTypeParams\"><DealtDamage>1</DealtDamage></node>",
      "",
      phystest::DefaultDamage() +
          "<node name=\"Bomb\" type=\"PxActorDamageParams\"><Types></Types></node>");
  PLevelPhysics physics(false);
  EXPECT_EQ(physics.GetMaterialCount(), 4) << "a node of another class is no material";
  ASSERT_NE(physics.GetDamageParams("Bomb"), nullptr);
  EXPECT_EQ(physics.GetDamageParams("Bomb")->GetTypes().GetCount(), 0) << "the later entry";
  EXPECT_EQ(physics.GetMaterialHitParams(1, 2), nullptr);
}

TEST(PPxParams, FillFromAContactPairTakesItsFirstPointAndOnTouchFoundItsForce) {
  PxContactPairPoint points[3];
  points[0].position = PxVec3(1, 2, 3);
  points[0].normal = PxVec3(0, 1, 0);
  points[0].impulse = PxVec3(0, 1, 0);
  points[1].impulse = PxVec3(0, 0, 2);
  // The impulse lengths are summed, not the vectors: the vector sum (2, 1, 2) has length 3 and
  // would give 150 instead of 250.
  points[2].impulse = PxVec3(2, 0, 0);
  PxContactPair pair;
  pair.contactCount = 3;
  pair.contacts = points;
  PPxParams record;
  EXPECT_FLOAT_EQ(record.GetForce(), -1.0f);
  record.Clear();
  record.FillFromContact(&pair, false);
  EXPECT_EQ(record.GetPointValid(), 1);
  EXPECT_FLOAT_EQ(record.GetContactPoint().z, 3.0f);
  EXPECT_FLOAT_EQ(record.GetForce(), 0.0f) << "no force without touch found";
  record.FillFromContact(&pair, true);
  EXPECT_FLOAT_EQ(record.GetForce(), 250.0f) << "50 x (1 + 2 + 2)";

  PxContactPair empty;
  // Cleared so that the point and normal of the previous fill cannot show through.
  record.Clear();
  record.FillFromContact(&empty, true);
  EXPECT_EQ(record.GetPointValid(), 0);
  EXPECT_EQ(record.GetNormalValid(), 0);
  EXPECT_FLOAT_EQ(record.GetForce(), 0.0f);
}

TEST(PPxParams, FillWithoutAPairPointsFromBToAAndUpWhenTheyMeet) {
  phystest::Prepare();
  FakeActor a;
  FakeActor b;
  a.CreateFrame();
  b.CreateFrame();
  // A minus B is (0, 0, 3), which normalises to (0, 0, 1); the contact point is A's own position,
  // z 4.
  a.SetPosition(PVec3{0, 0, 4});
  b.SetPosition(PVec3{0, 0, 1});
  PPxParams record;
  record.Clear();
  record.SetNodes(&a, &b);
  record.FillFromContact(nullptr, false);
  EXPECT_FLOAT_EQ(record.GetContactNormal().z, 1.0f);
  EXPECT_FLOAT_EQ(record.GetContactPoint().z, 4.0f);
  // With both at one place the difference is zero and has no direction, hence the fallback to +Y.
  b.SetPosition(PVec3{0, 0, 4});
  record.FillFromContact(nullptr, false);
  EXPECT_FLOAT_EQ(record.GetContactNormal().y, 1.0f);
  EXPECT_FLOAT_EQ(record.GetContactNormal().z, 0.0f);
}

// The orientation turns +Y onto the normal and is a unit rotation.
TEST(PPxParams, ContactOrientationRotatesUpOntoTheNormal) {
  // The first normal needs no turn. The fourth is opposite to +Y, where the cross product of the
  // two is zero and gives no rotation axis. The last is a unit vector off the axes: 0.36 + 0.64 =
  // 1.
  const PVec3 normals[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {0.6f, 0.8f, 0}};
  for (const PVec3& n : normals) {
    PxContactPairPoint point;
    point.normal = PxVec3(n.x, n.y, n.z);
    PxContactPair pair;
    pair.contactCount = 1;
    pair.contacts = &point;
    PPxParams record;
    record.FillFromContact(&pair, false);
    const PQuat& q = record.GetContactOrientation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    PxVec3 up = PxQuat(q.x, q.y, q.z, q.w).rotate(PxVec3(0, 1, 0));
    EXPECT_NEAR(up.x, n.x, 1e-5f);
    EXPECT_NEAR(up.y, n.y, 1e-5f);
    EXPECT_NEAR(up.z, n.z, 1e-5f);
  }
}

}  // namespace
