#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/px/PxFoundation.h"

// The layer's own cooked-mesh stream. Little-endian:
//   tag (4 bytes: "KVCX" convex, "KVTM" triangle mesh), version (u32, 1),
//   vertex count (u32), triangle count (u32; 0 for a convex),
//   vertices (count x 3 float32), triangles (count x 3 u32 vertex indices).
// The stream is exactly that long. A convex holds 4 to 256 points (its hull is rebuilt at
// load); a triangle mesh at least 3 vertices and 1 triangle.

enum class PxCookedMeshKind { eCONVEX, eTRIANGLE };

struct PxCookedMeshData {
  std::vector<PxVec3> vertices;
  std::vector<PxU32> indices;  // 3 per triangle
};

inline constexpr PxU32 kPxCookedMeshVersion = 1;
inline constexpr PxU32 kPxConvexMaxVertices = 256;
// Vertex coordinates lie within +-1e6 (metres); anything else is damage, not a level.
inline constexpr float kPxCookedMeshMaxCoordinate = 1e6f;
// The largest stream the reader takes in (64 MB).
inline constexpr std::size_t kPxCookedMeshMaxBytes = 64u << 20;

// Checks every count and size against the bytes before anything is kept; false with the
// reason in why on a bad stream.
bool PxParseCookedMesh(const PxU8* bytes, std::size_t size, PxCookedMeshKind kind,
                       PxCookedMeshData& out, std::string& why);
// Reads the stream to its end (at most kPxCookedMeshMaxBytes) and parses it.
bool PxReadCookedMesh(PxInputStream& stream, PxCookedMeshKind kind, PxCookedMeshData& out,
                      std::string& why);

// Writers for the content tools; false when the input breaks the limits or the stream is full.
bool PxCookConvexMesh(const PxVec3* points, PxU32 pointCount, PxOutputStream& stream);
bool PxCookTriangleMesh(const PxVec3* vertices, PxU32 vertexCount, const PxU32* indices,
                        PxU32 triangleCount, PxOutputStream& stream);
