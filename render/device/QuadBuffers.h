#pragma once
#include <cstdint>

// The renderer's shared quad buffers: two vertex buffers of kQuadBufferQuads quads each (four
// vertices of position, colour and texture coordinates a quad), written by their users, and
// one index buffer of kQuadBufferQuads quads, two triangles each. Reference-counted: the first
// InitQuadBuffers creates them, the last ReleaseQuadBuffers deletes them. Main thread, with
// the device's GL context current.
inline constexpr int kQuadBufferQuads = 1024;
inline constexpr int kQuadBufferCount = 2;
// x, y, z, colour (RGBA bytes), u, v.
inline constexpr int kQuadVertexBytes = 3 * 4 + 4 + 2 * 4;

void InitQuadBuffers();
void ReleaseQuadBuffers();
int GetQuadBufferUsers();
// The GL names; 0 while the buffers do not exist (or for an index outside the buffers).
unsigned GetQuadVertexBuffer(int index);
unsigned GetQuadIndexBuffer();
// The six indices of quad q: (4q, 4q + 1, 4q + 2) and (4q + 2, 4q + 1, 4q + 3).
void QuadIndices(int quad, std::uint16_t* out);
