#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/play/PBlendShapeDNode.h"
#include "anim/play/PDynamic.h"
#include "anim/play/PTransformBehaviours.h"
#include "core/PQuat.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

void ExpectVec(const PVec3& v, float x, float y, float z, const char* what = "") {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// A group that keeps its objects, as layers and characters do (lookups by shape name need it).
struct ObjectGroup : PGroup {
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
};

class AnimBehavioursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
  void TearDown() override { group.FinalCleanup(); }

  // An object with its own frame at p, a child of parent (or of the group).
  PObject* Object(const char* name, const PVec3& p, PObject* parent = nullptr) {
    PObject* object = PObject::CreateNamed(name);
    if (parent != nullptr) {
      parent->AddChild(object);
    } else {
      group.AddChild(object);
    }
    object->CreateFrame();
    object->SetPosition(p);
    return object;
  }
  void Init() {
    group.PreInitOnce(&group);
    group.InitOnce(&group);
    group.PostInitOnce(&group);
  }
  static PVec3 World(PObject* object) {
    PVec3 p;
    object->GetWorldPosition(p);
    return p;
  }

  ObjectGroup group;
};

// Only Position set: the position and the visibility are copied, never scale or rotation;
// switching off puts the destination back as it was.
TEST_F(AnimBehavioursTest, TransformCopiesPositionAndVisibilityAndRestores) {
  PObject* source = Object("src", PVec3{4, 5, 6});
  PObject* destination = Object("dst", PVec3{1, 0, 0});
  source->SetScale(PVec3{2, 2, 2});
  PQuat turned;
  QuatFromAxisAngle(turned, PVec3{0, 1, 0}, 1.0f);
  source->SetQuaternion(turned);
  source->SetVisible(0);
  auto* transform = PTransformObject::CreateNamed("copy");
  transform->SetSrcObjectName("src");
  transform->SetDstObjectName("dst");
  group.AddChild(transform);
  Init();
  ASSERT_TRUE(transform->GetActive());
  EXPECT_EQ(transform->IsConnected(), 1);
  EXPECT_EQ(transform->GetDstObject(), destination);

  transform->FrameMove(0.1f);
  ExpectVec(World(destination), 4, 5, 6);
  EXPECT_EQ(destination->GetVisible(), 0);
  ExpectVec(destination->GetScale(), 1, 1, 1, "scale untouched");
  EXPECT_FLOAT_EQ(std::fabs(destination->GetQuaternion().w), 1.0f) << "no turn";

  transform->SetActive(false);
  ExpectVec(destination->GetPosition(), 1, 0, 0, "restored");
  EXPECT_EQ(destination->GetVisible(), 1);

  // Names that find nothing switch the behaviour off at initialisation.
  auto* lost = PTransformObject::CreateNamed("lost");
  lost->SetSrcObjectName("nowhere");
  lost->SetDstObjectName("dst");
  group.AddChild(lost);
  lost->PostInitOnce(&group);
  EXPECT_FALSE(lost->GetActive());
  PTransformObject empty;
  EXPECT_EQ(empty.IsConnected(), 0);
}

// Aiming: the destination's z axis turns to the source; with Scale it stretches to the
// distance, at least 0.01 when both coincide.
TEST_F(AnimBehavioursTest, AimTurnsAndStretchesTheDestination) {
  PObject* target = Object("target", PVec3{3, 0, 4});
  PObject* pointer = Object("pointer", PVec3{0, 0, 0});
  auto* aim = PAimConstraintBehaviour::CreateNamed("aim");
  aim->SetSrcObjectName("target");
  aim->SetDstObjectName("pointer");
  aim->SetScale(1);
  group.AddChild(aim);
  Init();
  aim->FrameMove(0.1f);
  PVec3 z;
  Vec3TransformVector(z, PVec3{0, 0, 1}, pointer->GetWorldMatrix());
  ExpectVec(z, 3, 0, 4, "z axis along the distance, scaled by it");

  target->SetPosition(PVec3{0, 0, 0});
  aim->FrameMove(0.1f);
  ExpectVec(pointer->GetScale(), 1, 1, 0.01f);
  auto* copy = static_cast<PAimConstraintBehaviour*>(aim->Clone(nullptr));
  EXPECT_EQ(copy->GetScale(), 1);
  EXPECT_STREQ(copy->GetDstObjectName().c_str(), "pointer");
  delete copy;
}

// The follower stays above its parent's ground position at the saved height; a new one
// looks for a parent named "0"; its clean-up is the behaviour's (the script's "Cleanup").
TEST_F(AnimBehavioursTest, FollowParentKeepsTheSavedHeight) {
  EXPECT_STREQ(PFollowParentBehaviour().GetParentName().c_str(), "0");
  PObject* parent = Object("car", PVec3{0, 0, 0});
  PObject* follower = Object("marker", PVec3{0, 0, 0});
  auto* follow = PFollowParentBehaviour::CreateNamed("follow");
  follow->SetParentName("car");
  follow->SetTargetName("marker");
  group.AddChild(follow);
  Init();
  follow->InitRun();
  ASSERT_TRUE(follow->GetActive());
  parent->SetPosition(PVec3{3, 7, 2});
  follow->FrameMove(0.1f);
  ExpectVec(World(follower), 3, 0, 2);
  follow->FinalCleanup();
  EXPECT_FALSE(follow->GetActive()) << "the behaviour's clean-up ran";
  EXPECT_EQ(follow->GetNodeState(), PNode::kCleanedUp);
}

