/*
 * Writes morph targets to records, reads them back whole and damaged, then builds vertex layouts
 * and per-material index lists from them and draws. SetUpCounts comes first and fixes the counts
 * and flags of the geometry; Allocate or Fill then gives a target its arrays, and Instance makes
 * the buffers that Render needs. The record tests and the drawing tests share the pattern filler.
 * The drawing fixture resets the device settings that change how layouts and lists are built.
 */
#include "render/rw/RpMorphTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/PMatrix.h"
#include "core/PackTestFiles.h"
#include "engine/LogCapture.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwDrawFixture.h"
#include "render/device/RenderTestLog.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwRecordBytes.h"
#include "render/strips/TriangleStrip.h"
#include "support/ScopedPack.h"

namespace {

// A morph target held for one test.
struct Target {
  RpMorphTarget* t = RpMorphTarget::Create();
  ~Target() { t->Release(); }
  RpMorphTarget* operator->() const { return t; }
};

// Arrays with values that tell vertices and components apart.
void FillPattern(RpMorphTarget* t, const RpGeometry& g) {
  // Arrays that come back null are skipped, so one filler serves different flag sets. Vertex v
  // sits at (v, v * v / 2, -v); with five vertices the box reaches x = 4, y = 8 and z = -4, which
  // the record test checks.
  const int n = g.GetNumVertices();
  for (int v = 0; v < n; ++v) {
    if (float* p = t->GetVertices()) {
      p[3 * v] = float(v);
      p[3 * v + 1] = float(v * v) * 0.5f;
      p[3 * v + 2] = -float(v);
    }
    if (float* nrm = t->GetNormals()) {
      nrm[3 * v] = 0.25f * float(v);
      nrm[3 * v + 1] = 1.0f;
      nrm[3 * v + 2] = 0.0f;
    }
    if (uint8_t* c = t->GetColours()) {
      c[4 * v] = uint8_t(10 + v);
      c[4 * v + 1] = 20;
      c[4 * v + 2] = 30;
      c[4 * v + 3] = uint8_t(200 + v);
    }
    for (int s = 1; s <= 8; ++s) {
      if (float* uv = t->GetTexCoords(s)) {
        uv[2 * v] = float(s) + 0.1f * float(v);
        uv[2 * v + 1] = -float(s);
      }
    }
  }
  t->SetBoundingSphere(PVec3{1, 2, 3}, 4);
}

// A missing array gives an empty vector, so two missing arrays compare equal and a missing one
// differs from a present one. Comparing bytes makes the match exact, down to the sign of a zero.
std::vector<uint8_t> Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  return p != nullptr ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
}

void ExpectSameArrays(RpMorphTarget* a, RpMorphTarget* b, int n) {
  EXPECT_EQ(Bytes(a->GetVertices(), 12u * n), Bytes(b->GetVertices(), 12u * n));
  EXPECT_EQ(Bytes(a->GetNormals(), 12u * n), Bytes(b->GetNormals(), 12u * n));
  EXPECT_EQ(Bytes(a->GetColours(), 4u * n), Bytes(b->GetColours(), 4u * n));
  for (int s = 1; s <= 8; ++s) {
    EXPECT_EQ(Bytes(a->GetTexCoords(s), 8u * n), Bytes(b->GetTexCoords(s), 8u * n)) << s;
  }
}

class RpMorphTargetRecordTest : public testenv::PackFolderTest {};

}  // namespace

