/*
 * Turns vertices and triangle indices into a byte stream and back. Reading collects the whole
 * stream in memory, then checks the header, the counts against the size, the vertices and the
 * indices, each stage relying on the one before. Writing fills a buffer first, so that refused
 * input sends nothing out. Both directions must agree on the header layout and byte order, so they
 * have to be changed together.
 */
#include "platform/px/PxCookedMesh.h"

#include <cmath>
#include <cstring>

namespace {
constexpr char kConvexTag[4] = {'K', 'V', 'C', 'X'};
constexpr char kTriangleTag[4] = {'K', 'V', 'T', 'M'};
// 4 tag bytes and three u32 fields: 4 + 3 x 4 = 16.
constexpr std::size_t kHeaderBytes = 16;

// Builds the value byte by byte, so p may be unaligned and the host of either byte order: bytes 1,
// 2, 0, 0 give 1 + 2 x 256 = 513.
PxU32 ReadU32(const PxU8* p) {
  return static_cast<PxU32>(p[0]) | (static_cast<PxU32>(p[1]) << 8) |
         (static_cast<PxU32>(p[2]) << 16) | (static_cast<PxU32>(p[3]) << 24);
}

float ReadF32(const PxU8* p) {
  PxU32 bits = ReadU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

void PutU32(std::vector<PxU8>& out, PxU32 v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<PxU8>(v >> (8 * i)));
  }
}

void PutF32(std::vector<PxU8>& out, float f) {
  PxU32 bits;
  std::memcpy(&bits, &f, sizeof(bits));
  PutU32(out, bits);
}

// A short write counts as failure, even though part of the stream may have gone out.
bool WriteAll(PxOutputStream& stream, const std::vector<PxU8>& bytes) {
  return stream.write(bytes.data(), static_cast<PxU32>(bytes.size())) == bytes.size();
}

void PutHeader(std::vector<PxU8>& out, const char* tag, PxU32 vertices, PxU32 triangles) {
  out.insert(out.end(), tag, tag + 4);
  PutU32(out, kPxCookedMeshVersion);
  PutU32(out, vertices);
  PutU32(out, triangles);
}
}  // namespace

// On failure out is left empty: it is cleared on entry, and the later failures clear what they had
// filled.
bool PxParseCookedMesh(const PxU8* bytes, std::size_t size, PxCookedMeshKind kind,
                       PxCookedMeshData& out, std::string& why) {
  out.vertices.clear();
  out.indices.clear();
  bool convex = kind == PxCookedMeshKind::eCONVEX;
  if (!bytes || size < kHeaderBytes) {
    why = "stream shorter than its header";
    return false;
  }
  if (std::memcmp(bytes, convex ? kConvexTag : kTriangleTag, 4) != 0) {
    why = convex ? "not a cooked convex mesh" : "not a cooked triangle mesh";
    return false;
  }
  if (ReadU32(bytes + 4) != kPxCookedMeshVersion) {
    why = "unknown cooked mesh version";
    return false;
  }
  PxU32 vertexCount = ReadU32(bytes + 8);
  PxU32 triangleCount = ReadU32(bytes + 12);
  // The counts must account for these bytes exactly, at 12 per vertex and 12 per triangle: 4
  // vertices and 2 triangles need 72.
  std::size_t left = size - kHeaderBytes;
  if (convex) {
    if (vertexCount < 4 || vertexCount > kPxConvexMaxVertices || triangleCount != 0) {
      why = "convex vertex count outside 4 to 256";
      return false;
    }
  } else if (vertexCount < 3 || triangleCount < 1) {
    why = "triangle mesh needs 3 vertices and 1 triangle";
    return false;
  }
  // Counts are bounded by the bytes left before any size is multiplied.
  if (vertexCount > left / 12 || triangleCount > (left - vertexCount * std::size_t{12}) / 12 ||
      left != (static_cast<std::size_t>(vertexCount) + triangleCount) * 12) {
    why = "counts do not match the stream size";
    return false;
  }
  const PxU8* p = bytes + kHeaderBytes;
  out.vertices.resize(vertexCount);
  for (PxU32 i = 0; i < vertexCount; ++i, p += 12) {
    PxVec3 v(ReadF32(p), ReadF32(p + 4), ReadF32(p + 8));
    // Written as a negated <= because a NaN fails every such comparison; a plain > test would let
    // it through.
    if (!(std::fabs(v.x) <= kPxCookedMeshMaxCoordinate) ||
        !(std::fabs(v.y) <= kPxCookedMeshMaxCoordinate) ||
        !(std::fabs(v.z) <= kPxCookedMeshMaxCoordinate)) {
      why = "vertex is not a number within 1e6";
      out.vertices.clear();
      return false;
    }
    out.vertices[i] = v;
  }
  out.indices.resize(static_cast<std::size_t>(triangleCount) * 3);
  for (std::size_t i = 0; i < out.indices.size(); ++i, p += 4) {
    PxU32 index = ReadU32(p);
    if (index >= vertexCount) {
      why = "triangle index outside the vertices";
      out.vertices.clear();
      out.indices.clear();
      return false;
    }
    out.indices[i] = index;
  }
  return true;
}

bool PxReadCookedMesh(PxInputStream& stream, PxCookedMeshKind kind, PxCookedMeshData& out,
                      std::string& why) {
  std::vector<PxU8> bytes;
  PxU8 chunk[4096];
  for (;;) {
    PxU32 n = stream.read(chunk, sizeof(chunk));
    if (n == 0) {
      break;
    }
    // Checked before the chunk is added, so the buffer never holds more than the limit. This path
    // does not touch out, which keeps what the caller had in it.
    if (bytes.size() + n > kPxCookedMeshMaxBytes) {
      why = "stream longer than 64 MB";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return PxParseCookedMesh(bytes.data(), bytes.size(), kind, out, why);
}

bool PxCookConvexMesh(const PxVec3* points, PxU32 pointCount, PxOutputStream& stream) {
  if (!points || pointCount < 4 || pointCount > kPxConvexMaxVertices) {
    return false;
  }
  std::vector<PxU8> out;
  // The triangle count has to be 0, as the parser refuses a convex with any other value; the
  // points follow in the order given.
  PutHeader(out, kConvexTag, pointCount, 0);
  for (PxU32 i = 0; i < pointCount; ++i) {
    PutF32(out, points[i].x);
    PutF32(out, points[i].y);
    PutF32(out, points[i].z);
  }
  return WriteAll(stream, out);
}

bool PxCookTriangleMesh(const PxVec3* vertices, PxU32 vertexCount, const PxU32* indices,
                        PxU32 triangleCount, PxOutputStream& stream) {
  if (!vertices || !indices || vertexCount < 3 || triangleCount < 1) {
    return false;
  }
  std::vector<PxU8> out;
  PutHeader(out, kTriangleTag, vertexCount, triangleCount);
  for (PxU32 i = 0; i < vertexCount; ++i) {
    PutF32(out, vertices[i].x);
    PutF32(out, vertices[i].y);
    PutF32(out, vertices[i].z);
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(triangleCount) * 3; ++i) {
    // A bad index ends the call before WriteAll, so the target stream stays untouched.
    if (indices[i] >= vertexCount) {
      return false;
    }
    PutU32(out, indices[i]);
  }
  return WriteAll(stream, out);
}
