/*
 * Checks blend-shape animation of a geometry on one triangle whose numbers can be followed by
 * hand. BlendRecord builds a geometry with a rest shape and up to two further shapes and turns it
 * into bytes; the tests read those bytes into a fresh geometry, which is where the shapes are set
 * up for blending. They then set weights, call Apply and compare morph target 0, which receives
 * the blend, with the expected sums. The pass flags and the delta conversion switch are globals
 * shared by the tests, so the fixture puts them back afterwards.
 */
#include "render/rw/RpDMorphAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/device/DeviceState.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RwRecordBytes.h"

namespace {

constexpr uint32_t kFlags = kGeometryPositions | kGeometryNormals;

// One triangle: the rest shape and two shapes given absolutely (exact binary fractions, so
// differences and sums are exact).
const float kRest[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// The first shape lifts the triangle by 1 in z, the second moves it by 0.5 in x, so their
// differences from the rest shape are (0, 0, 1) and (0.5, 0, 0) at each vertex.
const float kShapes[2][9] = {{0, 0, 1, 1, 0, 1, 0, 1, 1}, {0.5f, 0, 0, 1.5f, 0, 0, 0.5f, 1, 0}};
const float kUp[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
// In the first shape vertex 2 points opposite to kUp, which makes a sum of length zero at full
// weight.
const float kShapeNormals[2][9] = {{1, 0, 0, 1, 0, 0, 0, 0, -1}, {0, 1, 0, 0, 1, 0, 0, 1, 0}};

// The record of a geometry with `shapes` shape targets after the rest shape.
std::vector<uint8_t> BlendRecord(int shapes) {
  RpGeometry* g = RpGeometry::Create(3, 1, kFlags);
  RpTriangle& tri = g->GetTriangles()[0];
  tri = RpTriangle{{0, 1, 2}, 0};
  g->GetMorphTarget(0)->Fill(g, kRest, kUp, nullptr, nullptr, kFlags);
  EXPECT_TRUE(g->AddMorphTargets(shapes));
  for (int s = 0; s < shapes; ++s) {
    // Shape s comes back as morph target s + 1 after reading, since target 0 is the rest shape.
    // kShapes has two rows, so `shapes` must not exceed 2.
    EXPECT_TRUE(g->FillMorphTarget(s, kShapes[s], kShapeNormals[s], nullptr, nullptr, kFlags));
  }
  std::vector<uint8_t> bytes = WriteRecord(*g);
  RpGeometry::Release(g);
  return bytes;
}

// Returns a copy of the nine floats, so a later Apply does not change what a test has saved.
std::vector<float> Positions(RpGeometry& g, int target) {
  const float* p = g.GetMorphTarget(target)->GetVertices();
  return std::vector<float>(p, p + 9);
}

std::vector<float> Normals(RpGeometry& g, int target) {
  const float* n = g.GetMorphTarget(target)->GetNormals();
  return std::vector<float>(n, n + 9);
}

class RpDMorphAnimationTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the test body early, so a flag set there cannot leak into the
  // next test.
  void TearDown() override {
    g_DeviceState.shadowPass = 0;
    g_RpDrawState.canvasPass = 0;
    RpDMorphAnimation::SetDeltaConversion(1);
  }
};

TEST_F(RpDMorphAnimationTest, ReadingSetsUpShapesAsDifferencesFromOrig) {
  RpGeometry g;
  ASSERT_TRUE(ReadRecord(g, BlendRecord(2)));
  // The rest shape, two shapes and the added "orig" make 4.
  ASSERT_EQ(g.GetNumMorphTargets(), 4);
  EXPECT_STREQ(g.GetMorphTarget(1)->GetName(), "bs0");
  EXPECT_STREQ(g.GetMorphTarget(2)->GetName(), "bs1");
  EXPECT_STREQ(g.GetMorphTarget(3)->GetName(), "orig");
  EXPECT_EQ(Positions(g, 3), std::vector<float>(kRest, kRest + 9));
  const std::vector<float> delta = Positions(g, 1);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(delta[i], kShapes[0][i] - kRest[i]) << i;
  }
  EXPECT_EQ(Normals(g, 1), std::vector<float>(kShapeNormals[0], kShapeNormals[0] + 9))
      << "normals stay absolute";

  // Prepared binaries: no conversion.
  RpDMorphAnimation::SetDeltaConversion(0);
  // The switch has to be set before ReadRecord, because the conversion takes place while reading.
  RpGeometry prepared;
  ASSERT_TRUE(ReadRecord(prepared, BlendRecord(1)));
  EXPECT_EQ(Positions(prepared, 1), std::vector<float>(kShapes[0], kShapes[0] + 9));

  // One target is no blend shape: no "orig", and the animation does nothing.
  RpGeometry single;
  ASSERT_TRUE(ReadRecord(single, BlendRecord(0)));
  EXPECT_EQ(single.GetNumMorphTargets(), 1);
  single.GetDMorphAnimation().SetWeight(0, 1.0f);
  // The 7 is a marker: a blend would write the rest value 0 over it.
  single.GetMorphTarget(0)->GetVertices()[0] = 7.0f;
  single.GetDMorphAnimation().Apply(kFlags);
  EXPECT_EQ(single.GetMorphTarget(0)->GetVertices()[0], 7.0f);
  EXPECT_EQ(single.GetDMorphAnimation().GetWeight(0), 0.0f);
}

TEST_F(RpDMorphAnimationTest, SmallWeightChangesAreIgnoredAndABlendRunsOnce) {
  RpGeometry g;
  ASSERT_TRUE(ReadRecord(g, BlendRecord(2)));
  RpDMorphAnimation& anim = g.GetDMorphAnimation();
  anim.Apply(kFlags);  // dirty from construction: the first apply blends
  EXPECT_FALSE(anim.IsDirty());

  anim.SetWeight(0, 0.5f);
  anim.Apply(kFlags);
  // A step of 0.04 is dropped and one of 0.06 is taken. The comparison is with the stored weight:
  // had 0.54 been kept, 0.56 would be just 0.02 away and ignored too.
  anim.SetWeight(0, 0.54f);
  EXPECT_EQ(anim.GetWeight(0), 0.5f);
  EXPECT_FALSE(anim.IsDirty());
  anim.SetWeight(0, 0.56f);
  EXPECT_EQ(anim.GetWeight(0), 0.56f);
  EXPECT_TRUE(anim.IsDirty());
  anim.SetWeight(5, 1.0f);  // no such shape
  EXPECT_EQ(anim.GetWeight(5), 0.0f);

  anim.Apply(kFlags);
  std::vector<float> expected(9);
  // Shape 1 has weight 0 and adds nothing. For z of vertex 0 this gives 0 + 0.56 x 1 = 0.56.
  for (int i = 0; i < 9; ++i) {
    expected[i] = kRest[i] + 0.56f * (kShapes[0][i] - kRest[i]);
  }
  EXPECT_EQ(Positions(g, 0), expected);
  // Nothing moved since: a second apply leaves target 0 alone.
  g.GetMorphTarget(0)->GetVertices()[0] = 9.0f;
  anim.Apply(kFlags);
  EXPECT_EQ(g.GetMorphTarget(0)->GetVertices()[0], 9.0f);
}

TEST_F(RpDMorphAnimationTest, NormalsBlendNormalisedAndFallBackToOrigWhenTheyCancel) {
  RpGeometry g;
  ASSERT_TRUE(ReadRecord(g, BlendRecord(2)));
  RpDMorphAnimation& anim = g.GetDMorphAnimation();
  // Vertex 2: up (0, 0, 1) plus (0, 0, -1) cancels; vertices 0 and 1 lean towards x.
  anim.SetWeight(0, 1.0f);
  anim.Apply(kFlags);
  const std::vector<float> n = Normals(g, 0);
  // Vertex 0 sums to (0, 0, 1) + (1, 0, 0) = (1, 0, 1), of length sqrt(2), so x and z both become
  // about 0.7071.
  const float h = 1.0f / std::sqrt(2.0f);
  EXPECT_FLOAT_EQ(n[0], h);
  EXPECT_FLOAT_EQ(n[2], h);
  EXPECT_EQ(n[6], 0.0f);
  EXPECT_EQ(n[7], 0.0f);
  EXPECT_EQ(n[8], 1.0f) << "orig's normal where the sum has no length";

  // Every weight at 0.001 or less: orig exactly, normals as copied.
  anim.SetWeight(0, 0.001f);
  anim.SetWeight(1, 0.0f);
  // Target 3 is "orig" here. A length of 3 shows whether Apply normalised the copied normals.
  g.GetMorphTarget(3)->GetNormals()[0] = 3.0f;  // an unnormalised rest normal stays so
  anim.Apply(kFlags);
  EXPECT_EQ(Positions(g, 0), std::vector<float>(kRest, kRest + 9));
  EXPECT_EQ(Normals(g, 0)[0], 3.0f);
}

TEST_F(RpDMorphAnimationTest, ShadowAndCanvasPassesWaitForTheNextOrdinaryPass) {
  RpGeometry g;
  ASSERT_TRUE(ReadRecord(g, BlendRecord(1)));
  RpDMorphAnimation& anim = g.GetDMorphAnimation();
  anim.SetWeight(0, 1.0f);
  // Round 0 raises just the shadow flag and round 1 just the canvas flag, so each must hold the
  // blend back by itself.
  for (int pass = 0; pass < 2; ++pass) {
    g_DeviceState.shadowPass = pass == 0 ? 1 : 0;
    g_RpDrawState.canvasPass = pass == 1 ? 1 : 0;
    anim.Apply(kFlags);
    // The blend must stay pending, or the ordinary pass below would find nothing to do.
    EXPECT_TRUE(anim.IsDirty()) << pass;
    EXPECT_EQ(Positions(g, 0), std::vector<float>(kRest, kRest + 9)) << pass;
  }
  g_DeviceState.shadowPass = 0;
  g_RpDrawState.canvasPass = 0;
  // With weight 1 the sum rest + (shape - rest) is the shape itself, exactly.
  anim.Apply(kGeometryPositions);
  EXPECT_FALSE(anim.IsDirty());
  EXPECT_EQ(Positions(g, 0), std::vector<float>(kShapes[0], kShapes[0] + 9));
  EXPECT_EQ(Normals(g, 0), std::vector<float>(kUp, kUp + 9)) << "positions only";
}

TEST_F(RpDMorphAnimationTest, ABlendedGeometryIsWrittenAsItWasRead) {
  const std::vector<uint8_t> record = BlendRecord(2);
  RpGeometry g;
  ASSERT_TRUE(ReadRecord(g, record));
  g.GetDMorphAnimation().SetWeight(0, 1.0f);
  g.GetDMorphAnimation().SetWeight(1, 0.5f);
  g.GetDMorphAnimation().Apply(kFlags);
  // In memory the shapes are differences, target 0 holds the blend and "orig" is extra. Equal
  // bytes mean that writing undoes all three: absolute shapes, the rest shape first and no "orig".
  EXPECT_EQ(WriteRecord(g), record);

  // Read again, the shapes blend as before.
  RpGeometry again;
  ASSERT_TRUE(ReadRecord(again, WriteRecord(g)));
  EXPECT_EQ(again.GetNumMorphTargets(), 4);
  EXPECT_EQ(Positions(again, 1), Positions(g, 1));

  // The last target is "orig"; without it there is no rest shape to blend from, so the animation
  // no longer counts as set up.
  g.GetDMorphAnimation().RemoveLastTarget();
  EXPECT_EQ(g.GetNumMorphTargets(), 3);
  EXPECT_FALSE(g.GetDMorphAnimation().IsSetUp());
}

}  // namespace
