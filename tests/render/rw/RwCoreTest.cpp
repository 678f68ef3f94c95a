/*
 * Exercises engine start and stop, render state queries, box helpers, matrix combine modes and the
 * two blend index setters. The code under test keeps its state in the globals g_RwCore,
 * g_DeviceState and g_GL, so each test first sets or records the fields it compares. The blend
 * setters look factors up in tables that RwEngineStart fills, so their tests start the engine
 * first and stop it at the end. One of them swaps the GL blend entry for a recorder, while the
 * last reads the pair back from a real context.
 */
#include "render/rw/RwCore.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwIm.h"
#include "render/rw/RwTexDictionary.h"

TEST(RwCore, StartFillsTheBlendTablesAndCachesCulling) {
  // Zeroed first, so the 2 expected below can only come from the start calls.
  g_DeviceState.faceCulling = 0;
  EXPECT_EQ(RwEngineStart(), 1);
  EXPECT_EQ(RwEngineOpen(), 1);
  EXPECT_EQ(g_DeviceState.faceCulling, 2);
  ASSERT_NE(RwIm::GetIndexBlock(), nullptr);
  EXPECT_EQ(RwIm::GetIndexBlock()[1023], 1023);
  struct Row {
    int source, destination;
  };
  // Row 0 joins the source of row 5 with the destination of row 6. Row 4 is the other row whose
  // two columns differ, which would expose swapped tables. Row 11 has no GL factor.
  const Row rows[kRwBlendTableSize] = {
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {GL_ZERO, GL_ZERO},
      {GL_ONE, GL_ONE},
      {GL_SRC_COLOR, GL_SRC_COLOR},
      {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
      {GL_SRC_ALPHA, GL_SRC_ALPHA},
      {GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {GL_DST_ALPHA, GL_DST_ALPHA},
      {GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
      {GL_DST_COLOR, GL_DST_COLOR},
      {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_COLOR},
      {-1, -1},
  };
  for (int i = 0; i < kRwBlendTableSize; ++i) {
    EXPECT_EQ(g_RwSrcBlendTable[i], rows[i].source) << i;
    EXPECT_EQ(g_RwDstBlendTable[i], rows[i].destination) << i;
  }

  EXPECT_EQ(RwTexDictionaryStart(), 1);
  ASSERT_NE(RwTexDictionary::GetCurrent(), nullptr);
  EXPECT_EQ(RwTexDictionary::GetCurrent()->GetType(), RwTexDictionary::kKind);
  // The result is dropped on purpose: a new dictionary registers itself, so the count becomes 2
  // and the shutdown has to release this one along with the current one.
  RwTexDictionary::Create();
  EXPECT_EQ(RwTexDictionary::GetCount(), 2);
  EXPECT_EQ(RwTexDictionaryShutdown(), 1);
  EXPECT_EQ(RwTexDictionary::GetCurrent(), nullptr);
  EXPECT_EQ(RwTexDictionary::GetCount(), 0);
  EXPECT_EQ(RwEngineStop(), 1);
  EXPECT_EQ(RwIm::GetIndexBlock(), nullptr);
}

TEST(RwCore, RenderStatesAndBlendPairs) {
  g_RwCore = RwCoreState{};
  g_RwCore.srcBlend = 5;
  g_RwCore.dstBlend = 6;
  int value = 99;
  // State 5 answers 1 but writes nothing, so the marker 99 survives.
  EXPECT_EQ(RwGetRenderState(5, &value), 1);
  EXPECT_EQ(value, 99);
  RwGetRenderState(10, &value);
  EXPECT_EQ(value, 5);
  RwGetRenderState(11, &value);
  EXPECT_EQ(value, 6);
  // A non-null start value, never dereferenced, so that the null read back proves the getter wrote
  // it.
  RwRaster* raster = reinterpret_cast<RwRaster*>(&value);
  RwGetRenderState(1, &raster);
  EXPECT_EQ(raster, nullptr);
  EXPECT_EQ(RwSetRenderState(1, nullptr), 0);

  EXPECT_EQ(RwBlendPairValid(GL_SRC_ALPHA_SATURATE, GL_DST_COLOR), 1);
  EXPECT_EQ(RwBlendPairValid(GL_DST_COLOR, GL_ONE_MINUS_DST_ALPHA), 1);
  // Same destination as the first pair, so it is GL_SRC_COLOR as a source that is refused.
  EXPECT_EQ(RwBlendPairValid(GL_SRC_COLOR, GL_DST_COLOR), 0);
}

TEST(RwCore, Boxes) {
  // The upper corner comes first in RwBBox, then the lower one.
  const RwBBox a{{1, 1, 1}, {0, 0, 0}};
  const RwBBox face{{2, 1, 1}, {1, 0, 0}};  // shares a's face x = 1
  const RwBBox apart{{3, 1, 1}, {1.5f, 0, 0}};
  const RwBBox inner{{0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}};
  // Touching counts as overlap: the face box starts at x = 1, exactly where a ends, while the
  // apart box starts at 1.5.
  EXPECT_EQ(RwBoxesDisjoint(a, face), 0);
  EXPECT_EQ(RwBoxesDisjoint(a, apart), 1);
  EXPECT_EQ(RwBoxesDisjoint(apart, a), 1);
  EXPECT_EQ(RwBoxInsideBox(inner, a), 1);
  EXPECT_EQ(RwBoxInsideBox(a, inner), 0);
  // Containment includes the borders, so a box lies inside itself.
  EXPECT_EQ(RwBoxInsideBox(a, a), 1);
  EXPECT_EQ(RwPointInBox(a, {1, 1, 1}), 1);
  EXPECT_EQ(RwPointInBox(a, {1, 1, 1.01f}), 0);
  PVec4 sphere;
  // The centre is the middle of the corners, and the radius half the diagonal: sqrt(2*2 + 4*4 +
  // 6*6) / 2, about 3.74.
  RwBoxSphere(RwBBox{{2, 4, 6}, {0, 0, 0}}, sphere);
  EXPECT_FLOAT_EQ(sphere.x, 1);
  EXPECT_FLOAT_EQ(sphere.y, 2);
  EXPECT_FLOAT_EQ(sphere.z, 3);
  EXPECT_FLOAT_EQ(sphere.w, std::sqrt(56.0f) * 0.5f);
  PVec3 d;
  RwV3dSub(d, {1, 1, 1}, {3, 2, 1});
  EXPECT_FLOAT_EQ(d.x, 2);  // second - first
}

TEST(RwCore, CombineModes) {
  PMatrix m;
  RwMatrixRotate(&m, {0, 1, 0}, 90.0f, 0);
  PMatrix turned = m;
  // Mode 1 moves along the turned axis, mode 2 along the world axis.
  RwMatrixTranslate(&m, {1, 0, 0}, 1);
  // Row 0 of the turned matrix is where the x axis went, so a unit step along x puts that row into
  // the position. After a quarter turn about y it lies on z; fabs leaves the sign open.
  EXPECT_NEAR(m.m[12], turned.m[0], 1e-5f);
  EXPECT_NEAR(m.m[14], turned.m[2], 1e-5f);
  EXPECT_NEAR(std::fabs(m.m[14]), 1.0f, 1e-5f);
  m = turned;
  RwMatrixTranslate(&m, {1, 0, 0}, 2);
  EXPECT_FLOAT_EQ(m.m[12], 1);
  EXPECT_NEAR(m.m[14], 0, 1e-6f);
  RwMatrixTranslate(&m, {4, 5, 6}, 7);  // any other mode: a translation
  EXPECT_FLOAT_EQ(m.m[0], 1);
  EXPECT_FLOAT_EQ(m.m[13], 5);

  // Mode 0 replaces the matrix: the position (4, 5, 6) left by the step before must be gone.
  RwMatrixScale(&m, {2, 2, 2}, 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(m.m[i], (i % 5 == 0) ? (i == 15 ? 1.0f : 2.0f) : 0.0f) << i;
  }
  // Pre- and post-combining a scale with a translation.
  PMatrix t;
  RwMatrixTranslate(&t, {1, 0, 0}, 0);
  PMatrix pre = t, post = t;
  RwMatrixScale(&pre, {3, 3, 3}, 1);   // X x M: the position stays
  RwMatrixScale(&post, {3, 3, 3}, 2);  // M x X: the position is scaled
  EXPECT_FLOAT_EQ(pre.m[12], 1);
  EXPECT_FLOAT_EQ(post.m[12], 3);
  PMatrix keep = post;
  // An unknown mode leaves the matrix untouched in a rotation, whereas in a translation it
  // replaces it.
  RwMatrixRotate(&keep, {0, 0, 1}, 45, 3);
  EXPECT_EQ(std::memcmp(&keep, &post, 64), 0);
  // Transform mode 0 copies only the position row.
  PMatrix target;
  RwMatrixSetIdentity(&target);
  RwMatrixTransform(&target, &post, 0);
  // The source has 3 in both m[0] and m[12], so the 1 here shows that the scale was not copied.
  EXPECT_FLOAT_EQ(target.m[0], 1);
  EXPECT_FLOAT_EQ(target.m[12], 3);

  PMatrix* block = RwMatrixCreate();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(RwMatrixDestroy(block), 1);
  int dictionary = 0;
  EXPECT_EQ(RwSetWaveDictionary(&dictionary), nullptr);
  // The setter returns the previous pointer. Passing null also clears the global, which would
  // otherwise keep the address of a local.
  EXPECT_EQ(RwSetWaveDictionary(nullptr), &dictionary);
}

namespace {
// Filled by a plain function, because the GL entry is a function pointer and cannot carry captured
// state.
std::vector<std::pair<int, int>> g_blendCalls;
void RecordBlendFunc(GLenum source, GLenum destination) {
  g_blendCalls.emplace_back(int(source), int(destination));
}
}  // namespace

// Index 0 stands for 5 (source) or 6 (destination); a current index and a -1 entry make no GL
// call, and the -1 entry still becomes current.
TEST(RwCore, BlendIndexSettersCacheIndicesAndFactors) {
  RwEngineStart();
  auto saved = g_GL.glBlendFunc;
  g_GL.glBlendFunc = &RecordBlendFunc;
  g_blendCalls.clear();
  // Indices 2 and 1 with their matching factors: a consistent start that differs from what the
  // setters are about to choose.
  g_RwCore.srcBlend = 2;
  g_RwCore.dstBlend = 1;
  g_RwCore.srcFactor = GL_ONE;
  g_RwCore.dstFactor = GL_ZERO;
  const int changes = g_DeviceState.stateChanges;

  EXPECT_EQ(SetSourceBlendIndex(0), 1);
  EXPECT_EQ(g_RwCore.srcBlend, 5);
  EXPECT_EQ(SetDestBlendIndex(0), 1);
  EXPECT_EQ(g_RwCore.dstBlend, 6);
  // Each setter sends both factors, taking the other from the cache. The first call therefore
  // still carries the old GL_ZERO.
  const std::vector<std::pair<int, int>> expected = {{GL_SRC_ALPHA, GL_ZERO},
                                                     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
  EXPECT_EQ(g_blendCalls, expected);
  EXPECT_EQ(g_DeviceState.stateChanges, changes + 2);

  g_blendCalls.clear();
  EXPECT_EQ(SetSourceBlendIndex(5), 1) << "already current";
  EXPECT_EQ(SetSourceBlendIndex(11), 0) << "table entry -1";
  EXPECT_EQ(g_RwCore.srcBlend, 11);
  EXPECT_EQ(g_RwCore.srcFactor, GL_SRC_ALPHA) << "the factor stays the last one sent";
  // The comparison with the current index comes before the table lookup, so the same index that
  // just gave 0 now gives 1.
  EXPECT_EQ(SetSourceBlendIndex(11), 1) << "now current";
  EXPECT_EQ(SetDestBlendIndex(-1), 0) << "outside the table";
  EXPECT_TRUE(g_blendCalls.empty());
  EXPECT_EQ(g_DeviceState.stateChanges, changes + 2);

  EXPECT_EQ(SetDestBlendIndex(2), 1);
  ASSERT_EQ(g_blendCalls.size(), 1u);
  // The source index is 11 by now, yet the pair uses the cached factor, GL_SRC_ALPHA.
  EXPECT_EQ(g_blendCalls[0], std::make_pair(int(GL_SRC_ALPHA), int(GL_ONE)));
  // The table of GL entries is shared with the other tests, so the real function goes back in.
  g_GL.glBlendFunc = saved;
  RwEngineStop();
}

// A device blend mode gives GL a pair past the cached indices: the next setter call with the
// current index gives GL the cached pair again, and one more call makes none.
class RwBlendTest : public RenderDeviceTest {};

TEST_F(RwBlendTest, ADeviceBlendModeSendsTheCachedPairAgain) {
  RwEngineStart();
  // Asks GL itself, since the cached indices do not show what a device blend mode has sent.
  auto pair = [] {
    GLint source = 0, destination = 0;
    g_GL.glGetIntegerv(GL_BLEND_SRC, &source);
    g_GL.glGetIntegerv(GL_BLEND_DST, &destination);
    return std::make_pair(int(source), int(destination));
  };
  SetSourceBlendIndex(5);
  SetDestBlendIndex(2);
  ASSERT_EQ(pair(), std::make_pair(int(GL_SRC_ALPHA), int(GL_ONE)));
  tagDEVICESTATE saved;
  GetDeviceState(&saved);
  tagDEVICESTATE state = saved;
  state.blendMode = 4;
  SetDeviceState(&state);
  ASSERT_EQ(pair(), std::make_pair(int(GL_ONE), int(GL_ONE_MINUS_SRC_COLOR)));

  // Two setter calls follow, but the count may rise by one: the first restores the pair and the
  // second finds nothing to do.
  const int changes = g_DeviceState.stateChanges;
  EXPECT_EQ(SetDestBlendIndex(2), 1);
  EXPECT_EQ(pair(), std::make_pair(int(GL_SRC_ALPHA), int(GL_ONE)));
  EXPECT_EQ(SetSourceBlendIndex(5), 1);
  EXPECT_EQ(g_DeviceState.stateChanges, changes + 1);
  SetDeviceState(&saved);
  RwEngineStop();
}
