/*
 * Builds textured quads in client memory and draws them as indexed triangles. All sprite objects
 * share a ring of vertex buffers and one index list, created for the first user and freed with the
 * last. A batch sets the corners, calls Begin, fills slots with AddSprite and ends with Flush,
 * which draws and moves to the next buffer. Corners belong to the object, but the current buffer
 * and the sprite count are shared, so batches of two objects must not overlap.
 */
#include "render/text/PRSprites.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PRenderMath.h"
#include "render/device/DeviceState.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/VertexBuffer.h"
#include "render/text/FontManagerState.h"

namespace {

struct SpriteVertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};
// Flush passes this size as the stride: 12 bytes of position, 4 of colour and 8 of texture
// coordinates.
static_assert(sizeof(SpriteVertex) == 24);

constexpr int kVerticesPerBuffer = 4 * kSpriteQuads;

struct SpriteMemory {
  SpriteVertex* buffers[kSpriteBuffers] = {};
  uint16_t* indices = nullptr;
  int current = 0;
  int added = 0;
  int users = 0;
};
SpriteMemory g_sprites;

const PVec3 kUnitQuad[4] = {
    {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}};

void CreateSpriteMemory() {
  static const float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  static const float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (SpriteVertex*& buffer : g_sprites.buffers) {
    buffer = static_cast<SpriteVertex*>(
        PHeapManager::AllocAligned(16, kVerticesPerBuffer * sizeof(SpriteVertex), 0));
    if (buffer == nullptr) {
      // A buffer that could not be allocated stays null, and AddSprite and Flush test for that.
      continue;
    }
    std::memset(buffer, 0, kVerticesPerBuffer * sizeof(SpriteVertex));
    for (int i = 0; i < kVerticesPerBuffer; ++i) {
      // Texture coordinates are the same for all sprites, so they are written once here and
      // AddSprite leaves them alone.
      buffer[i].u = kU[i % 4];
      buffer[i].v = kV[i % 4];
    }
  }
  g_sprites.indices =
      static_cast<uint16_t*>(PHeapManager::Alloc(kSpriteQuads * 6 * sizeof(uint16_t), 0));
  if (g_sprites.indices != nullptr) {
    for (int q = 0; q < kSpriteQuads; ++q) {
      uint16_t* i6 = g_sprites.indices + q * 6;
      // Quad 1 gets the indices 4, 5, 6 and 4, 6, 7. The indices are 16-bit, so the vertices of a
      // buffer may not exceed 65536.
      const auto v = static_cast<uint16_t>(4 * q);
      const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2),
                                v, uint16_t(v + 2), uint16_t(v + 3)};
      std::memcpy(i6, quad, sizeof quad);
    }
  }
  g_sprites.current = 0;
  g_sprites.added = 0;
}

void FreeSpriteMemory() {
  for (SpriteVertex*& buffer : g_sprites.buffers) {
    PHeapManager::Free(buffer);
    buffer = nullptr;
  }
  PHeapManager::Free(g_sprites.indices);
  g_sprites.indices = nullptr;
}

}  // namespace

PRSprites::PRSprites() { std::memcpy(m_corners, kUnitQuad, sizeof m_corners); }

PRSprites::~PRSprites() {
  // Objects that never acquired the buffers were not counted and must not lower the count.
  if (m_acquired && --g_sprites.users == 0) {
    FreeSpriteMemory();
  }
}

void PRSprites::AcquireBuffers() {
  // Repeated calls count the object once, to match the single decrement in the destructor.
  if (m_acquired) {
    return;
  }
  if (g_sprites.users == 0) {
    CreateSpriteMemory();
  }
  ++g_sprites.users;
  m_acquired = true;
}

void PRSprites::Orient(bool billboard, const PMatrix* matrix) {
  // Starts again from the unit quad, so orientations do not add up over several calls. With
  // neither a billboard nor a matrix the quad stays in the x-y plane.
  std::memcpy(m_corners, kUnitQuad, sizeof m_corners);
  PMatrix m;
  if (billboard) {
    m = g_DeviceMatrices.view;
  } else if (matrix != nullptr) {
    MatrixIdentity(m);
  } else {
    return;
  }
  if (matrix != nullptr) {
    PMatrix product;
    MatrixMultiply4x4(m, *matrix, product);
    m = product;
  }
  if (billboard) {
    // The transpose of a pure rotation is its inverse, so the view's turn from world to camera
    // becomes one from camera to world and the quad faces the viewer.
    MatrixTranspose(m);
  }
  for (PVec3& corner : m_corners) {
    Vec3TransformVectorInPlace(corner, m);
  }
}

