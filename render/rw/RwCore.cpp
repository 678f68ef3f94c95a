/*
 * Keeps the render layer's shared state in g_RwCore, starts and stops the layer, and supplies its
 * box, vector and matrix helpers. RwEngineStart has to run before the blend setters, because it
 * fills the tables they look factors up in. The setters cache both factors and send them to GL as
 * a pair, comparing a device counter to notice when other code has changed the blending. Matrices
 * follow the row-vector convention, and the mode argument of the matrix functions decides on which
 * side the new transform is multiplied.
 */
#include "render/rw/RwCore.h"

#include <GL/gl.h>

#include "core/MemMgr/MemMgr.h"
#include "core/PRenderMath.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderGL.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpLight.h"
#include "render/rw/RwIm.h"
#include "render/rw/RwRaster.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

int g_RwSrcBlendTable[kRwBlendTableSize];
int g_RwDstBlendTable[kRwBlendTableSize];
RwCoreState g_RwCore;

namespace {

void FillBlendTables() {
  // Source and destination factor of each blend index.
  static constexpr int kFactors[kRwBlendTableSize][2] = {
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
    g_RwSrcBlendTable[i] = kFactors[i][0];
    g_RwDstBlendTable[i] = kFactors[i][1];
  }
}

// M := X x M (mode 1) or M x X (mode 2).
void Combine(PMatrix& m, const PMatrix& x, int mode) {
  // The old value is copied because m is both an operand and the result. With row vectors, mode 1
  // applies x before the old transform and mode 2 after it.
  PMatrix old = m;
  if (mode == 1) {
    RwMatrixMultiply(&m, &x, &old);
  } else {
    RwMatrixMultiply(&m, &old, &x);
  }
}

}  // namespace

// Start-up and shutdown

int RwEngineStart() {
  RwIm::Open();
  g_DeviceState.faceCulling = 2;  // cached only: the device applies it with its next change
  FillBlendTables();
  RpLightResetSlots();
  RpLightInstallShaderSource();
  g_RwCore.started = true;
  return 1;
}

int RwEngineOpen() { return 1; }

int RwTexDictionaryStart() {
  RwTexDictionary* dictionary = RwTexDictionary::Create();
  RwTexDictionary::SetStartupDictionary(dictionary);
  RwTexDictionary::SetCurrent(dictionary);
  return 1;
}

int RwTexDictionaryShutdown() {
  // Cleared first, so that the current dictionary does not point at one that DestroyAll has
  // removed.
  RwTexDictionary::SetCurrent(nullptr);
  RwTexDictionary::DestroyAll();
  return 1;
}

int RwEngineStop() {
  RwIm::Close();
  RpAtomic::EmptyInstanceTable();
  RpLightRemoveShaderSource();
  RpLightResetSlots();
  g_RwCore.started = false;
  return 1;
}

// Render states

int RwGetRenderState(int state, void* out) {
  // The type behind out depends on the state: a raster pointer for 1, an int for 10 and 11. Other
  // states leave it unwritten and still return 1, so the caller should initialise it.
  if (state == 1) {
    *static_cast<RwRaster**>(out) = g_RwCore.textureRaster;
  } else if (state == 10) {
    *static_cast<int*>(out) = g_RwCore.srcBlend;
  } else if (state == 11) {
    *static_cast<int*>(out) = g_RwCore.dstBlend;
  }
  return 1;
}

namespace {

// The device's blend-pair count when the cached factors last went to GL.
uint32_t g_blendPairSeen = 0;

void SendCachedBlendPair() {
  // glBlendFunc takes both factors at once, so a change on one side resends the cached other side.
  // The counter is stored afterwards to mark this pair as the one GL holds.
  g_GL.glBlendFunc(GLenum(g_RwCore.srcFactor), GLenum(g_RwCore.dstFactor));
  g_blendPairSeen = DeviceBlendPairChanges();
  ++g_DeviceState.stateChanges;
}

// One side of the cached blend state; an index outside the table reads as -1. The current
// index makes no GL call unless a device blend mode has given GL a pair of its own since.
int SetBlendIndex(int index, int fallback, int& current, const int* table, int& factor) {
  // Index 0 asks for the default, 5 for the source and 6 for the destination, which the tables
  // turn into GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the usual transparency.
  if (index == 0) {
    index = fallback;
  }
  if (index == current) {
    if (g_blendPairSeen != DeviceBlendPairChanges()) {
      SendCachedBlendPair();
    }
    return 1;
  }
  current = index;
  const int value = index >= 0 && index < kRwBlendTableSize ? table[index] : -1;
  // An index without a factor leaves the cached factor and GL's blending as they were.
  if (value == -1) {
    return 0;
  }
  factor = value;
  SendCachedBlendPair();
  return 1;
}

}  // namespace

