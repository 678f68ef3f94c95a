/*
 * Checks how sprites become quads in vertex buffers and how those are drawn. Orient sets the four
 * corners, Begin restarts the count of sprites, AddSprite writes centre plus corner times size
 * into the four vertices of a slot, and Flush draws a range of slots and moves on to the next
 * buffer. The buffers and the count are static, shared by all PRSprites objects.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTestFixture.h"
#include "render/text/PRSprites.h"

namespace {

// Order and sizes must match the vertices in the buffer, which Current casts to this type. The
// colour is split into bytes so that one channel can be checked alone.
struct Vertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};

class SpritesTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    sprites_ = new PRSprites();
    sprites_->AcquireBuffers();
  }
  void TearDown() override {
    delete sprites_;
    // Deleting the only sprite object must give back the shared buffers that AcquireBuffers took,
    // while the device still exists.
    EXPECT_EQ(PRSprites::SharedUsers(), 0);
    RenderDeviceTest::TearDown();
  }
  // Points into the current buffer, so it has to be fetched again after a Flush.
  static const Vertex* Current() {
    return reinterpret_cast<const Vertex*>(PRSprites::CurrentVertices());
  }
  PRSprites* sprites_ = nullptr;
};

TEST_F(SpritesTest, OrientStartsFromTheUnitQuad) {
  // Corners from an earlier use: Orient starts again from the unit quad.
  PVec3 corners[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
  sprites_->SetCorners(corners);
  sprites_->Orient(false, nullptr);
  sprites_->GetCorners(corners);
  const float unit[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i].x, unit[i][0]);
    EXPECT_EQ(corners[i].y, unit[i][1]);
    EXPECT_EQ(corners[i].z, 0.0f);
  }
  // A quarter turn about z through the matrix.
  PMatrix turn;
  MatrixIdentity(turn);
  // Corners are row vectors: corner 1 at (1, 1) becomes x = 1 * m[0] + 1 * m[4] = -1 and y = 1 *
  // m[1] + 1 * m[5] = 1.
  turn.m[0] = 0.0f;
  turn.m[1] = 1.0f;
  turn.m[4] = -1.0f;
  turn.m[5] = 0.0f;
  sprites_->Orient(false, &turn);
  sprites_->GetCorners(corners);
  EXPECT_FLOAT_EQ(corners[1].x, -1.0f);
  EXPECT_FLOAT_EQ(corners[1].y, 1.0f);
  // Billboards turn by the inverse of the view's rotation.
  g_DeviceMatrices.view = turn;
  sprites_->Orient(true, nullptr);
  sprites_->GetCorners(corners);
  EXPECT_FLOAT_EQ(corners[1].x, 1.0f);
  EXPECT_FLOAT_EQ(corners[1].y, -1.0f);
}

TEST_F(SpritesTest, SpritesAreWrittenIntoTheirSlots) {
  sprites_->Orient(false, nullptr);
  sprites_->Begin();
  const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  sprites_->AddSprite(0, PVec3{5, 6, 7}, colour, 0.0f);
  sprites_->AddSprite(3, PVec3{0, 0, 0}, colour, 2.0f);
  const Vertex* v = Current();
  for (int i = 0; i < 4; ++i) {  // size 0: four equal vertices
    EXPECT_EQ(v[i].x, 5.0f);
    EXPECT_EQ(v[i].z, 7.0f);
  }
  EXPECT_EQ(v[0].rgba[0], 255);
  EXPECT_EQ(v[0].rgba[2], 0);
  // Slot 3 starts at vertex 3 * 4 = 12. Corner 0 is (-1, 1) and corner 2 is (1, -1), so size 2
  // gives x = -2 at vertex 12 and y = -2 at vertex 14.
  EXPECT_EQ(v[12].x, -2.0f);
  EXPECT_EQ(v[14].y, -2.0f);
  EXPECT_EQ(v[13].u, 1.0f);  // texture coordinates from creation
  EXPECT_EQ(v[14].v, 1.0f);
  // Slots beyond the buffer are refused; the 1025th sprite after Begin is dropped.
  sprites_->AddSprite(1024, PVec3{9, 9, 9}, colour, 1.0f);
  sprites_->AddSprite(-1, PVec3{9, 9, 9}, colour, 1.0f);
  EXPECT_EQ(PRSprites::AddedSinceBegin(), 2);
  // Calls are counted, not distinct slots: two sprites are in already, so the last two of these
  // calls are dropped although slot 5 is valid.
  for (int i = 0; i < kSpriteQuads; ++i) {
    sprites_->AddSprite(5, PVec3{1, 1, 1}, colour, 0.0f);
  }
  EXPECT_EQ(PRSprites::AddedSinceBegin(), kSpriteQuads);
  EXPECT_EQ(v[12].x, -2.0f);
}

TEST_F(SpritesTest, FlushDrawsOnceAndRotatesTheBuffers) {
  const float colour[4] = {1, 1, 1, 1};
  sprites_->Begin();
  sprites_->AddSprite(0, PVec3{0, 0, 0}, colour, 1.0f);
  sprites_->AddSprite(1, PVec3{1, 0, 0}, colour, 1.0f);
  const int triangles = g_DeviceState.triangles;
  const int culling = g_DeviceState.faceCulling;
  const int before = PRSprites::CurrentBuffer();
  sprites_->Flush(nullptr, 0, 2);
  // Two quads of two triangles each.
  EXPECT_EQ(g_DeviceState.triangles - triangles, 4);
  EXPECT_EQ(PRSprites::CurrentBuffer(), (before + 1) % kSpriteBuffers);
  EXPECT_EQ(g_DeviceState.faceCulling, culling);  // put back
  sprites_->Flush(nullptr, 0, 0);                 // nothing drawn, still the next buffer
  EXPECT_EQ(g_DeviceState.triangles - triangles, 4);
  EXPECT_EQ(PRSprites::CurrentBuffer(), (before + 2) % kSpriteBuffers);
  // With the two above this makes eight flushes, which come back to the first buffer only if
  // kSpriteBuffers divides eight.
  for (int i = 0; i < 6; ++i) {
    sprites_->Flush(nullptr, 0, 0);
  }
  EXPECT_EQ(PRSprites::CurrentBuffer(), before);
}

}  // namespace