TEST_F(RpMorphTargetRecordTest, RecordsReadBackWhatWasWritten) {
  struct Case {
    uint32_t flags;
    int sets;
    int32_t size;  // for 5 vertices
  };
  // A vertex takes 12 bytes for the position, 12 for the normal (0x10), 4 for the colour (0x8) and
  // 8 per texture set; the sphere adds 16 once. The first case is 5 * 36 + 16 = 196 bytes.
  const Case cases[] = {
      {0x2 | 0x10 | 0x8 | 0x4, 1, 5 * (12 + 12 + 4 + 8) + 16},
      // 0x80 gives the count in bits 16-23, whatever 0x4 says: three sets in the record.
      {0x2 | 0x80 | (3u << 16), 3, 5 * (12 + 24) + 16},
      {0x2 | 0x4 | 0x80 | (3u << 16), 3, 5 * (12 + 24) + 16},
      {0x2, 0, 5 * 12 + 16},
  };
  for (const Case& c : cases) {
    RpGeometry g;
    ASSERT_TRUE(g.SetUpCounts(5, 0, c.flags));
    EXPECT_EQ(g.GetTexSetCount(), c.sets);
    Target out;
    ASSERT_TRUE(out->Allocate(&g));
    FillPattern(out.t, g);
    EXPECT_EQ(out->StreamSize(), c.size);
    const std::vector<uint8_t> bytes = WriteRecord(*out.t);
    EXPECT_EQ(int32_t(bytes.size()), c.size) << c.flags;

    // The sizes above leave no room for counts or flags in the record, so the reading target has
    // to be allocated for the same geometry.
    Target in;
    ASSERT_TRUE(in->Allocate(&g));
    ASSERT_TRUE(ReadRecord(*in.t, bytes)) << c.flags;
    ExpectSameArrays(out.t, in.t, 5);
    EXPECT_EQ(in->GetBoundingSphere().radius, 4.0f);
    // The box comes from the positions.
    EXPECT_EQ(in->GetBoxUpper().x, 4.0f);
    EXPECT_EQ(in->GetBoxUpper().y, 8.0f);
    EXPECT_EQ(in->GetBoxLower().z, -4.0f);
    // Every cut short record is refused.
    for (size_t cut : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
      Target cutTarget;
      ASSERT_TRUE(cutTarget->Allocate(&g));
      EXPECT_FALSE(
          ReadRecord(*cutTarget.t, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)));
    }
  }
}

TEST_F(RpMorphTargetRecordTest, AllBlackColoursReadAsWhite) {
  RpGeometry g;
  ASSERT_TRUE(g.SetUpCounts(3, 0, 0x2 | 0x8));
  // The two rounds differ in one byte. With red, green and blue at 0 throughout, the reader turns
  // all 12 bytes to 255, alpha included; a single blue of 1 at vertex 2 keeps the colours as
  // written. The first round relies on Allocate handing out zeroed colours.
  for (bool oneBlue : {false, true}) {
    Target out;
    ASSERT_TRUE(out->Allocate(&g));
    uint8_t* c = out->GetColours();
    for (int v = 0; v < 3; ++v) {
      c[4 * v + 3] = uint8_t(v * 100);  // alpha is not looked at
    }
    if (oneBlue) {
      c[4 * 2 + 2] = 1;
    }
    Target in;
    ASSERT_TRUE(in->Allocate(&g));
    ASSERT_TRUE(ReadRecord(*in.t, WriteRecord(*out.t)));
    if (oneBlue) {
      EXPECT_EQ(Bytes(in->GetColours(), 12), Bytes(c, 12));
    } else {
      EXPECT_EQ(Bytes(in->GetColours(), 12), std::vector<uint8_t>(12, 255));
    }
  }
}

