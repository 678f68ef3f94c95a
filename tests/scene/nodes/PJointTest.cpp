/*
 * Checks skeleton joints on small hand-built trees: which joints take a skin palette entry, how a
 * pose runs from parent to child into that palette, how it is copied from a second skeleton, and
 * how it is reflected onto a partner joint. The last two tests turn to the node factory, attribute
 * lookups, and record and XML round trips of the joint, group and physics classes. The pose tests
 * share an order: frames first, then binding to a palette, then the update, whose results are read
 * from the test's own matrix array.
 */
#include "scene/nodes/PJoint.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

#include "NodeRecord.h"
#include "engine/PXmlNodes.h"

#include "engine/PAttributeTypes.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PGroup.h"

namespace {

class PJointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
  // A joint with its own frame of the plugin type, below parent when given.
  static PJoint* Joint(const char* name, int pluginType, PObject* parent = nullptr) {
    PJoint* joint = PJoint::CreateNamed(name);
    if (parent != nullptr) {
      parent->AddChild(joint);
    }
    // The plugin type is set through the frame, so the frame has to be created first.
    joint->CreateFrame();
    joint->GetFrame()->SetPluginType(pluginType);
    return joint;
  }
  static PMatrix Translation(float x, float y, float z) {
    PMatrix m;
    MatrixIdentity(m);
    m.GetPos() = PVec3{x, y, z};
    return m;
  }
};

TEST_F(PJointTest, OnlySkinnedBonesTakePaletteEntries) {
  PMatrix matrices[4];
  // The count starts at 0 and binding raises it. Four matrices leave room for all four joints, so
  // a joint counted by mistake would fail the check below and still fit the array.
  PSkinPalette palette{0, matrices};
  PJoint* root = Joint("root", 1);
  Joint("none", -1, root);
  Joint("zero", 0, root);
  // A type of -2 still counts as skinned. This joint comes after two skipped siblings yet gets
  // entry 1, so skipped joints leave no gap in the palette.
  PJoint* named = Joint("named", -2, root);
  root->BindSkinMatrices(&palette);
  EXPECT_EQ(palette.count, 2) << "plugin types -1 and 0 take no entry";
  EXPECT_EQ(root->GetSkinMatrix(), &matrices[0]);
  EXPECT_EQ(named->GetSkinMatrix(), &matrices[1]);
  delete root;
}

TEST_F(PJointTest, PoseGoesDownTheSkeleton) {
  PMatrix matrices[2];
  PSkinPalette palette{0, matrices};
  PJoint* root = Joint("root", 1);
  PJoint* arm = Joint("arm", 1, root);
  root->GetFrame()->GetModelling() = Translation(1, 0, 0);
  arm->GetFrame()->GetModelling() = Translation(0, 2, 0);
  root->BindSkinMatrices(&palette);
  // Each translation lies on its own axis, so every contribution can be told apart: the root ends
  // at (1, 0, 3) and the arm, composed on top of it, at (1, 2, 3).
  const PMatrix parent = Translation(0, 0, 3);
  root->UpdateSkinMatrices(&parent, 0);
  EXPECT_FLOAT_EQ(matrices[0].GetPos().x, 1.0f);
  EXPECT_FLOAT_EQ(matrices[0].GetPos().z, 3.0f);
  EXPECT_FLOAT_EQ(matrices[1].GetPos().y, 2.0f) << "the child under its parent's matrix";
  EXPECT_FLOAT_EQ(matrices[1].GetPos().x, 1.0f);
  delete root;
}