// Dynamics: the floats start at 0; at rest the object keeps its pose; an angle limit of 0
// pins the tip to its rest, so the object keeps its rest orientation when its parent jumps.
TEST_F(AnimBehavioursTest, DynamicsKeepRestAndPinWithAZeroLimit) {
  PDynamic fresh;
  EXPECT_EQ(fresh.GetGoalWeight(), 0.0f);
  EXPECT_EQ(fresh.GetWeight(), 0.0f);
  EXPECT_EQ(fresh.GetGravity(), 0.0f);
  EXPECT_EQ(fresh.GetAngleLimit(), 0.0f);
  EXPECT_EQ(fresh.GetFrameMoveModeIndex(), PDNode::kFrameMoveThird);
  EXPECT_TRUE(fresh.IsMultiTarget());

  PObject* root = Object("root", PVec3{0, 0, 0});
  PObject* tail = Object("tail", PVec3{1, 0, 0}, root);
  auto* dynamic = PDynamic::CreateNamed("swing");
  dynamic->SetTargetName("tail");
  dynamic->SetAngleLimit(0.0f);
  dynamic->SetGoalWeight(1.0f);
  group.AddChild(dynamic);
  Init();
  ASSERT_EQ(dynamic->GetSolverCount(), 1);
  dynamic->FrameMove(0.1f);
  ExpectVec(dynamic->GetSolver(0).GetVelocity(), 0, 0, 0, "at rest nothing moves");
  EXPECT_NEAR(std::fabs(tail->GetQuaternion().w), 1.0f, 1e-5f);

  root->SetPosition(PVec3{0, 3, 0});
  dynamic->FrameMove(0.1f);
  EXPECT_NEAR(std::fabs(tail->GetQuaternion().w), 1.0f, 1e-5f)
      << "the pinned tip keeps the rest pose";
  PVec3 x;
  Vec3TransformVector(x, PVec3{1, 0, 0}, tail->GetWorldMatrix());
  ExpectVec(x, 1, 0, 0);

  // With room to swing, the same jump turns the tail behind its parent.
  dynamic->SetAngleLimit(10.0f);
  root->SetPosition(PVec3{0, 6, 0});
  dynamic->FrameMove(0.1f);
  EXPECT_LT(std::fabs(tail->GetQuaternion().w), 0.9999f);
}

// Blend shapes: the weights reach the shape's morph targets when the shape starts to draw;
// steps of 0.05 or less do not; a shape with one target uses one weight.
TEST_F(AnimBehavioursTest, BlendShapeWeightsReachTheGeometryAtRender) {
  const uint32_t flags = kGeometryPositions;
  const float rest[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float raised[9] = {0, 0, 2, 1, 0, 2, 0, 1, 2};
  RpGeometry* geometry = RpGeometry::Create(3, 1, flags);
  geometry->GetTriangles()[0] = RpTriangle{{0, 1, 2}, 0};
  geometry->GetMorphTarget(0)->Fill(geometry, rest, nullptr, nullptr, nullptr, flags);
  ASSERT_TRUE(geometry->AddMorphTargets(1));
  ASSERT_TRUE(geometry->FillMorphTarget(0, raised, nullptr, nullptr, nullptr, flags));
  ASSERT_TRUE(geometry->GetDMorphAnimation().Setup(geometry));
  RpAtomic* atomic = RpAtomic::Create();
  RpAtomic::SetGeometry(atomic, geometry);
  RpGeometry::Release(geometry);
  PObject* head = Object("head", PVec3{0, 0, 0});
  PMesh* face = PMesh::CreateNamed("face");
  face->SetAtomic(atomic);
  head->SetShape(face);
  auto* blend = PBlendShapeDNode::CreateNamed("smile");
  blend->SetBlendShapeName("face");
  group.AddChild(blend);
  Init();
  ASSERT_EQ(blend->GetBlendShape(), face);
  auto z0 = [geometry] { return geometry->GetMorphTarget(0)->GetVertices()[2]; };

  blend->SetWeight(0, 0.04f);
  face->RenderMaterial(nullptr, 0, nullptr);
  EXPECT_FLOAT_EQ(z0(), 0.0f) << "a step of 0.05 or less is ignored";
  blend->SetWeight(0, 0.5f);
  blend->SetWeight(1, 1.0f);  // no second shape: the rest copy is left alone
  face->RenderMaterial(nullptr, 0, nullptr);
  EXPECT_FLOAT_EQ(z0(), 1.0f);
  EXPECT_FLOAT_EQ(geometry->GetMorphTarget(2)->GetWeight(), 0.0f);

  // Weights 7 to 13 are script values only; a clone starts at 0.
  EXPECT_EQ(blend->GetAttributeType("Weight7"), ATTRTYPE_UNKNOWN);
  blend->SetWeight(12, 0.25f);
  EXPECT_FLOAT_EQ(blend->GetWeight(12), 0.25f);
  auto* copy = static_cast<PBlendShapeDNode*>(blend->Clone(nullptr));
  EXPECT_STREQ(copy->GetBlendShapeName().c_str(), "face");
  EXPECT_FLOAT_EQ(copy->GetWeight(0), 0.0f);
  delete copy;
}

}  // namespace