int SetSourceBlendIndex(int index) {
  return SetBlendIndex(index, 5, g_RwCore.srcBlend, g_RwSrcBlendTable, g_RwCore.srcFactor);
}

int SetDestBlendIndex(int index) {
  return SetBlendIndex(index, 6, g_RwCore.dstBlend, g_RwDstBlendTable, g_RwCore.dstFactor);
}

int RwSetTextureRasterState(RwRaster* raster) {
  if (raster != nullptr) {
    g_RwCore.textureRaster = raster;
    if (raster->GetTexture() != nullptr) {
      RwTexture::Bind(raster->GetTexture(), 0);
      return 1;
    }
  }
  // Reached for null and for a raster without a texture. Null does not reset
  // g_RwCore.textureRaster, so RwGetRenderState goes on reporting the last raster set.
  BindTexture(0, nullptr);
  return 1;
}

int RwSetRenderState(int, void*) { return 0; }

int RwBlendPairValid(int source, int destination) {
  bool sourceOk = source == GL_ZERO || source == GL_ONE ||
                  (source >= GL_SRC_ALPHA && source <= GL_SRC_ALPHA_SATURATE);
  bool destinationOk = destination == GL_ZERO || destination == GL_ONE ||
                       (destination >= GL_SRC_COLOR && destination <= GL_ONE_MINUS_DST_ALPHA);
  return sourceOk || destinationOk ? 1 : 0;
}

// Boxes

int RwPointInBox(const RwBBox& box, const PVec3& p) {
  // Points on the faces count as inside; a box whose lower corner exceeds its upper one on some
  // axis contains nothing.
  bool inside = box.lower.x <= p.x && p.x <= box.upper.x && box.lower.y <= p.y &&
                p.y <= box.upper.y && box.lower.z <= p.z && p.z <= box.upper.z;
  return inside ? 1 : 0;
}

PVec3& RwBoxCentre(const RwBBox& box, PVec3& out) {
  out = {box.lower.x + (box.upper.x - box.lower.x) * 0.5f,
         box.lower.y + (box.upper.y - box.lower.y) * 0.5f,
         box.lower.z + (box.upper.z - box.lower.z) * 0.5f};
  return out;
}

float RwBoxRadius(const RwBBox& box) {
  PVec3 extent;
  // Half the diagonal, so the sphere reaches the corners: a box of 2 x 4 x 4 has diagonal 6 and
  // radius 3.
  return RwV3dLength(RwV3dSub(extent, box.lower, box.upper)) * 0.5f;
}

PVec4& RwBoxSphere(const RwBBox& box, PVec4& out) {
  PVec3 centre;
  RwBoxCentre(box, centre);
  out = {centre.x, centre.y, centre.z, RwBoxRadius(box)};
  return out;
}

// Vectors

