#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "render/rw/RwObject.h"

struct tagITEXINFO;

// Sprites a buffer holds, and the buffers the vertex memory rotates through.
constexpr int kSpriteQuads = 1024;
constexpr int kSpriteBuffers = 8;

// Many small coloured quads with one texture in one indexed draw. The vertex memory, shared by
// every sprite object, rotates through eight buffers so that a buffer is not rewritten while
// the driver may still read it.
class PRSprites : public RwObject {
 public:
  PRSprites();
  ~PRSprites() override;

  // Each user calls it once: the shared memory is made for the first and counted.
  void AcquireBuffers();
  // The corners become the unit quad, then turn by the inverse view rotation (billboard) or by
  // the matrix.
  void Orient(bool billboard, const PMatrix* matrix);
  void SetCorners(const PVec3 corners[4]);
  void GetCorners(PVec3 corners[4]) const;
  void Begin();
  void End() {}
  // Writes quad number slot (0 to 1023) of the current buffer: position + size x corner, with
  // the colour (four floats from 0 to 1). Dropped beyond 1024 sprites since Begin.
  void AddSprite(int slot, const PVec3& position, const float colour[4], float size);
  // Draws count quads from quad first with the texture (null: none); the next buffer becomes
  // current in every case.
  void Flush(tagITEXINFO* texture, int first, int count);

  // The shared memory (for tests): the current buffer's vertices and its index.
  static const uint8_t* CurrentVertices();
  static int CurrentBuffer();
  static int SharedUsers();
  static int AddedSinceBegin();

 private:
  PVec3 m_corners[4];
  bool m_acquired = false;
};