// Components that are not finite numbers read as 0 (logged with the file and the array); a
// sphere that is not finite is refused and the target keeps its own.
TEST_F(RpMorphTargetRecordTest, NonFiniteArraysReadAsZeroAndASphereIsRefused) {
  LogCapture log;
  RpGeometry g;
  ASSERT_TRUE(g.SetUpCounts(3, 0, 0x2 | 0x10 | 0x4));
  Target out;
  ASSERT_TRUE(out->Allocate(&g));
  FillPattern(out.t, g);
  // Entry 4 is the y of vertex 1. Its neighbour, entry 3, must still read 1 afterwards: the bad
  // component is replaced, not the whole vertex. Entry 5 of the texture set is the second
  // coordinate of vertex 2.
  out->GetVertices()[4] = std::nanf("");
  out->GetNormals()[0] = HUGE_VALF;
  out->GetTexCoords(1)[5] = -HUGE_VALF;
  out->SetBoundingSphere(PVec3{0, std::nanf(""), 0}, 4);
  const std::vector<uint8_t> bytes = WriteRecord(*out.t);
  const std::string path = Path("nan.dfx");
  packtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
  RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
  ASSERT_NE(in, nullptr);
  Target t;
  ASSERT_TRUE(t->Allocate(&g));
  EXPECT_TRUE(t->StreamRead(in));
  RwStream::Close(in);
  EXPECT_EQ(t->GetVertices()[4], 0.0f);
  EXPECT_EQ(t->GetVertices()[3], 1.0f);
  EXPECT_EQ(t->GetNormals()[0], 0.0f);
  EXPECT_EQ(t->GetTexCoords(1)[5], 0.0f);
  // The sphere the target held before the read (a sphere around huge finite positions could
  // itself be infinite).
  Target fresh;
  EXPECT_EQ(t->GetBoundingSphere().center.y, fresh->GetBoundingSphere().center.y);
  EXPECT_EQ(t->GetBoundingSphere().radius, fresh->GetBoundingSphere().radius);
  for (const char* array : {"morph target positions", "morph target normals",
                            "morph target texture coordinates", "bounding sphere"}) {
    const std::string line = path + ": '" + array + "' is not a finite number";
    EXPECT_TRUE(log.Contains(line.c_str())) << log.Text();
  }
}

