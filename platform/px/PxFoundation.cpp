/*
 * Implements the layer's quaternion arithmetic, the single process-wide foundation, and the
 * reporting and memory helpers that work through it. PxCreateFoundation stores the instance in
 * g_foundation, and Report and AllocateAligned look it up there on each call: without it, reports
 * are dropped and memory comes from malloc. Each block records its allocator just below its own
 * address, so Deallocate needs no foundation and pairs each block with its source even if the
 * foundation has come or gone in between.
 */
#include "platform/px/PxFoundation.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PxQuat PxQuat::fromAxisAngle(const PxVec3& axis, float angle) {
  float s = std::sin(angle * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Hamilton product: rotating by the result applies q first, then this quaternion.
PxQuat PxQuat::operator*(const PxQuat& q) const {
  return {w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
          w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z};
}

// Expands q * v * conjugate(q) to 2 * ((w * w - 0.5) * v + w * (u x v) + u * (u . v)), where u is
// (x, y, z); the factor 2 is folded into vx, vy and vz. The shortcut holds only for a unit
// quaternion.
PxVec3 PxQuat::rotate(const PxVec3& v) const {
  float vx = 2.0f * v.x;
  float vy = 2.0f * v.y;
  float vz = 2.0f * v.z;
  float w2 = w * w - 0.5f;
  float dot2 = x * vx + y * vy + z * vz;
  return {vx * w2 + (y * vz - z * vy) * w + x * dot2, vy * w2 + (z * vx - x * vz) * w + y * dot2,
          vz * w2 + (x * vy - y * vx) * w + z * dot2};
}

PxQuat PxQuat::getNormalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  // A zero quaternion has no direction to keep, so it becomes the identity instead of dividing by
  // zero.
  if (m <= 0.0f) {
    return {};
  }
  float s = 1.0f / m;
  return {x * s, y * s, z * s, w * s};
}

namespace {
PxFoundation* g_foundation = nullptr;

// What precedes every block of the layer: where it came from and the allocator's own block.
struct BlockHeader {
  PxAllocatorCallback* allocator;
  void* raw;
};
static_assert(sizeof(BlockHeader) <= 16);
}  // namespace

PxFoundation::PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors)
    : m_allocator(&allocator), m_errors(&errors) {}

PxFoundation::~PxFoundation() {
  if (g_foundation == this) {
    g_foundation = nullptr;
  }
}

void PxFoundation::release() { delete this; }

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator,
                                 PxErrorCallback& errors) {
  if (version != PX_PHYSICS_VERSION) {
    errors.reportError(PxErrorCode::eINVALID_PARAMETER, "Wrong version: foundation version",
                       __FILE__, __LINE__);
    return nullptr;
  }
  if (g_foundation) {
    errors.reportError(PxErrorCode::eINVALID_OPERATION,
                       "Foundation object exists already. Only one instance per process", __FILE__,
                       __LINE__);
    return nullptr;
  }
  g_foundation = new PxFoundation(allocator, errors);
  return g_foundation;
}

PxFoundation* PxGetFoundation() { return g_foundation; }

namespace pxint {

void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) {
  if (!g_foundation) {
    return;
  }
  // Longer messages are cut to 511 characters plus the terminator.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_foundation->getErrorCallback().reportError(code, text, file, line);
}

void* AllocateAligned(std::size_t size, std::size_t alignment, const char* typeName) {
  if (alignment < 16) {
    alignment = 16;
  }
  std::size_t total = size + alignment + 16;
  PxAllocatorCallback* allocator = g_foundation ? &g_foundation->getAllocatorCallback() : nullptr;
  void* raw =
      allocator ? allocator->allocate(total, typeName, __FILE__, __LINE__) : std::malloc(total);
  if (!raw) {
    return nullptr;
  }
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + 16;
  // The mask works only for a power of two. With raw 0x1008 and alignment 16, start is 0x1018, the
  // block begins at 0x1020 and its header at 0x1010, still inside the raw allocation.
  std::uintptr_t aligned = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  BlockHeader header{allocator, raw};
  std::memcpy(reinterpret_cast<void*>(aligned - 16), &header, sizeof(header));
  return reinterpret_cast<void*>(aligned);
}

void* Allocate(std::size_t size, const char* typeName) {
  return AllocateAligned(size, 16, typeName);
}

void Deallocate(void* block) {
  if (!block) {
    return;
  }
  BlockHeader header;
  std::memcpy(&header, static_cast<char*>(block) - 16, sizeof(header));
  if (header.allocator) {
    header.allocator->deallocate(header.raw);
  } else {
    std::free(header.raw);
  }
}

}  // namespace pxint