TEST_F(PJointTest, BoundSourceIsCopiedVerbatim) {
  PMatrix source[1], own[1];
  PSkinPalette sourcePalette{0, source}, palette{0, own};
  PGroup skeleton;
  PJoint* original = Joint("hip", 1);
  skeleton.AddChild(original);
  // The group keeps an object list beside its children, and the joint is entered in both.
  skeleton.GetObjects().Add(original);
  original->BindSkinMatrices(&sourcePalette);
  // Written straight into the entry that the original was bound to. The original is not updated in
  // this test, so the value read at the end must come from this matrix.
  source[0] = Translation(7, 8, 9);

  PJoint* hip = Joint("hip", 1);
  hip->GetFrame()->GetModelling() = Translation(1, 1, 1);
  hip->BindSkinMatricesFrom(&palette, &skeleton);
  EXPECT_EQ(hip->GetSourceObject(), original);
  // The joint's own frame would give (1, 1, 1); with a bound source the entry becomes (7, 8, 9)
  // instead. No parent matrix is needed for that.
  hip->UpdateSkinMatrices(nullptr, 0);
  EXPECT_FLOAT_EQ(own[0].GetPos().x, 7.0f);
  EXPECT_FLOAT_EQ(own[0].GetPos().z, 9.0f);
  delete hip;
}

TEST_F(PJointTest, MirrorRecordsAndRestPose) {
  PJoint* root = Joint("root", 1);
  PJoint* left = Joint("left", 1, root);
  PJoint* right = Joint("right", 1, root);
  EXPECT_EQ(left->GetMirrorHelper(), nullptr);
  left->GetFrame()->GetModelling() = Translation(4, 0, 0);
  // One call on the root also gives left and right their helpers, and takes left's current matrix
  // as its rest pose. The translation therefore has to be set before it.
  root->CreateMirrorHelpers();
  ASSERT_NE(left->GetMirrorHelper(), nullptr);
  EXPECT_FLOAT_EQ(left->GetMirrorHelper()->rest.GetPos().x, 4.0f);

  // A single call links both directions, so right needs no call of its own.
  left->PairMirror(right);
  EXPECT_EQ(left->GetMirrorHelper()->partner.Get(), right);
  EXPECT_EQ(right->GetMirrorHelper()->partner.Get(), left);

  PJoint* lone = Joint("lone", 1, root);
  // This joint was added after the root's call, so it needs its own call to get a helper.
  lone->CreateMirrorHelpers();
  lone->UpdateSkinMatrices(nullptr, 0);
  EXPECT_EQ(lone->GetMirrorHelper()->partner.Get(), lone) << "a lone joint mirrors onto itself";

  left->GetFrame()->GetModelling() = Translation(9, 9, 9);
  // The reset goes back to the matrix stored with the helper, x = 4, and not to the identity.
  left->ResetToRestPose();
  EXPECT_FLOAT_EQ(left->GetFrame()->GetModelling().GetPos().x, 4.0f);

  delete right;
  EXPECT_EQ(left->GetMirrorHelper()->partner.Get(), nullptr) << "a deleted partner reads null";
  delete root;
}

TEST_F(PJointTest, MirroredPoseReflectsAcrossTheBasis) {
  PMatrix matrices[2];
  PSkinPalette palette{0, matrices};
  // Type 0 keeps the root out of the palette, so left gets matrices[0] and right gets matrices[1].
  PJoint* root = Joint("root", 0);
  PJoint* left = Joint("left", 1, root);
  PJoint* right = Joint("right", 1, root);
  root->CreateMirrorHelpers();
  left->PairMirror(right);
  PMatrix identity;
  MatrixIdentity(identity);
  // With the identity as basis on both sides, the reflection only changes the sign of x: (2, 1, 0)
  // becomes (-2, 1, 0).
  left->SetMirrorBasis(identity);
  right->SetMirrorBasis(identity);
  left->GetFrame()->GetModelling() = Translation(2, 1, 0);
  left->UpdateFrame();
  root->BindSkinMatrices(&palette);
  // The second argument is 1 here and 0 in the other pose tests. With it, updating left also
  // writes right's frame and palette entry, and the applied flag is set on right, the receiving
  // joint.
  left->UpdateSkinMatrices(&identity, 1);
  EXPECT_EQ(right->IsMirrorApplied(), 1);
  const PVec3& mirrored = right->GetFrame()->GetModelling().GetPos();
  EXPECT_FLOAT_EQ(mirrored.x, -2.0f) << "x mirrored across the basis";
  EXPECT_FLOAT_EQ(mirrored.y, 1.0f);
  EXPECT_FLOAT_EQ(matrices[1].GetPos().x, -2.0f) << "the partner's palette entry";
  EXPECT_EQ(left->IsMirrorApplied(), 0);
  delete root;
}