PVec3& RwV3dAdd(PVec3& out, const PVec3& a, const PVec3& b) {
  // Both operands are read before out is written, so out may be one of them, as in
  // RwMatrixTranslate.
  out = {a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}

PVec3& RwV3dSub(PVec3& out, const PVec3& a, const PVec3& b) {
  // The first operand is subtracted from the second: a = (1, 1, 1) and b = (3, 3, 3) give (2, 2,
  // 2).
  out = {b.x - a.x, b.y - a.y, b.z - a.z};
  return out;
}

PVec3& RwV3dScale(PVec3& out, const PVec3& v, float scale) {
  out = {v.x * scale, v.y * scale, v.z * scale};
  return out;
}

float RwV3dLength(const PVec3& v) { return Vec3Length(v); }

PVec3& RwV3dTransformVector(PVec3& out, const PVec3& v, const PMatrix& m) {
  return Vec3TransformVector(out, v, m);
}

// Matrices

PMatrix* RwMatrixCreate() {
  // No constructor runs on this memory, so the matrix must be set before it is read, and it goes
  // back through RwMatrixDestroy.
  return static_cast<PMatrix*>(PHeapManager::Alloc(sizeof(PMatrix), PHEAP_GENERIC));
}

int RwMatrixDestroy(PMatrix* matrix) {
  PHeapManager::Free(matrix);
  return 1;
}

PMatrix* RwMatrixSetIdentity(PMatrix* matrix) {
  MatrixIdentity(*matrix);
  return matrix;
}

PMatrix* RwMatrixCopy(PMatrix* out, const PMatrix* matrix) {
  *out = *matrix;
  return out;
}

PMatrix* RwMatrixMultiply(PMatrix* out, const PMatrix* a, const PMatrix* b) {
  MatrixMultiply4x4(*b, *a, *out);  // that one's out = its second x its first
  return out;
}

PVec3* RwMatrixGetPos(PMatrix* matrix) { return &matrix->GetPos(); }

void RwMatrixSetPos(PMatrix* matrix, const PVec3& position) { matrix->GetPos() = position; }

PMatrix* RwMatrixTranslate(PMatrix* matrix, const PVec3& vector, int mode) {
  PVec3& pos = matrix->GetPos();
  // Mode 2 moves along the outer axes, adding the vector as it is; mode 1 first turns it by the
  // matrix, so the move follows the matrix's own axes. Other modes discard the old matrix.
  if (mode == 2) {
    RwV3dAdd(pos, pos, vector);
  } else if (mode == 1) {
    PVec3 turned;
    Vec3TransformVector(turned, vector, *matrix);
    RwV3dAdd(pos, pos, turned);
  } else {
    MatrixIdentity(*matrix);
    matrix->GetPos() = vector;
  }
  return matrix;
}

PMatrix* RwMatrixScale(PMatrix* matrix, const PVec3& scale, int mode) {
  PMatrix x;
  MatrixIdentity(x);
  x.m[0] = scale.x;
  x.m[5] = scale.y;
  x.m[10] = scale.z;
  // Mode 2 scales the position too, mode 1 does not: with a scale of 2, position (1, 0, 0) becomes
  // (2, 0, 0) in mode 2 and stays in mode 1.
  if (mode == 1 || mode == 2) {
    Combine(*matrix, x, mode);
  } else {
    *matrix = x;
  }
  return matrix;
}

PMatrix* RwMatrixRotate(PMatrix* matrix, const PVec3& axis, float angle, int mode) {
  // An unknown mode changes nothing here, whereas RwMatrixScale and RwMatrixTranslate treat it as
  // a replacement.
  if (mode < 0 || mode > 2) {
    return matrix;
  }
  PMatrix x;
  // The angle comes in degrees: 90 becomes about 1.5708 radians.
  MatrixRotateAxis(x, axis, angle * 0.017453292f);
  if (mode == 0) {
    *matrix = x;
  } else {
    Combine(*matrix, x, mode);
  }
  return matrix;
}

PMatrix* RwMatrixTransform(PMatrix* matrix, const PMatrix* other, int mode) {
  // Mode 0 takes over only the position and keeps the rotation and scale, unlike mode 0 of the
  // functions above.
  if (mode == 0) {
    matrix->GetPos() = other->GetPos();
  } else if (mode == 1 || mode == 2) {
    Combine(*matrix, *other, mode);
  }
  return matrix;
}

// The wave dictionary slot

void* RwGetWaveDictionary() { return g_RwCore.waveDictionary; }

void* RwSetWaveDictionary(void* dictionary) {
  // The old pointer is handed back because the slot neither counts nor frees what it holds; the
  // caller decides what becomes of it.
  void* previous = g_RwCore.waveDictionary;
  g_RwCore.waveDictionary = dictionary;
  return previous;
}