TEST_F(RpMorphTargetRecordTest, BadIndexListsAreRefusedNamingTheFile) {
  ScopedTestLog log(m_dir);
  RpGeometry g;
  // Flag 0x1000000 makes the reader expect index lists after the sphere.
  ASSERT_TRUE(g.SetUpCounts(3, 0, 0x2 | 0x1000000));
  // Positions, sphere, one list: mode, triangles, lowest, highest, first, count, two words.
  auto record = [](std::vector<int32_t> list, std::vector<uint16_t> indices, int32_t lists = 1) {
    // Three positions take 36 bytes and the sphere 16, all zero here. The list count, the eight
    // list words and the 16-bit indices follow as given, so a count can disagree with the data
    // behind it.
    std::vector<uint8_t> bytes(9 * 4 + 16, 0);
    auto put = [&](const void* p, size_t n) {
      bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    put(&lists, 4);
    put(list.data(), 4 * list.size());
    put(indices.data(), 2 * indices.size());
    return bytes;
  };
  {
    Target t;
    ASSERT_TRUE(t->Allocate(&g));
    ASSERT_TRUE(ReadRecord(*t.t, record({4, 1, 0, 2, 0, 3, 0, 0}, {0, 1, 2})));
    ASSERT_EQ(t->GetNumIndexLists(), 1);
    EXPECT_EQ(t->GetIndexList(0)->indices[2], 2);
  }
  struct Bad {
    std::vector<int32_t> list;
    std::vector<uint16_t> indices;
    int32_t lists;
    const char* message;
  };
  // Each entry spoils one thing in the good record above. The second is refused although vertex 2
  // exists, because the list's own range ends at 1. The fourth claims 3000 indices where three
  // follow, and the last claims a million lists where there is one.
  const Bad bad[] = {
      {{4, 1, 0, 2, 0, 3, 0, 0}, {0, 1, 3}, 1, "index list 0 names vertex 3 outside 0..2"},
      {{4, 1, 0, 1, 0, 3, 0, 0}, {0, 1, 2}, 1, "index list 0 names vertex 2 outside 0..1"},
      {{6, 1, 0, 2, 0, 3, 0, 0}, {0, 1, 2}, 1, "index list 0 has primitive mode 6"},
      {{4, 1, 0, 2, 0, 3000, 0, 0}, {0, 1, 2}, 1, "index list 0 of 3000 indices runs past"},
      {{4, 1, 0, 2, 2, 3, 0, 0}, {0, 1, 2}, 1, "index list 0 starts at index 2"},
      {{4, 1, 0, 2, 0, 3, 0, 0}, {0, 1, 2}, 1000000, ""},
  };
  for (const Bad& b : bad) {
    const std::vector<uint8_t> bytes = record(b.list, b.indices, b.lists);
    const std::string path = Path("bad.dfx");
    packtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
    RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
    ASSERT_NE(in, nullptr);
    Target t;
    ASSERT_TRUE(t->Allocate(&g));
    EXPECT_FALSE(t->StreamRead(in)) << b.message;
    RwStream::Close(in);
    EXPECT_TRUE(log.Holds(path + ": " + b.message)) << log.Text();
  }
  // A vertex count beyond the bytes is refused before anything is read.
  RpGeometry big;
  // The positions alone would need 1000 * 12 = 12000 bytes, against the 2000 given.
  ASSERT_TRUE(big.SetUpCounts(1000, 0, 0x2));
  Target t;
  ASSERT_TRUE(t->Allocate(&big));
  EXPECT_FALSE(ReadRecord(*t.t, std::vector<uint8_t>(2000, 0)));
}

namespace {

// Device tests, with lighting and culling off.
class RpMorphTargetDrawTest : public RwDrawTest {
 protected:
  void SetUp() override {
    RwDrawTest::SetUp();
    g_GL.glDisable(GL_LIGHTING);
    g_GL.glDisable(GL_CULL_FACE);
  }
  // Left set, these options would change the strides and list modes that the next test expects.
  void TearDown() override {
    g_DeviceState.stripify = 0;
    g_DeviceState.strideAlign = 0;
    g_DeviceState.halfFloatMask = 0;
    RwDrawTest::TearDown();
  }
};

// Copies without a check, so the list must not be longer than the triangle count given to
// SetUpCounts. An entry is three vertex indices and a material number.
void SetTriangles(RpGeometry& g, const std::vector<RpTriangle>& tris) {
  std::memcpy(g.GetTriangles(), tris.data(), tris.size() * sizeof(RpTriangle));
}

}  // namespace

TEST_F(RpMorphTargetDrawTest, LayoutsFollowFlagsHalfFloatsAndAlignment) {
  struct Case {
    uint32_t flags;
    int align, half;
    uint32_t build;
    int stride, mask;
  };
  const int P = CLIENT_POSITION, N = CLIENT_NORMAL, C = CLIENT_COLOUR, T0 = CLIENT_TEXCOORD0,
            T1 = CLIENT_TEXCOORD1, W = CLIENT_WEIGHTS | CLIENT_INDICES, TG = CLIENT_TANGENT;
  // The first stride is 12 + 12 + 4 + 8 = 36. Alignment 16 rounds it up to 48, and without
  // alignment a float tangent adds 12, which also makes 48. In the 0x100 case 32 - 12 leaves 20
  // bytes for weights and indices together.
  const Case cases[] = {
      {0x2 | 0x10 | 0x8 | 0x4, 0, 0, 0, 36, P | N | C | T0},
      {0x2 | 0x10 | 0x8 | 0x4, 16, 0, 0, 48, P | N | C | T0},  // "-va" 16
      {0x2 | 0x10 | 0x8 | 0x4, 0, 0, kVBTangents, 48, P | N | C | T0 | TG},
      // "-vp": normal, set 0 and tangent as halves; a half normal keeps an 8-byte slot.
      {0x2 | 0x10 | 0x4, 0, 0x8A, kVBTangents, 12 + 8 + 4 + 8, P | N | T0 | TG},
      // With 0x4, 0x80 adds no second set; without it, sets 0 and 1.
      {0x2 | 0x4 | 0x80 | (3u << 16), 0, 0, 0, 20, P | T0},
      {0x2 | 0x80 | (2u << 16), 0, 0, 0, 28, P | T0 | T1},
      {0x2 | 0x100, 0, 0, 0, 32, P | W},
      {0x2, 0, 0, kVBTangents, 12, P},  // no texture set, no tangent
  };
  for (const Case& c : cases) {
    g_DeviceState.strideAlign = c.align;
    g_DeviceState.halfFloatMask = c.half;
    RpGeometry g;
    ASSERT_TRUE(g.SetUpCounts(3, 1, c.flags));
    SetTriangles(g, {{{0, 1, 2}, 0}});
    Target t;
    ASSERT_TRUE(t->Allocate(&g));
    FillPattern(t.t, g);
    tagVERTEXBUFFER layout{};
    // Just the positions are passed, yet the mask is expected to name normals, colours and texture
    // sets: the layout follows the geometry's flags and not the arrays supplied.
    ASSERT_TRUE(g.BuildVertexBuffer(&layout, RpVertexArrays{t->GetVertices()}, c.build));
    EXPECT_EQ(layout.stride, c.stride) << std::hex << c.flags;
    EXPECT_EQ(layout.mask, c.mask) << std::hex << c.flags;
    EXPECT_NE(layout.vertexBuffer, 0u);
    EXPECT_EQ(layout.vertexData, nullptr);  // uploaded and freed
    RpGeometry::DestroyVertexBuffer(&layout);
    EXPECT_EQ(layout.vertexBuffer, 0u);
  }
}

TEST_F(RpMorphTargetDrawTest, TangentsFollowTheMappingAndSkipDegenerateCorners) {
  // A quad in the xy plane mapped with u along y: tangents point along +y.
  RpGeometry g;
  ASSERT_TRUE(g.SetUpCounts(5, 3, 0x2 | 0x4));
  // The third triangle names vertex 4 twice, so it has no area. It also touches vertex 0, whose
  // tangent must still come out as +y from the first triangle.
  SetTriangles(g, {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}, {{0, 4, 4}, 0}});
  const float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 5, 5, 5};
  // From vertex 0 to vertex 2 the position moves by (0, 1, 0) while u goes from 0 to 1 and v stays
  // at 0, so the direction of growing u is (0, 1, 0).
  const float uv[] = {0, 0, 0, 1, 1, 0, 1, 1, 0.5f, 0.5f};
  RpVertexArrays arrays;
  arrays.positions = pos;
  arrays.texCoords0 = uv;
  tagVERTEXBUFFER layout{};
  // Client memory keeps the vertices in vertexData and makes no buffer object, which lets the test
  // read the built bytes.
  ASSERT_TRUE(g.BuildVertexBuffer(&layout, arrays, kVBClientMemory | kVBTangents));
  ASSERT_NE(layout.vertexData, nullptr);
  EXPECT_EQ(layout.vertexBuffer, 0u);
  // In a client layout the attribute offset is a full address, so the start of the data is
  // subtracted to get the place inside one vertex.
  const size_t tangent =
      layout.attribs[VB_TANGENT].offset - reinterpret_cast<uintptr_t>(layout.vertexData);
  auto tangentOf = [&](int v) {
    float t[3];
    std::memcpy(t, layout.vertexData + v * layout.stride + tangent, 12);
    return std::vector<float>(t, t + 3);
  };
  for (int v = 0; v < 4; ++v) {
    const std::vector<float> t = tangentOf(v);
    EXPECT_NEAR(t[0], 0.0f, 1e-6f) << v;
    EXPECT_NEAR(t[1], 1.0f, 1e-6f) << v;
    EXPECT_NEAR(t[2], 0.0f, 1e-6f) << v;
  }
  // Vertex 4 is only in a triangle whose mapping has no area: nothing is stored, no NaN.
  EXPECT_EQ(tangentOf(4), (std::vector<float>{0, 0, 0}));

  // Updating a client layout rewrites the copy in place from the new arrays.
  const float moved[] = {0, 0, 0, 0, 1, 0, -1, 0, 0, -1, 1, 0, 5, 5, 5};
  // The quad is now turned by a quarter: vertex 2 lies at (-1, 0, 0), so growing u runs along -x.
  arrays.positions = moved;
  uint8_t* before = layout.vertexData;
  ASSERT_TRUE(g.UpdateVertexBuffer(&layout, arrays));
  EXPECT_EQ(layout.vertexData, before);
  EXPECT_NEAR(tangentOf(0)[0], -1.0f, 1e-6f);
  RpGeometry::DestroyVertexBuffer(&layout);
}