void PRSprites::SetCorners(const PVec3 corners[4]) {
  std::memcpy(m_corners, corners, sizeof m_corners);
}

void PRSprites::GetCorners(PVec3 corners[4]) const {
  std::memcpy(corners, m_corners, sizeof m_corners);
}

// Resets the count but not the buffer, which changes in Flush.
void PRSprites::Begin() { g_sprites.added = 0; }

void PRSprites::AddSprite(int slot, const PVec3& position, const float colour[4], float size) {
  SpriteVertex* buffer = g_sprites.buffers[g_sprites.current];
  // The slot is bounded by the buffer, the count by the sprites one Begin allows.
  if (buffer == nullptr || g_sprites.added >= kSpriteQuads || slot < 0 || slot >= kSpriteQuads) {
    return;
  }
  const uint8_t rgba[4] = {ColorFloatToByte(colour[0]), ColorFloatToByte(colour[1]),
                           ColorFloatToByte(colour[2]), ColorFloatToByte(colour[3])};
  // Slot 3 covers vertices 12 to 15, the ones its six indices refer to. With unit corners, size is
  // half the edge: size 2 gives a quad 4 wide.
  SpriteVertex* v = buffer + slot * 4;
  for (int i = 0; i < 4; ++i) {
    v[i].x = position.x + size * m_corners[i].x;
    v[i].y = position.y + size * m_corners[i].y;
    v[i].z = position.z + size * m_corners[i].z;
    std::memcpy(v[i].rgba, rgba, 4);
  }
  // Counts calls rather than slots, so filling a slot twice counts twice.
  ++g_sprites.added;
}

void PRSprites::Flush(tagITEXINFO* texture, int first, int count) {
  SpriteVertex* buffer = g_sprites.buffers[g_sprites.current];
  // Subtracting avoids the overflow that first + count could cause; an invalid range draws
  // nothing.
  if (first < 0 || first > kSpriteQuads || count > kSpriteQuads - first) {
    count = 0;
  }
  if (count > 0 && buffer != nullptr && g_sprites.indices != nullptr) {
    BindTexture(0, texture);
    tagDEVICESTATE state;
    GetDeviceState(&state);
    const int culling = state.faceCulling;
    SetFaceCulling(1);
    SetLightingEnabled(0);
    PMatrix identity;
    // AddSprite has already placed the vertices in world space, so the world matrix must not move
    // them again.
    MatrixIdentity(identity);
    SetWorldMatrix(identity.m);
    SetClientArrays(CLIENT_POSITION | CLIENT_COLOUR | CLIENT_TEXCOORD0, 0);
    // With no buffer objects bound, GL takes the pointers below as client memory addresses.
    BindBufferCached(GL_ARRAY_BUFFER, 0);
    BindBufferCached(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(SpriteVertex);
    g_GL.glVertexPointer(3, GL_FLOAT, stride, &buffer[0].x);
    g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, stride, buffer[0].rgba);
    g_GL.glTexCoordPointer(2, GL_FLOAT, stride, &buffer[0].u);
    g_GL.glDrawRangeElements(GL_TRIANGLES, 0, GLuint(4 * count), GLsizei(6 * count),
                             GL_UNSIGNED_SHORT, g_sprites.indices + first * 6);
    ++g_DeviceState.batches;
    g_DeviceState.triangles += 2 * count;
    RestoreLighting();
    RestoreFaceCulling(culling);
  }
  // Advances even when nothing was drawn. The vertices just used stay untouched until the ring
  // comes round to them.
  g_sprites.current = (g_sprites.current + 1) % kSpriteBuffers;
}

const uint8_t* PRSprites::CurrentVertices() {
  return reinterpret_cast<const uint8_t*>(g_sprites.buffers[g_sprites.current]);
}

int PRSprites::CurrentBuffer() { return g_sprites.current; }

int PRSprites::SharedUsers() { return g_sprites.users; }

int PRSprites::AddedSinceBegin() { return g_sprites.added; }
