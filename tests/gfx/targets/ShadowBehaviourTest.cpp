// The shadow behaviour: the ground ray through the level physics, the fade, the shadow
// object's pose and visibility, its attributes and record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/PMatrix.h"
#include "render/stream/PStream.h"
#include "engine/PNodeFactory.h"
#include "gfx/targets/PShadowBehaviour.h"
#include "physics/PLevelPhysicsRay.h"
#include "platform/px/PxTestWorld.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// A group that lists its objects, as layers do.
class ObjectGroup : public PGroup {
 public:
  // The behaviour is given its target and shadow by name only, so the group keeps a list of
  // objects in which those names can be found.
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
};

class ShadowBehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    scene = pxtest::MakeScene(false);
    material = pxtest::Physics().createMaterial(0.5f, 0.5f, 0.5f);
    pxtest::AddGround(*scene, *material);
    SetMainGroupPhysicsScene(scene);

    target = PObject::CreateNamed("car");
    shadowObject = PObject::CreateNamed("carShadow");
    // Names and distances are set before Init, which turns the names into objects. The group takes
    // over all three nodes, and the fixture's pointers to them are only borrowed.
    behaviour = CreatePShadowBehaviour("carShadowBehaviour");
    behaviour->AddTargetName("car");
    behaviour->SetShadowObjectName("carShadow");
    behaviour->SetMinDistance(1.0f);
    behaviour->SetMaxDistance(5.0f);
    group.AddChild(target);
    group.AddChild(shadowObject);
    group.AddChild(behaviour);
  }
  void TearDown() override {
    // The nodes are cleaned up while the physics scene still exists, and the shared pointer to the
    // scene is cleared before the scene is released.
    group.FinalCleanup();
    SetMainGroupPhysicsScene(nullptr);
    pxtest::ReleaseScene(scene);
    material->release();
  }
  // Kept out of SetUp because the attribute test works on the behaviour without initialising it.
  void Init() {
    group.InitOnce(&group);
    group.PostInitOnce(&group);
  }
  // The behaviour's frame with the target at that height over the ground.
  void MoveAt(float height) {
    // The ground is at y = 0, so the height is also the distance the ray travels down.
    target->SetPosition({2.0f, height, -3.0f});
    behaviour->FrameMove(1.0f / 60.0f);
  }

  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;
  ObjectGroup group;
  PObject* target = nullptr;
  PObject* shadowObject = nullptr;
  PShadowBehaviour* behaviour = nullptr;
};

TEST_F(ShadowBehaviourTest, TheShadowSitsOnTheGroundAndFadesWithTheClampedHeight) {
  Init();
  ASSERT_EQ(behaviour->GetShadowObject(), shadowObject);
  EXPECT_EQ(shadowObject->GetVisible(), 0);  // hidden until the first hit

  struct Case {
    float height;
    float fade;
  };
  // t = (d - 1) / (5 - 1), d clamped into 1..5.
  const Case cases[] = {{3.0f, 0.5f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {4.99f, 0.9975f}};
  // Height 3 gives (3 - 1) / 4 = 0.5. Height 0.5 is raised to 1 and gives 0, and 4.99 gives 3.99 /
  // 4 = 0.9975 while staying just within the ray's reach.
  for (const Case& c : cases) {
    MoveAt(c.height);
    EXPECT_NEAR(behaviour->GetFade(), c.fade, 1e-3f) << c.height;
    EXPECT_NE(shadowObject->GetVisible(), 0) << c.height;
    PVec3 p{};
    shadowObject->GetWorldPosition(p);
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, -3.0f, 1e-3f);
  }

  // The ground farther below than MaxDistance: no hit, hidden, fade 1.
  MoveAt(6.0f);
  EXPECT_EQ(shadowObject->GetVisible(), 0);
  EXPECT_FLOAT_EQ(behaviour->GetFade(), 1.0f);
  MoveAt(3.0f);
  EXPECT_NE(shadowObject->GetVisible(), 0);
  // No level physics: nothing is hit either.
  SetMainGroupPhysicsScene(nullptr);
  MoveAt(3.0f);
  EXPECT_EQ(shadowObject->GetVisible(), 0);
  SetMainGroupPhysicsScene(scene);

  // Equal distances give 0 for every hit.
  behaviour->SetMinDistance(5.0f);
  // With both distances at 5 the range is 5 - 5 = 0, so the fade cannot come from the usual
  // division.
  MoveAt(3.0f);
  EXPECT_FLOAT_EQ(behaviour->GetFade(), 0.0f);

  // Deactivation hides the shadow.
  behaviour->SetActive(false);
  EXPECT_EQ(shadowObject->GetVisible(), 0);
}