TEST_F(RpMorphTargetDrawTest, ListsAreBuiltPerMaterialAndDrawn) {
  // Plain, as strips, and through a vertex-array object where the driver has them.
  for (int pass : {0, 1, 2}) {
    const int strips = pass == 1 ? 1 : 0;
    if (pass == 2) {
      if (g_GL.glGenVertexArraysOES == nullptr) {
        continue;
      }
      g_DeviceState.caps |= RCAPS_VAO;
    }
    g_DeviceState.stripify = strips;
    RpGeometry g;
    // Three lists are expected because the highest material number is 2. Triangle (0, 2, 3) winds
    // the other way from (0, 1, 2), so drawing both needs the culling that the fixture switches
    // off.
    ASSERT_TRUE(g.SetUpCounts(4, 3, 0x2 | 0x8));
    // Materials 0 and 2: list 1 stays empty.
    SetTriangles(g, {{{0, 1, 2}, 2}, {{2, 1, 3}, 0}, {{0, 2, 3}, 2}});
    Target t;
    const float pos[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const uint8_t red[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    ASSERT_TRUE(t->Fill(&g, pos, nullptr, red, nullptr, 0x2 | 0x8));
    ASSERT_TRUE(t->Instance(false));
    ASSERT_EQ(t->GetNumIndexLists(), 3);
    EXPECT_EQ(t->GetIndexList(0)->triangleCount, 1);
    const RpIndexList* l1 = t->GetIndexList(1);
    const RpIndexList* l2 = t->GetIndexList(2);
    // No index lowers the lowest vertex of an empty list, so it stays at the largest 32-bit value,
    // and no element buffer is made.
    EXPECT_EQ(l1->triangleCount, 0);
    EXPECT_EQ(l1->lowest, 0xFFFFFFFFu);
    EXPECT_EQ(l1->elementBuffer, 0u);
    EXPECT_EQ(l2->triangleCount, 2);
    EXPECT_EQ(l2->lowest, 0u);
    EXPECT_EQ(l2->highest, 3u);
    EXPECT_NE(l2->elementBuffer, 0u);
    ASSERT_NE(l2->indices, nullptr);  // built lists keep their CPU indices
    if (strips == 0) {
      EXPECT_EQ(l2->mode, 4);
      EXPECT_EQ(std::vector<uint16_t>(l2->indices, l2->indices + l2->indexCount),
                (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    } else {
      EXPECT_EQ(l2->mode, 5);
      // There is room for eight triangles. The strip is turned back into a triangle list and just
      // its length is compared, 2 * 3 = 6, so the test does not fix the order in which the strip
      // visits them.
      std::vector<uint16_t> back(3 * 8);
      back.resize(size_t(StripToTriangles(l2->indexCount, l2->indices, back.data())));
      EXPECT_EQ(back.size(), 6u);
    }
    // Render returns the number of triangles drawn. The empty list and list 7, which does not
    // exist, give 0 and add no batch; lists 0 and 2 give 1 and 2, hence two batches and three
    // triangles.
    EXPECT_EQ(t->Render(nullptr, 1), 0);
    EXPECT_EQ(t->Render(nullptr, 7), 0);
    EXPECT_EQ(g_DeviceState.batches, 0);
    EXPECT_EQ(t->Render(nullptr, 0), 1);
    EXPECT_EQ(t->Render(nullptr, 2), 2);
    EXPECT_EQ(g_DeviceState.batches, 2);
    EXPECT_EQ(g_DeviceState.triangles, 3);
    g_DeviceState.batches = 0;
    g_DeviceState.triangles = 0;
    ExpectPixelNear(kWidth / 2, kHeight / 2, {255, 0, 0, 255});
    ExpectPixelNear(kWidth - 3, 3, {255, 0, 0, 255});
    EXPECT_EQ(t->GetLayout().vertexArray != 0, pass == 2);
    g_GL.glClear(GL_COLOR_BUFFER_BIT);
  }
  g_DeviceState.caps &= ~RCAPS_VAO;
}

TEST_F(RpMorphTargetDrawTest, ListsReadFromAFileAreKeptForTheNextSave) {
  RpGeometry g;
  ASSERT_TRUE(g.SetUpCounts(4, 2, 0x2 | 0x10));
  SetTriangles(g, {{{0, 1, 2}, 1}, {{2, 1, 3}, 1}});
  Target built;
  ASSERT_TRUE(built->Allocate(&g));
  FillPattern(built.t, g);
  // Instance(false) builds the lists from the triangles, while Instance(true) further down takes
  // the ones that were read. Once the flag is set, the record and StreamSize include the lists.
  ASSERT_TRUE(built->Instance(false));
  g.SetFlags(g.GetFlags() | 0x1000000);  // as the geometry reader does after instancing
  const std::vector<uint8_t> first = WriteRecord(*built.t);
  EXPECT_EQ(int32_t(first.size()), built->StreamSize());

  Target read;
  ASSERT_TRUE(read->Allocate(&g));
  ASSERT_TRUE(ReadRecord(*read.t, first));
  ASSERT_TRUE(read->Instance(true));
  ASSERT_EQ(read->GetNumIndexLists(), 2);
  EXPECT_NE(read->GetIndexList(1)->indices, nullptr);
  EXPECT_NE(read->GetIndexList(1)->elementBuffer, 0u);
  // Getting the same bytes again needs the CPU indices to survive the upload to the element
  // buffer.
  EXPECT_EQ(WriteRecord(*read.t), first);
  EXPECT_EQ(read->Render(nullptr, 1), 2);

  // Rewriting in place marks the target; a new buffer replaces the old one.
  EXPECT_EQ(read->GetStateFlags(), 0u);
  ASSERT_TRUE(read->UpdateVertexBuffer(0));
  EXPECT_EQ(read->GetStateFlags(), RpMorphTarget::kStateUpdated);
  ASSERT_TRUE(read->Reinstance());
  EXPECT_NE(read->GetLayout().vertexBuffer, 0u);
  EXPECT_EQ(read->Render(nullptr, 1), 2);
}

TEST_F(RpMorphTargetDrawTest, BrokenGeometryIsNotDrawn) {
  RpGeometry g;
  ASSERT_TRUE(g.SetUpCounts(3, 1, 0x2 | 0x4));
  // Vertex 9 lies outside 0 to 2, so Instance fails and leaves no lists behind.
  SetTriangles(g, {{{0, 1, 9}, 0}});
  Target t;
  ASSERT_TRUE(t->Allocate(&g));
  EXPECT_FALSE(t->Instance(false));
  EXPECT_EQ(t->GetNumIndexLists(), 0);

  // Stored lists of a geometry without triangles get element buffers but no vertex buffer:
  // nothing is drawn from them.
  RpGeometry empty;
  ASSERT_TRUE(empty.SetUpCounts(3, 0, 0x2 | 0x1000000));
  std::vector<uint8_t> record(3 * 12 + 16, 0);
  // After the count of 1 come mode 4, one triangle, vertices 0 to 2, first index 0, three indices
  // and two zero words. The list is well formed and is read without complaint, so the later Render
  // returns 0 for want of a vertex buffer and not because of the list.
  const int32_t list[] = {1, 4, 1, 0, 2, 0, 3, 0, 0};
  const uint16_t indices[] = {0, 1, 2};
  record.insert(record.end(), reinterpret_cast<const uint8_t*>(list),
                reinterpret_cast<const uint8_t*>(list) + sizeof(list));
  record.insert(record.end(), reinterpret_cast<const uint8_t*>(indices),
                reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
  Target stored;
  ASSERT_TRUE(stored->Allocate(&empty));
  ASSERT_TRUE(ReadRecord(*stored.t, record));
  ASSERT_TRUE(stored->Instance(true));
  EXPECT_NE(stored->GetIndexList(0)->elementBuffer, 0u);
  EXPECT_EQ(stored->Render(nullptr, 0), 0);
  EXPECT_EQ(g_DeviceState.batches, 0);
}
