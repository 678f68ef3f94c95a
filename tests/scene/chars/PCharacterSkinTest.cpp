// A skinned character's joints drive the bone matrices its skinned atomics are drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PMatrix.h"
#include "core/PRenderMath.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwFrame.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PJoint.h"

namespace {

// The model: root -> "hip" (a joint at (0, 1, 0)) -> "knee" (a joint at (0, -0.5, 0)), and a
// plain frame "prop" beside the hip that is no bone. Two skinned atomics on the root: vertices
// 0 and 1 of each on the hip (bone 1), vertex 2 on the knee (bone 2); bone 0 is the root's.
RpClump* MakeSkinnedClump() {
  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  RpClump::SetFrame(clump, root);
  RwFrame* hip = RwFrame::Create();
  hip->SetName("hip");
  hip->SetTypeName("PJoint");
  hip->GetModelling().GetPos() = PVec3{0.0f, 1.0f, 0.0f};
  RwFrame::AddChild(root, hip);
  RwFrame* prop = RwFrame::Create();
  prop->SetName("prop");
  RwFrame::AddChild(root, prop);
  RwFrame* knee = RwFrame::Create();
  knee->SetName("knee");
  knee->SetTypeName("PJoint");
  knee->GetModelling().GetPos() = PVec3{0.0f, -0.5f, 0.0f};
  RwFrame::AddChild(hip, knee);
  for (const char* name : {"legShape", "sockShape"}) {
    RpGeometry* geometry = RpGeometry::Create(3, 1, kGeometryPositions);
    const float positions[9] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f};
    std::copy(positions, positions + 9, geometry->GetMorphTarget(0)->GetVertices());
    geometry->GetTriangles()[0] = RpTriangle{{0, 1, 2}, 0};
    RpMaterial* material = RpMaterial::Create();
    geometry->AddMaterial(material, -1);
    RpMaterial::Release(material);
    const float weights[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const uint8_t bones[12] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    // Inverse bind matrices: the root at the origin, the hip at (0, 1, 0), the knee at
    // (0, 0.5, 0).
    std::vector<float> inverse(48, 0.0f);
    const float bindY[3] = {0.0f, 1.0f, 0.5f};
    for (int b = 0; b < 3; ++b) {
      float* m = &inverse[16 * size_t(b)];
      m[0] = m[5] = m[10] = m[15] = 1.0f;
      m[13] = -bindY[b];
    }
    geometry->SetSkin(RpSkin::Create(3, 3, weights, bones, inverse.data()));
    RpAtomic* atomic = RpAtomic::Create();
    atomic->SetName(name);
    RpAtomic::SetGeometry(atomic, geometry);
    RwShape::SetFrame(atomic, root);
    RpGeometry::Release(geometry);
  }
  return clump;
}

// Where the draw puts a skinned vertex: its position through (inverse bind x bone) of its one
// bone, the product the renderer forms.
PVec3 Skinned(RpAtomic* atomic, int vertex) {
  RpGeometry* geometry = RpAtomic::GetGeometry(atomic);
  RpSkin* skin = geometry->GetSkin();
  const int bone = skin->GetBoneIndices()[4 * vertex];
  const auto* bones =
      reinterpret_cast<const PMatrix*>(RpAtomic::GetHierarchy(atomic)->GetMatrices());
  const auto* inverses = reinterpret_cast<const PMatrix*>(skin->GetInverseMatrices());
  PMatrix m;
  MatrixMultiply4x4(bones[bone], inverses[bone], m);
  const float* p = geometry->GetMorphTarget(0)->GetVertices() + 3 * vertex;
  return PVec3{p[0] * m.m[0] + p[1] * m.m[4] + p[2] * m.m[8] + m.m[12],
               p[0] * m.m[1] + p[1] * m.m[5] + p[2] * m.m[9] + m.m[13],
               p[0] * m.m[2] + p[1] * m.m[6] + p[2] * m.m[10] + m.m[14]};
}

void ExpectNear(const PVec3& got, const PVec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST(CharacterSkinTest, TheSkinnedAtomicsShareOneSkeletonTheJointsAreBoundTo) {
  PCharacter character;
  character.SetClump(MakeSkinnedClump());
  RpHAnimHierarchy* skeleton = character.GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->GetNodeCount(), 3) << "the root and two joints; the prop takes no entry";
  RpClump* clump = character.GetClump();
  ASSERT_EQ(RpClump::GetNumAtomics(clump), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(RpAtomic::GetHierarchy(RpClump::GetAtomic(clump, i)), skeleton) << i;
  }
  const auto* matrices = reinterpret_cast<PMatrix*>(skeleton->GetMatrices());
  auto* hip = dynamic_cast<PJoint*>(character.GetChildByName("hip"));
  auto* knee = dynamic_cast<PJoint*>(character.GetChildByName("knee"));
  ASSERT_NE(hip, nullptr);
  ASSERT_NE(knee, nullptr);
  EXPECT_EQ(hip->GetSkinMatrix(), &matrices[1]) << "depth first after the root's entry";
  EXPECT_EQ(knee->GetSkinMatrix(), &matrices[2]);
}

TEST(CharacterSkinTest, SkinnedVerticesFollowTheRootAndAJointThatTurns) {
  PCharacter character;
  character.SetClump(MakeSkinnedClump());
  PObject* root = character.GetRootObject();
  ASSERT_NE(root, nullptr);
  auto* hip = dynamic_cast<PJoint*>(character.GetChildByName("hip"));
  ASSERT_NE(hip, nullptr);
  RpAtomic* leg = RpClump::GetAtomic(character.GetClump(), 0);
  RpAtomic* sock = RpClump::GetAtomic(character.GetClump(), 1);

  // Never updated, every bone is the identity: the model would draw at the origin.
  ExpectNear(Skinned(leg, 1), PVec3{1.0f, 0.0f, 0.0f}, "before any pose");

  // Placed at (5, 0, 2): the model in its rest pose stands there.
  root->SetPosition(PVec3{5.0f, 0.0f, 2.0f});
  character.PostPhysicsUpdate(0.0f);
  const auto* matrices = reinterpret_cast<PMatrix*>(character.GetSkeleton()->GetMatrices());
  ExpectNear(matrices[0].GetPos(), PVec3{5.0f, 0.0f, 2.0f}, "the root's entry");
  ExpectNear(Skinned(leg, 0), PVec3{5.0f, 0.0f, 2.0f}, "on the hip, at rest");
  ExpectNear(Skinned(leg, 1), PVec3{6.0f, 1.0f, 2.0f}, "on the hip, at rest");
  ExpectNear(Skinned(sock, 2), PVec3{5.0f, 0.5f, 3.0f}, "on the knee, at rest");

  // The hip turns a quarter about z: what hangs on it and on the knee below swings with it.
  PMatrix turn;
  MatrixRotateZ(turn, -0.5f * float(M_PI));
  hip->SetRotationMatrix(turn);
  character.PostPhysicsUpdate(0.0f);
  // (0, -1, 0) from the hip turns to (1, 0, 0), (1, 0, 0) to (0, 1, 0).
  ExpectNear(Skinned(leg, 0), PVec3{6.0f, 1.0f, 2.0f}, "on the hip, turned");
  ExpectNear(Skinned(leg, 1), PVec3{5.0f, 2.0f, 2.0f}, "on the hip, turned");
  // The knee at (0, -0.5, 0) from the hip turns to (0.5, 0, 0); the vertex sits (0, 0, 1)
  // from the knee.
  ExpectNear(Skinned(sock, 2), PVec3{5.5f, 1.0f, 3.0f}, "on the knee, turned");
}

}  // namespace
