#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/PackTestFiles.h"
#include "engine/LogCapture.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwStream.h"
#include "support/ScopedPack.h"

namespace {

class RwNonFiniteRecordTest : public testenv::PackFolderTest {
 protected:
  // Writes the object's record to a file of the test and reads it into target from there:
  // the read's result.
  bool RoundTrip(const RwObject& object, RwObject& target) {
    const std::vector<uint8_t> bytes = WriteRecord(object);
    packtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
    RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
    EXPECT_NE(in, nullptr);
    if (in == nullptr) {
      return false;
    }
    const bool ok = target.StreamRead(in);
    RwStream::Close(in);
    return ok;
  }
  std::string Refused(const char* attribute) const {
    return path + ": '" + attribute + "' is not a finite number";
  }

  std::string path = Path("model.dfx");
};

}  // namespace

// Each refused value is logged with the file and the attribute; the object read keeps its own
// value (a frame its identity matrix, a material its surface, a skin zeros) and the record
// still loads.
TEST_F(RwNonFiniteRecordTest, NonFiniteFloatsOfModelRecordsAreRefusedAndLogged) {
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    LogCapture log;
    {
      RwFrame* frame = RwFrame::Create();
      frame->AddRef();
      frame->GetModelling().m[5] = bad;
      frame->SetOffset(PVec3{1.0f, bad, 3.0f});
      RwFrame* back = RwFrame::Create();
      back->AddRef();
      EXPECT_TRUE(RoundTrip(*frame, *back));
      EXPECT_EQ(back->GetModelling().m[5], 1.0f);
      EXPECT_EQ(back->GetModelling().m[0], 1.0f);
      EXPECT_EQ(back->GetOffset().x, 0.0f);
      EXPECT_TRUE(log.Contains(Refused("frame matrix").c_str())) << log.Text();
      EXPECT_TRUE(log.Contains(Refused("frame offset").c_str())) << log.Text();
      back->Release();
      frame->Release();
    }
    {
      RpMaterial* material = RpMaterial::Create();
      RpMaterial::SetSurfaceProperties(material, 0.5f, bad, 0.25f);
      RpMaterial* back = RpMaterial::Create();
      EXPECT_TRUE(RoundTrip(*material, *back));
      EXPECT_EQ(back->GetSurfaceProperties()[0], 0.5f);
      EXPECT_EQ(back->GetSurfaceProperties()[1], 0.0f);
      EXPECT_EQ(back->GetSurfaceProperties()[2], 0.25f);
      EXPECT_TRUE(log.Contains(Refused("surface properties").c_str())) << log.Text();
      RpMaterial::Release(back);
      RpMaterial::Release(material);
    }
    {
      const float weights[8] = {0.5f, bad, 0.25f, 0.25f, 1.0f, 0.0f, 0.0f, 0.0f};
      const uint8_t bones[8] = {};
      float inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, bad, 0, 0, 1};
      RpSkin* skin = RpSkin::Create(2, 1, weights, bones, inverse);
      skin->AddRef();
      RpSkin* back = RpSkin::Create(0, 0, nullptr, nullptr, nullptr);
      back->AddRef();
      EXPECT_TRUE(RoundTrip(*skin, *back));
      EXPECT_EQ(back->GetWeights()[0], 0.5f);
      EXPECT_EQ(back->GetWeights()[1], 0.0f);
      EXPECT_EQ(back->GetInverseMatrices()[12], 0.0f);
      EXPECT_EQ(back->GetInverseMatrices()[15], 1.0f);
      EXPECT_TRUE(log.Contains(Refused("skin weights").c_str())) << log.Text();
      EXPECT_TRUE(log.Contains(Refused("skin inverse bone matrices").c_str())) << log.Text();
      back->Release();
      skin->Release();
    }
    {
      // A float user-data array sets body attributes (a mass): refused whole, it holds no
      // elements, which its readers pass over.
      RpUserDataArray* array = RpUserDataArray::Create();
      array->AddRef();
      RpUserDataArray::Init(array, "mass", RpUserDataArray::kFormatFloat, 2);
      RpUserDataArray::SetFloat(array, 0, 4.0f);
      RpUserDataArray::SetFloat(array, 1, bad);
      RpUserDataArray* back = RpUserDataArray::Create();
      back->AddRef();
      EXPECT_TRUE(RoundTrip(*array, *back));
      EXPECT_EQ(RpUserDataArray::GetCount(back), 0);
      EXPECT_TRUE(log.Contains(Refused("user data 'mass'").c_str())) << log.Text();
      RpUserDataArray::ReleaseChain(back);
      RpUserDataArray::ReleaseChain(array);
    }
  }
}

// A blend shape is kept as its difference from the rest shape and written back as their sum:
// finite positions whose difference, or that sum, overflows are refused and logged, the shape
// follows the rest there, and the record written reads back to the same bytes.
TEST_F(RwNonFiniteRecordTest, BlendShapePositionsThatOverflowFollowTheRest) {
  constexpr uint32_t kFlags = kGeometryPositions;
  const struct {
    float shape, rest;
  } cases[] = {
      {FLT_MAX, -FLT_MAX},               // the difference overflows
      {FLT_MAX, std::ldexp(3.0f, 103)},  // the difference rounds up; adding the rest overflows
  };
  for (const auto& c : cases) {
    LogCapture log;
    const float rest[9] = {0, 0, 0, 1, 0, 0, 0, c.rest, 0};
    const float shape[9] = {0, 0, 1, 1, 0, 1, 0, c.shape, 1};
    RpGeometry* geometry = RpGeometry::Create(3, 1, kFlags);
    geometry->GetTriangles()[0] = RpTriangle{{0, 1, 2}, 0};
    geometry->GetMorphTarget(0)->Fill(geometry, rest, nullptr, nullptr, nullptr, kFlags);
    ASSERT_TRUE(geometry->AddMorphTargets(1));
    ASSERT_TRUE(geometry->FillMorphTarget(0, shape, nullptr, nullptr, nullptr, kFlags));
    RpGeometry back;
    ASSERT_TRUE(RoundTrip(*geometry, back));
    const float* delta = back.GetMorphTarget(1)->GetVertices();
    EXPECT_EQ(delta[7], 0.0f) << c.shape << " - " << c.rest;
    EXPECT_EQ(delta[2], 1.0f);
    EXPECT_EQ(delta[8], 1.0f);
    EXPECT_TRUE(log.Contains(Refused("blend shape bs0 positions").c_str())) << log.Text();
    const std::vector<uint8_t> once = WriteRecord(back);
    RpGeometry again;
    ASSERT_TRUE(ReadRecord(again, once));
    EXPECT_EQ(WriteRecord(again), once);
    RpGeometry::Release(geometry);
  }
}
