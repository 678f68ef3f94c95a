/*
 * Follows a curve through its life: creation by the factory, a stream record, cloning,
 * initialisation for an object and clean-up. A curve holds points and cumulative lengths, which a
 * clone shares by reference count and a record read back gets afresh. Initialisation changes the
 * points themselves by the object's base scale, so it may take effect only once. Distances are
 * measured along the curve, and the object's position is added only by the world versions of the
 * queries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CurveTestScene.h"
#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "scene/curves/PLevelCurves.h"

namespace {

using PCurveTest = CurveSceneTest;

TEST_F(PCurveTest, ClassesAndTheFlagsAttribute) {
  PNodeFactory& factory = *GetNodeFactory();
  PNode* node = factory.CreateNodeByTypeName("PNurbsCurve");
  ASSERT_NE(node, nullptr);
  // The type is created under PNurbsCurve but reports its name without the leading P.
  EXPECT_STREQ(node->GetTypeName(), "NurbsCurve");
  EXPECT_TRUE(node->IsOfType(PCurve::s_typeId));
  EXPECT_TRUE(node->IsOfType(PShape::s_typeId));
  delete node;

  PCurve* curve = PCurve::Create("lane");
  EXPECT_STREQ(curve->GetName(), "lane");
  EXPECT_EQ(curve->GetCurveFlags(), 1);
  // The factory takes attribute values by address, so the number needs a variable.
  const int four = 4;
  EXPECT_EQ(factory.SetAttribute(curve, "CurveFlags", &four), 1);
  EXPECT_EQ(curve->GetCurveFlags(), 4);
  EXPECT_EQ(factory.GetAttributeType(curve, "CurveFlags"), ATTRTYPE_INT);
  // The shape's attributes are not reachable through a curve.
  EXPECT_EQ(factory.GetAttributeType(curve, "AlphaPriority"), ATTRTYPE_UNKNOWN);
  EXPECT_EQ(factory.GetAttributeCount(curve), 1);
  EXPECT_EQ(curve->HasArrays(), 0);
  delete curve;
}

// The record of a node as bytes. They are copied out before Close, because the memory block
// belongs to the stream.
std::vector<uint8_t> Record(PNode* node) {
  PStream out;
  out.OpenWriteMemory();
  node->WriteToStream(&out);
  const RwMemoryBlock& m = out.GetMemory();
  std::vector<uint8_t> bytes(m.data, m.data + m.size);
  out.Close();
  return bytes;
}

TEST_F(PCurveTest, RecordRoundTrip) {
  PCurve* curve = PCurve::Create("c");
  curve->AddPoint(PVec3{0, 0, 0});
  curve->AddPoint(PVec3{3, 0, 0});
  curve->AddPoint(PVec3{3, 4, 0});
  curve->SetCurveFlags(16);
  PStream sizing;
  // The qualified call gets the size of the shape's part alone, so the next check covers just what
  // the curve adds.
  const int shapeSize = curve->PShape::GetStreamSize(&sizing);
  // Of these, 36 bytes are three points of three floats, and 12 fit one float for each point.
  EXPECT_EQ(curve->GetStreamSize(&sizing), shapeSize + 4 + 36 + 4 + 12 + 4 + 4);
  std::vector<uint8_t> bytes = Record(curve);
  EXPECT_EQ(int(bytes.size()), curve->GetStreamSize(&sizing));

  PStream in;
  ASSERT_EQ(in.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
  PNode* node = in.ReadNewNode();
  EXPECT_FALSE(in.HasError());
  in.Close();
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PCurve::s_typeId));
  PCurve* copy = static_cast<PCurve*>(node);
  EXPECT_STREQ(copy->GetName(), "c");
  EXPECT_EQ(copy->GetCurveFlags(), 16);
  EXPECT_FLOAT_EQ(copy->GetLength(), 7.0f);
  EXPECT_NE(copy->GetPoints(), curve->GetPoints());  // fresh arrays
  PVec3 p;
  // The first leg uses 3 of the 5 units, which leaves 2 up the second: (3, 2, 0).
  copy->GetPointAtDistance(p, 5);
  ExpectVec(p, 3, 2, 0);

  // Cut short inside the points: refused, nothing read past the bytes.
  bytes.resize(size_t(shapeSize) + 20);
  // Only 20 bytes follow the shape's part, too few for the 36 bytes of points.
  ASSERT_EQ(in.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
  EXPECT_EQ(in.ReadNewNode(), nullptr);
  EXPECT_TRUE(in.HasError());
  in.Close();
  delete copy;
  delete curve;
}

TEST_F(PCurveTest, CloneSharesTheArrays) {
  PNurbsCurve* curve = PNurbsCurve::CreateNamed("n");
  curve->AddPoint(PVec3{0, 0, 0});
  curve->AddPoint(PVec3{2, 0, 0});
  curve->SetCurveFlags(2);
  PNode* clone = curve->Clone(nullptr);
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(clone->IsOfType(PNurbsCurve::s_typeId));
  PCurve* copy = static_cast<PCurve*>(clone);
  EXPECT_STREQ(copy->GetName(), "n");
  EXPECT_EQ(copy->GetPoints(), curve->GetPoints());
  EXPECT_EQ(copy->GetCumulativeLengths(), curve->GetCumulativeLengths());
  // One reference for each curve. Deleting the clone drops its own, and the original keeps its
  // arrays.
  EXPECT_EQ(curve->GetPoints()->GetRefCount(), 2);
  EXPECT_EQ(copy->GetCurveFlags(), 2);
  EXPECT_FLOAT_EQ(copy->GetLength(), 2.0f);
  delete clone;
  EXPECT_EQ(curve->GetPoints()->GetRefCount(), 1);
  delete curve;
}

TEST_F(PCurveTest, InitialisationBakesTheBaseScaleOnceAndRegisters) {
  TestLayer layer;
  PObject* object = MakeObject(&layer, "rail", PVec3{10, 0, 0});
  object->SetBaseScale(PVec3{2, 1, 1});
  PCurve* curve = HangCurve(object, {PVec3{0, 0, 0}, PVec3{3, 0, 0}, PVec3{3, 4, -1}});
  EXPECT_EQ((*curve->GetPoints())[1].x, 6.0f);
  // HangCurve has already initialised the curve, taking x from 3 to 6; scaling again would make it
  // 12.
  curve->InitForObject(object);  // only once
  EXPECT_EQ((*curve->GetPoints())[1].x, 6.0f);
  const PBoundingBox* box = curve->GetLocalBoundingBox();
  ExpectVec(box->GetMin(), 0, 0, -1);
  ExpectVec(box->GetMax(), 6, 4, 0);
  EXPECT_GT(box->GetRadius(), 0.0f);
  ASSERT_FALSE(layer.curves.empty());
  EXPECT_EQ(layer.curves.back(), object);
  EXPECT_EQ(curve->GetWorldSpaceFlag(), 1);  // not in a character

  PVec3 p;
  EXPECT_TRUE(curve->GetWorldPoint(1, p));
  // The scaled x of 6 plus the object's 10. Index 3 below is one past the last point and is
  // refused.
  ExpectVec(p, 16, 0, 0);
  EXPECT_FALSE(curve->GetWorldPoint(3, p));
  curve->GetWorldPointAtDistance(p, 0);
  ExpectVec(p, 10, 0, 0);

  TestCharacter character;
  PObject* part = MakeObject(&character, "part", PVec3{0, 0, 0});
  PCurve* own = HangCurve(part, {PVec3{0, 0, 0}, PVec3{1, 0, 0}});
  // Inside a character the curve is not in world space, and its object is handed to the character
  // to keep.
  EXPECT_EQ(own->GetWorldSpaceFlag(), 0);
  ASSERT_FALSE(character.kept.empty());
  EXPECT_EQ(character.kept.back(), part);
}

TEST_F(PCurveTest, CleanUpLeavesTheLevelCurves) {
  PLevelCurves levelCurves;
  // The current level curves are a global pointer to a local object here, so the pointer is
  // cleared before the test returns.
  SetCurrentLevelCurves(&levelCurves);
  TestLayer layer;
  PObject* a = MakeObject(&layer, "a", PVec3{0, 0, 0});
  PObject* b = MakeObject(&layer, "b", PVec3{0, 0, 0});
  PCurve* curve = HangCurve(a, {PVec3{0, 0, 0}, PVec3{1, 0, 0}});
  levelCurves.Add(a);
  levelCurves.Add(b);
  levelCurves.Add(a);
  // One clean-up takes out one entry, so the object added twice is still listed once.
  curve->FinalCleanup();
  ASSERT_EQ(levelCurves.GetCount(), 2);  // the first occurrence, gap closed
  EXPECT_EQ(levelCurves.GetAt(0), b);
  EXPECT_EQ(levelCurves.GetAt(1), a);
  SetCurrentLevelCurves(nullptr);
}

TEST_F(PCurveTest, NurbsCurveThroughItsObject) {
  TestLayer layer;
  PObject* object = MakeObject(&layer, "spline", PVec3{0, 0, 0});
  PNurbsCurve* curve = HangCurve<PNurbsCurve>(
      object, {PVec3{0, 0, 0}, PVec3{1, 0, 0}, PVec3{1, 3, 0}, PVec3{0, 3, 0}});
  // Seven knots for four points mean order 3. The control polygon has legs of 1, 3 and 1; knot 3
  // equals the 4 of 5 units reached at the third point.
  ASSERT_EQ(curve->GetSpline().GetKnotCount(), 7);
  EXPECT_FLOAT_EQ(curve->GetSpline().GetKnot(3), 0.8f);
  PVec3 p;
  curve->GetPointAtParameter(p, 0);
  ExpectVec(p, 0, 0, 0);
  curve->GetPointAtParameter(p, 1);
  ExpectVec(p, 0, 3, 0);
  curve->GetPointAtDistance(p, 5);  // the length of the control polygon: u = 1
  ExpectVec(p, 0, 3, 0);
  curve->Clear();
  EXPECT_FALSE(curve->GetPointAtDistance(p, 1));  // no points: no read
}

}  // namespace