TEST_F(ShadowBehaviourTest, RotateShadowTurnsWithTheTargetElseTheRotationStays) {
  Init();
  PMatrix tilt;
  MatrixRotationY(tilt, 1.0f);
  shadowObject->SetRotationMatrix(tilt);
  // A copy, so that it still holds the old rotation after the frame. The shadow is turned by 1.0
  // and the target by 0.7, which tells a kept rotation from one taken over.
  const PQuat kept = shadowObject->GetRotation();
  PMatrix yaw;
  MatrixRotationY(yaw, 0.7f);
  target->SetRotationMatrix(yaw);
  MoveAt(2.0f);
  EXPECT_FLOAT_EQ(shadowObject->GetRotation().x, kept.x);
  EXPECT_FLOAT_EQ(shadowObject->GetRotation().y, kept.y);
  EXPECT_FLOAT_EQ(shadowObject->GetRotation().w, kept.w);

  behaviour->SetRotateShadow(true);
  MoveAt(2.0f);
  // Up along the ground normal, at along the target's forward.
  const PMatrix& m = shadowObject->GetWorldMatrix();
  // Elements 4 to 6 are the up axis and 8 to 10 the at axis. The 0.7 replaces the earlier 1.0:
  // at.x is sin(0.7), about 0.644, where a sum of both turns would give sin(1.7), about 0.992.
  EXPECT_NEAR(m.m[4], 0.0f, 1e-4f);
  EXPECT_NEAR(m.m[5], 1.0f, 1e-4f);
  EXPECT_NEAR(m.m[8], std::sin(0.7f), 1e-4f);
  EXPECT_NEAR(m.m[10], std::cos(0.7f), 1e-4f);
  EXPECT_NEAR(m.m[13], 0.0f, 1e-3f);
}

TEST_F(ShadowBehaviourTest, AttributesRecordAndClone) {
  PNodeFactory& factory = *GetNodeFactory();
  // The factory takes values by address, so the number needs a variable of its own.
  const float ten = 10.0f;
  factory.SetAttribute(behaviour, "MaxCamDistance", &ten);
  EXPECT_FLOAT_EQ(*static_cast<float*>(factory.GetAttribute(behaviour, "MaxCamDistance")), 10.0f);
  EXPECT_EQ(factory.GetAttributeCount(behaviour), 7);
  EXPECT_STREQ(factory.GetAttributeName(behaviour, 0), "ScriptClassName");
  EXPECT_STREQ(factory.GetAttributeName(behaviour, 6), "MaxCamDistance");
  // The valid indices are 0 to 6; one past the end gives an empty string rather than null.
  EXPECT_STREQ(factory.GetAttributeName(behaviour, 7), "");
  behaviour->SetAniPlayerName("fade");
  behaviour->SetRotateShadow(true);

  PStream out;
  ASSERT_EQ(out.OpenWriteMemory(), 1);
  // The size announced has to match what WriteAttributes then puts out: 24 + 9 + 4 = 37 bytes,
  // with the distance as the last four, from offset 33.
  EXPECT_EQ(factory.GetAttributesSize(behaviour, &out, PShadowBehaviour::s_typeId), 24 + 9 + 4);
  factory.WriteAttributes(&out, behaviour, PShadowBehaviour::s_typeId);
  // The bytes are copied out before Close, as the stream's memory is not to be relied on
  // afterwards.
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  ASSERT_EQ(bytes.size(), 37u);
  float written = 0.0f;
  // Offset 33 is not aligned for a float, so the value is copied out instead of being read through
  // a cast pointer.
  std::memcpy(&written, &bytes[33], 4);
  EXPECT_FLOAT_EQ(written, 10.0f);  // the distance, not its square

  // A fresh behaviour that was given none of these values, so whatever matches below has come from
  // the record.
  PShadowBehaviour read;
  PStream in;
  ASSERT_EQ(in.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
  factory.ReadAttributes(&in, &read, PShadowBehaviour::s_typeId);
  in.Close();
  EXPECT_FLOAT_EQ(read.GetMaxCamDistance(), 10.0f);
  EXPECT_STREQ(read.GetShadowObjectName(), "carShadow");
  EXPECT_STREQ(read.GetAniPlayerName(), "fade");
  EXPECT_TRUE(read.GetRotateShadow());
  EXPECT_FLOAT_EQ(read.GetMaxDistance(), 5.0f);

  // The clone belongs to the caller and is in no group, so the unique_ptr deletes it.
  std::unique_ptr<PNode> clone(behaviour->Clone(nullptr));
  ASSERT_TRUE(clone->IsOfType(PShadowBehaviour::s_typeId));
  auto& copy = static_cast<PShadowBehaviour&>(*clone);
  EXPECT_FLOAT_EQ(copy.GetMinDistance(), 1.0f);
  EXPECT_FLOAT_EQ(copy.GetMaxCamDistance(), 10.0f);
  EXPECT_STREQ(copy.GetAniPlayerName(), "fade");
  EXPECT_TRUE(copy.GetRotateShadow());
}

}  // namespace