TEST_F(PJointTest, ClassesWithoutAttributes) {
  PNodeFactory& factory = *GetNodeFactory();
  // The two arrays run in parallel: the factory creates by class name, while the node reports its
  // type name without the leading letter.
  const char* names[] = {"PJoint", "IPxObject", "IPxShape", "IPxJoint", "IPxStateMachine"};
  const char* types[] = {"Joint", "PxObject", "PxShape", "PxJoint", "PxStateMachine"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    PNode* node = factory.CreateNodeByTypeName(names[i]);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetTypeName(), types[i]);
    EXPECT_EQ(node->GetAttributeType("Position"), ATTRTYPE_UNKNOWN) << "the base is hidden";
    EXPECT_EQ(node->GetAttributeType("Name"), ATTRTYPE_UNKNOWN);
    // The count is 0 although the lookup of Children below still answers, so a count of 0 does not
    // mean that every lookup fails.
    EXPECT_EQ(factory.GetAttributeCount(node), 0);
    EXPECT_EQ(node->GetAttributeType("Children"), ATTRTYPE_NODE_LIST) << "children kept";
    delete node;
  }
  IPxObject actor;
  PObject plain;
  EXPECT_EQ(actor.AsPxObject(), &actor);
  EXPECT_EQ(plain.AsPxObject(), nullptr);
  EXPECT_TRUE(actor.IsOfType(PObject::s_typeId));
  IPxShape shape;
  EXPECT_TRUE(shape.IsOfType(IPxShape::s_typeId));
  EXPECT_TRUE(shape.IsOfType(PMesh::s_typeId));
  IPxStateMachine machine;
  EXPECT_TRUE(machine.IsOfType(PStateMachine::s_typeId));
  // Asked with a base class's id, this gives the name of that level, not the object's own type
  // name.
  EXPECT_STREQ(machine.GetExtendTypeName(PStateMachine::s_typeId), "StateMachine");
}

TEST_F(PJointTest, EveryClassRoundTripsItsRecordAndXml) {
  PNodeFactory& factory = *GetNodeFactory();
  for (const char* name : {"PGroup", "PJoint", "PObjSwitch", "PObjLOD", "IPxObject", "IPxShape",
                           "IPxJoint", "IPxStateMachine"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<PNode> node(factory.CreateNodeByTypeName(name));
    ASSERT_NE(node, nullptr);
    node->SetName("n");
    // The unchecked cast relies on every listed class deriving from PDNode; a class added to the
    // list must do so too.
    auto* parent = static_cast<PDNode*>(node.get());
    parent->AddChild(PDNode::CreateNamed("below"));
    std::unique_ptr<PNode> read(ReadRecord(WriteRecord(*node)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetUpperType(), node->GetUpperType());
    EXPECT_STREQ(read->GetName(), "n");
    EXPECT_EQ(static_cast<PDNode*>(read.get())->GetNumChildren(), 1);
    if (name[0] == 'I') {
      continue;  // XML names a class by "P" + its type name: only the physics classes are read
    }
    std::unique_ptr<TiXmlElement> element(NodeToXmlElement(node.get()));
    ASSERT_NE(element, nullptr);
    std::unique_ptr<PNode> fromXml(XmlElementToNode(element.get()));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(fromXml->GetUpperType(), node->GetUpperType());
    EXPECT_NE(static_cast<PDNode*>(fromXml.get())->GetChildByName("below"), nullptr);
  }
}

}  // namespace
