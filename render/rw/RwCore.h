#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "core/PVector.h"

class RwRaster;
class RwTexDictionary;

// The render layer's plain functions: start-up and shutdown, blend tables, render states,
// box tests, vector and matrix operations with combine modes, and the wave dictionary slot.
// Combine modes: 0 replace, 1 pre-combine (result = X x M), 2 post-combine (result = M x X).

constexpr int kRwBlendTableSize = 12;
// GL blend factors by blend index; -1 for an index that cannot be used. Index 0 stands for
// the default (5 for the source, 6 for the destination). Filled by RwEngineStart.
extern int g_RwSrcBlendTable[kRwBlendTableSize];
extern int g_RwDstBlendTable[kRwBlendTableSize];

// The process-wide render-layer state.
struct RwCoreState {
  RwRaster* textureRaster = nullptr;
  int srcBlend = 0;  // current blend indices, kept by the device's blend setters
  int dstBlend = 0;
  int srcFactor = 0x0302;          // the GL factors last given to glBlendFunc (GL_SRC_ALPHA,
  int dstFactor = 0x0303;          // GL_ONE_MINUS_SRC_ALPHA)
  void* waveDictionary = nullptr;  // kept for the sound layer
  int viewport[4] = {0, 0, 0, 0};  // the current viewport x, y, width, height (cameras)
  bool started = false;  // between RwEngineStart and RwEngineStop: reads build GPU buffers
};
extern RwCoreState g_RwCore;

// Start-up, in this order: render-layer start (immediate mode, the device's cached cull
// mode 2 with no GL call, both blend tables), the open step, the texture-dictionary start
// (an empty dictionary made current). Each returns 1.
int RwEngineStart();
int RwEngineOpen();
int RwTexDictionaryStart();
// Shutdown after the file system is unregistered: the dictionaries (none current, every
// one released), then immediate mode. Each returns 1.
int RwTexDictionaryShutdown();
int RwEngineStop();

// State 1: the current texture raster, 10: the source blend index, 11: the destination
// blend index; other states leave out unchanged. Always 1.
int RwGetRenderState(int state, void* out);
// A raster becomes the current texture raster and its texture is bound on unit 0 (a raster
// without a texture unbinds unit 0); none leaves the current raster and unbinds unit 0. 1.
int RwSetTextureRasterState(RwRaster* raster);
// The cached blend-index setters: index 0 stands for 5 (source) or 6 (destination). An index
// that is already current makes no GL call and answers 1; otherwise it becomes current, and
// when its table factor is -1 the answer is 0 with no GL call; else glBlendFunc gets the new
// factor with the other side's last factor, one state change is counted and the answer is 1.
int SetSourceBlendIndex(int index);
int SetDestBlendIndex(int index);
// Accepted and ignored: 0.
int RwSetRenderState(int state, void* value);
// 1 when the source factor is GL_ZERO, GL_ONE or GL_SRC_ALPHA to GL_SRC_ALPHA_SATURATE, or
// the destination factor is GL_ZERO, GL_ONE or GL_SRC_COLOR to GL_ONE_MINUS_DST_ALPHA.
int RwBlendPairValid(int source, int destination);

// Boxes: upper corner, then lower corner.
struct RwBBox {
  PVec3 upper;
  PVec3 lower;
};
// 1 when b lies wholly beyond a on some axis; touching boxes are not disjoint.
inline int RwBoxesDisjoint(const RwBBox& a, const RwBBox& b) {
  bool apart = b.lower.x > a.upper.x || b.lower.y > a.upper.y || b.lower.z > a.upper.z ||
               b.upper.x < a.lower.x || b.upper.y < a.lower.y || b.upper.z < a.lower.z;
  return apart ? 1 : 0;
}
// 1 when a lies within b on every axis.
inline int RwBoxInsideBox(const RwBBox& a, const RwBBox& b) {
  bool inside = b.lower.x <= a.lower.x && b.lower.y <= a.lower.y && b.lower.z <= a.lower.z &&
                b.upper.x >= a.upper.x && b.upper.y >= a.upper.y && b.upper.z >= a.upper.z;
  return inside ? 1 : 0;
}
// 1 when lower <= point <= upper on every axis.
int RwPointInBox(const RwBBox& box, const PVec3& point);
PVec3& RwBoxCentre(const RwBBox& box, PVec3& out);
// Half the length of upper - lower.
float RwBoxRadius(const RwBBox& box);
// Centre and radius.
PVec4& RwBoxSphere(const RwBBox& box, PVec4& out);

PVec3& RwV3dAdd(PVec3& out, const PVec3& a, const PVec3& b);
// b - a.
PVec3& RwV3dSub(PVec3& out, const PVec3& a, const PVec3& b);
PVec3& RwV3dScale(PVec3& out, const PVec3& v, float scale);
float RwV3dLength(const PVec3& v);
// v turned by the 3x3 part of m.
PVec3& RwV3dTransformVector(PVec3& out, const PVec3& v, const PMatrix& m);

// A 64-byte block of heap 0, not initialised; null when there is no memory.
PMatrix* RwMatrixCreate();
int RwMatrixDestroy(PMatrix* matrix);
PMatrix* RwMatrixSetIdentity(PMatrix* matrix);
PMatrix* RwMatrixCopy(PMatrix* out, const PMatrix* matrix);
// out = a x b.
PMatrix* RwMatrixMultiply(PMatrix* out, const PMatrix* a, const PMatrix* b);
PVec3* RwMatrixGetPos(PMatrix* matrix);
void RwMatrixSetPos(PMatrix* matrix, const PVec3& position);
// Mode 2 adds the vector to the position, 1 adds it turned by the 3x3 part; any other mode
// makes the matrix a translation.
PMatrix* RwMatrixTranslate(PMatrix* matrix, const PVec3& vector, int mode);
// X = diag(x, y, z, 1); mode 2 M x X, 1 X x M, any other mode X.
PMatrix* RwMatrixScale(PMatrix* matrix, const PVec3& scale, int mode);
// angle in degrees about the axis; mode 2 M x X, 1 X x M, 0 X; others change nothing.
PMatrix* RwMatrixRotate(PMatrix* matrix, const PVec3& axis, float angle, int mode);
// X = other; mode 2 M x X, 1 X x M, 0 copies only X's position row; others change nothing.
PMatrix* RwMatrixTransform(PMatrix* matrix, const PMatrix* other, int mode);

// The sound layer's current wave dictionary: a plain pointer.
void* RwGetWaveDictionary();
// Returns the previous one.
void* RwSetWaveDictionary(void* dictionary);
