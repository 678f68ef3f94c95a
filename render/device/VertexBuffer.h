#pragma once
#include <cstdint>

// Vertex buffers and the client-array mask: attribute arrays packed into one interleaved
// block, optionally with half-float attributes and an aligned stride, uploaded as static
// buffer objects (or kept in client memory).

// Attribute slots of a vertex buffer, in record order.
enum VertexAttribSlot {
  VB_POSITION = 0,
  VB_WEIGHTS,
  VB_INDICES,
  VB_NORMAL,
  VB_TEXCOORD0,
  VB_TEXCOORD1,
  VB_COLOUR,
  VB_TANGENT,
  VB_SLOT_COUNT
};

// Creation flags.
constexpr uint32_t kVBQuadIndices = 0x1;
constexpr uint32_t kVBTangents = 0x10000;
constexpr uint32_t kVBClientMemory = 0x80000000u;

// The shader attributes behind the client-array bits 0x20, 0x40 and 0x80.
enum ShaderVertexAttrib { kAttribBlendWeight = 0, kAttribBlendIndices = 1, kAttribTangent = 2 };

struct tagVBATTRIB {
  uintptr_t offset;  // byte offset in a vertex; an address when the data stays in client memory
  int type;          // GL type, 0 when absent
};

struct tagVERTEXBUFFER {
  int mask;
  int stride;
  uint32_t flags;
  uint32_t vertexArray;
  uint32_t vertexBuffer;
  uint32_t indexBuffer;
  int reserved[2];
  uint8_t* vertexData;
  int vertexSize;
  uint16_t* indexData;
  int indexSize;
  tagVBATTRIB attribs[VB_SLOT_COUNT];
};

// Source offsets inside one source vertex (0 = absent, except the position).
struct VertexSourceOffsets {
  int position = 0;
  int weights = 0;
  int indices = 0;
  int normal = 0;
  int texcoord0 = 0;
  int texcoord1 = 0;
  int colour = 0;
  int tangent = 0;
};

void ComputeClientMask(int geometryFlags, int* out);
void SetClientArrays(int mask, int force);
void BindBufferCached(unsigned target, unsigned name);

// Sets the record's mask, build flags, attribute offsets and types and its stride for the
// attributes (the device's half-float mask and stride alignment applied); nothing else changes.
void LayoutVertexBuffer(tagVERTEXBUFFER* buffer, int attributes, uint32_t flags);
// Writes n floats from src at dst, as floats or as halves.
void PutVertexFloats(uint8_t* dst, const uint8_t* src, int n, bool half);

// Null when the record cannot be allocated or the counts are out of range.
tagVERTEXBUFFER* CreateVertexBuffer(int attributes, const void* source,
                                    const VertexSourceOffsets& offsets, int sourceStride,
                                    int vertexCount, const uint16_t* indices, int indexCount,
                                    uint32_t flags);
void ReleaseVertexBuffer(tagVERTEXBUFFER* buffer);
void SetVertexBufferPointers(const tagVERTEXBUFFER* buffer);
void SetInterleavedPointers(int mask);
void ResetCgAttributes();
void BeginTextureProjection();
void EndTextureProjection();
void SetCgMatrix(void* parameter, const float* matrix);
void* GetCurrentVertexProgram();
void* GetCurrentFragmentProgram();

// IEEE 754 binary16 of a float, truncating.
uint16_t FloatToHalf(float value);
