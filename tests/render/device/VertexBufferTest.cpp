/*
 * Checks the conversion of floats to half floats, the layout and bytes of vertex buffers, the
 * generated index lists and the cached GL array and buffer state. The layout tests set fields of
 * the global g_DeviceState before CreateVertexBuffer, since the attribute formats and the stride
 * follow from them. With kVBClientMemory the vertex and index bytes can be read through the
 * returned struct. The last test uses buffer objects instead and proves their contents by drawing
 * a triangle and reading pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderTestFixture.h"
#include "render/device/VertexBuffer.h"
#include "render/device/DeviceTexture.h"

namespace {

// Packs without padding into 36 bytes: position at 0, normal at 12, uv at 24 and colour at 32.
struct SourceVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t colour[4];
};

VertexSourceOffsets Offsets() {
  VertexSourceOffsets o;
  o.position = offsetof(SourceVertex, position);
  o.normal = offsetof(SourceVertex, normal);
  o.texcoord0 = offsetof(SourceVertex, uv);
  o.colour = offsetof(SourceVertex, colour);
  return o;
}

// Copies the two bytes out, since reading them through a cast pointer would break the aliasing
// rules and might be misaligned.
uint16_t Half(const uint8_t* p) {
  uint16_t h;
  std::memcpy(&h, p, 2);
  return h;
}

}  // namespace

TEST(FloatToHalf, Values) {
  // The cases sit at the edges of the format: 65504 is the largest finite half, 70000 overflows to
  // infinity, 2^-24 is the smallest subnormal and -2^-14 is the smallest normal with its sign bit.
  struct Case {
    float in;
    uint16_t out;
  } cases[] = {
      {1.0f, 0x3C00},     {-2.0f, 0xC000},     {65504.0f, 0x7BFF},
      {70000.0f, 0x7C00}, {0x1p-24f, 0x0001},  {0.0f, 0x0000},
      {0.25f, 0x3400},    {-0x1p-14f, 0x8400}, {std::numeric_limits<float>::infinity(), 0x7C00}};
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToHalf(c.in), c.out) << c.in;
  }
  // A NaN whose low mantissa bits would vanish stays a NaN.
  uint32_t bits = 0x7F800001u;
  float nan;
  // The bits are copied because a conversion would change them. A half keeps the top 10 of the 23
  // mantissa bits, so shifting this mantissa of 1 down gives 0, which would read as infinity.
  std::memcpy(&nan, &bits, 4);
  const uint16_t h = FloatToHalf(nan);
  EXPECT_EQ(h & 0x7C00, 0x7C00);
  EXPECT_NE(h & 0x03FF, 0);
}

TEST_F(RenderDeviceTest, VertexLayoutStrides) {
  // With floats the stride is 12 + 12 + 8 = 32. Mask 138 stores normals as four halves and
  // texcoords as two, so 12 + 8 + 4 = 24. The alignment rounds that up to a multiple: 24 becomes
  // 32 for 32, and 25 for 5.
  struct Case {
    int halfMask, align, stride;
  } cases[] = {{0, 0, 32}, {138, 0, 24}, {0, 32, 32}, {138, 32, 32}, {138, 5, 25}};
  for (const Case& c : cases) {
    g_DeviceState.halfFloatMask = c.halfMask;
    g_DeviceState.strideAlign = c.align;
    tagVERTEXBUFFER* vb =
        CreateVertexBuffer(CLIENT_POSITION | CLIENT_NORMAL | CLIENT_TEXCOORD0, nullptr, Offsets(),
                           sizeof(SourceVertex), 4, nullptr, 6, kVBClientMemory);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->stride, c.stride) << c.halfMask << " " << c.align;
    EXPECT_EQ(vb->vertexSize, 4 * c.stride);
    ReleaseVertexBuffer(vb);
  }
}

TEST_F(RenderDeviceTest, InterleavedHalfFloatBytes) {
  g_DeviceState.halfFloatMask = 138;
  const SourceVertex v[2] = {{{1, -2, 0.5f}, {0, 1, 0}, {0.25f, 0.75f}, {1, 2, 3, 4}},
                             {{3, 4, 5}, {0, 0, -1}, {1, 0}, {5, 6, 7, 8}}};
  tagVERTEXBUFFER* vb = CreateVertexBuffer(
      CLIENT_POSITION | CLIENT_NORMAL | CLIENT_COLOUR | CLIENT_TEXCOORD0, v, Offsets(),
      sizeof(SourceVertex), 2, nullptr, 0, kVBClientMemory | kVBTangents);
  ASSERT_NE(vb, nullptr);
  // position 12, normal 8 (half), colour 4, texcoords 4 (half), tangent 8 (half; source has none).
  EXPECT_EQ(vb->stride, 36);
  // The four requested attributes plus 0x80, which kVBTangents adds.
  EXPECT_EQ(vb->mask, 0x8F);
  const uint8_t* base = vb->vertexData;
  // For client memory the attribute offset is an absolute address, not a distance from the start
  // of the buffer.
  EXPECT_EQ(vb->attribs[VB_NORMAL].offset, reinterpret_cast<uintptr_t>(base) + 12);
  EXPECT_EQ(vb->attribs[VB_NORMAL].type, GL_HALF_FLOAT);
  EXPECT_EQ(vb->attribs[VB_COLOUR].type, GL_UNSIGNED_BYTE);
  const uint8_t* second = base + vb->stride;
  float x;
  std::memcpy(&x, second, 4);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(Half(base + 12), 0x0000);
  EXPECT_EQ(Half(base + 14), 0x3C00);
  EXPECT_EQ(Half(base + 18), 0x0000);  // spare
  // The second normal is (0, 0, -1), and its z is the third half after offset 12, hence byte 16.
  EXPECT_EQ(Half(second + 16), 0xBC00);
  EXPECT_EQ(std::memcmp(base + 20, v[0].colour, 4), 0);
  EXPECT_EQ(Half(base + 24), 0x3400);
  EXPECT_EQ(Half(base + 26), 0x3A00);
  EXPECT_EQ(Half(base + 28), 0x0000);  // tangent stays zero
  ReleaseVertexBuffer(vb);

  // Without 0x80 in the allowed mask no tangent is stored.
  g_DeviceState.allowedClientMask = 0x6F;
  vb = CreateVertexBuffer(CLIENT_POSITION | CLIENT_TEXCOORD0, v, Offsets(), sizeof(SourceVertex), 2,
                          nullptr, 0, kVBClientMemory | kVBTangents);
  EXPECT_EQ(vb->mask, CLIENT_POSITION | CLIENT_TEXCOORD0);
  // 12 bytes of position and 4 of half-float texcoords; the half mask set above still applies.
  EXPECT_EQ(vb->stride, 16);
  ReleaseVertexBuffer(vb);
}

TEST_F(RenderDeviceTest, GeneratedIndices) {
  tagVERTEXBUFFER* vb = CreateVertexBuffer(CLIENT_POSITION, nullptr, Offsets(), 12, 16, nullptr, 24,
                                           kVBClientMemory | kVBQuadIndices);
  // Quad q becomes the triangles 4q, 4q+1, 4q+2 and 4q, 4q+2, 4q+3. The 24 indices cover four
  // quads, so the last one is 4 * 3 + 3 = 15.
  const uint16_t quads[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  EXPECT_EQ(std::memcmp(vb->indexData, quads, sizeof(quads)), 0);
  EXPECT_EQ(vb->indexData[23], 15);
  ReleaseVertexBuffer(vb);
  vb = CreateVertexBuffer(CLIENT_POSITION, nullptr, Offsets(), 12, 3, nullptr, 5, kVBClientMemory);
  // Without the quad flag the indices simply count up, and they are not limited to the 3 vertices.
  EXPECT_EQ(vb->indexData[4], 4);
  ReleaseVertexBuffer(vb);
  EXPECT_EQ(CreateVertexBuffer(CLIENT_POSITION, nullptr, Offsets(), 12, -1, nullptr, 0, 0),
            nullptr);
  // At 12 bytes a vertex this count does not fit a 32-bit size, so it is refused like the negative
  // one.
  EXPECT_EQ(CreateVertexBuffer(CLIENT_POSITION, nullptr, Offsets(), 12, 0x7FFFFFFF, nullptr, 0, 0),
            nullptr);
}

TEST_F(RenderDeviceTest, ClientArraysAndBufferBindingsAreCached) {
  const int mask = g_DeviceState.clientMask;
  // Asking for the state that is already current must reach GL with no call at all.
  SetClientArrays(mask, 0);
  BindBufferCached(GL_ARRAY_BUFFER, 0);
  EXPECT_TRUE(glrec::Calls().empty()) << glrec::Dump();
  SetClientArrays(mask | CLIENT_COLOUR | CLIENT_TANGENT, 0);
  EXPECT_EQ(glrec::Calls().size(), 1u) << "tangents need a shader that wants them";
  // 32886 is GL_COLOR_ARRAY, the one array that changes here.
  EXPECT_EQ(glrec::CountText("glEnableClientState(32886)"), 1);
  SetClientArrays(CLIENT_TEXCOORD1, 1);  // not allowed: every array goes off
  EXPECT_EQ(g_DeviceState.clientMask, 0);

  int computed = 0;
  // Position is in the result whatever the flags are; 0x100 adds no array in this call.
  ComputeClientMask(0x4 | 0x10 | 0x100, &computed);
  EXPECT_EQ(computed, CLIENT_POSITION | CLIENT_NORMAL | CLIENT_TEXCOORD0);
  ComputeClientMask(0x80 | 0x8, &computed);
  EXPECT_EQ(computed, CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0);
  g_DeviceState.noFixedFunctionAttribs = 1;
  ComputeClientMask(0x1C, &computed);
  EXPECT_EQ(computed, CLIENT_POSITION);
  g_DeviceState.noFixedFunctionAttribs = 0;
}

TEST_F(RenderDeviceTest, BufferObjectTriangleDraws) {
  g_DeviceState.halfFloatMask = CLIENT_POSITION;  // half-float positions reach GL too
  const SourceVertex v[3] = {{{10, 10, 0}, {}, {}, {0, 255, 0, 255}},
                             {{60, 10, 0}, {}, {}, {0, 255, 0, 255}},
                             {{10, 60, 0}, {}, {}, {0, 255, 0, 255}}};
  tagVERTEXBUFFER* vb = CreateVertexBuffer(CLIENT_POSITION | CLIENT_COLOUR, v, Offsets(),
                                           sizeof(SourceVertex), 3, nullptr, 3, 0);
  ASSERT_NE(vb, nullptr);
  EXPECT_NE(vb->vertexBuffer, 0u);
  EXPECT_NE(vb->indexBuffer, 0u);
  EXPECT_EQ(vb->vertexData, nullptr);
  EXPECT_EQ(g_DeviceState.arrayBuffer, 0u);

  g_DeviceFog.clearColour[0] = g_DeviceFog.clearColour[1] = g_DeviceFog.clearColour[2] = 0.0f;
  ClearBuffers();
  SetLightingEnabled(0);
  SetTextureEnabled(0, 0);
  SetFaceCulling(1);
  Set2DMatrices(-1, 1);
  SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR, 1);
  SetVertexBufferPointers(vb);
  // The draw passes a null index pointer, which GL reads as offset 0 into the bound element
  // buffer, so this binding must come first.
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, vb->indexBuffer);
  g_GL.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
  ExpectPixelNear(15, 15, {0, 255, 0, 255});
  // The slanted edge runs along x + y = 70, so (15, 15) is inside the triangle and (55, 55) keeps
  // the black clear colour.
  ExpectPixelNear(55, 55, {0, 0, 0, 255});
  BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
  ReleaseVertexBuffer(vb);
  SetTextureEnabled(0, 1);
  RestoreLighting();
}
