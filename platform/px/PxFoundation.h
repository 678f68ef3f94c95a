#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

// The physics layer's base: vector, quaternion and pose values, the allocator and error
// callbacks the program hands in, the byte streams cooked meshes travel through, and the
// process-wide foundation that holds the callbacks.

using PxU8 = std::uint8_t;
using PxU16 = std::uint16_t;
using PxU32 = std::uint32_t;
using PxU64 = std::uint64_t;
using PxI32 = std::int32_t;
using PxReal = float;

// Version number the program passes at creation (3.2.0).
inline constexpr PxU32 PX_PHYSICS_VERSION = 0x3020000;

struct PxVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr PxVec3() = default;
  constexpr PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  PxVec3 operator-() const { return {-x, -y, -z}; }
  PxVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  PxVec3& operator+=(const PxVec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  PxVec3 cross(const PxVec3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  float magnitude() const { return std::sqrt(dot(*this)); }
  // The unit vector along this one; the zero vector for a zero one.
  PxVec3 getNormalized() const {
    const float m = magnitude();
    return m > 0.0f ? *this * (1.0f / m) : PxVec3();
  }
  bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};

// Unit quaternion (x, y, z, w).
struct PxQuat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr PxQuat() = default;
  constexpr PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  // Rotation of angle radians about a unit axis.
  static PxQuat fromAxisAngle(const PxVec3& axis, float angle);
  PxQuat operator*(const PxQuat& q) const;
  PxQuat getConjugate() const { return {-x, -y, -z, w}; }
  PxVec3 rotate(const PxVec3& v) const;
  PxQuat getNormalized() const;
  bool operator==(const PxQuat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// Rigid pose: rotation q, then translation p.
struct PxTransform {
  PxQuat q;
  PxVec3 p;

  constexpr PxTransform() = default;
  explicit constexpr PxTransform(const PxVec3& position) : p(position) {}
  explicit constexpr PxTransform(const PxQuat& rotation) : q(rotation) {}
  constexpr PxTransform(const PxVec3& position, const PxQuat& rotation)
      : q(rotation), p(position) {}
  PxTransform operator*(const PxTransform& o) const { return transform(o); }
  PxTransform transform(const PxTransform& o) const { return {q.rotate(o.p) + p, q * o.q}; }
  PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
  PxTransform getInverse() const {
    PxQuat inv = q.getConjugate();
    return {inv.rotate(-p), inv};
  }
  bool operator==(const PxTransform& o) const { return q == o.q && p == o.p; }
};

// Four words of filter data, for simulation and for scene queries.
struct PxFilterData {
  PxU32 word0 = 0;
  PxU32 word1 = 0;
  PxU32 word2 = 0;
  PxU32 word3 = 0;

  constexpr PxFilterData() = default;
  constexpr PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3)
      : word0(w0), word1(w1), word2(w2), word3(w3) {}
  bool operator==(const PxFilterData& o) const {
    return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
  }
};

struct PxErrorCode {
  enum Enum {
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
  };
};

// Where every block of the layer comes from; blocks are 16-byte aligned.
class PxAllocatorCallback {
 public:
  virtual ~PxAllocatorCallback() = default;
  virtual void* allocate(std::size_t size, const char* typeName, const char* filename,
                         int line) = 0;
  virtual void deallocate(void* ptr) = 0;
};

// Where the layer's reports go; may be called from worker threads.
class PxErrorCallback {
 public:
  virtual ~PxErrorCallback() = default;
  virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file,
                           int line) = 0;
};

class PxInputStream {
 public:
  virtual ~PxInputStream() = default;
  // Copies up to count bytes; returns how many were copied.
  virtual PxU32 read(void* dest, PxU32 count) = 0;
};

class PxOutputStream {
 public:
  virtual ~PxOutputStream() = default;
  // Stores up to count bytes; returns how many were stored.
  virtual PxU32 write(const void* src, PxU32 count) = 0;
};

// The process-wide holder of the allocator and the error callback.
class PxFoundation {
 public:
  PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors);
  ~PxFoundation();
  PxFoundation(const PxFoundation&) = delete;
  PxFoundation& operator=(const PxFoundation&) = delete;

  PxAllocatorCallback& getAllocatorCallback() { return *m_allocator; }
  PxErrorCallback& getErrorCallback() { return *m_errors; }
  // Releases the foundation; a later PxCreateFoundation may make a new one.
  void release();

 private:
  PxAllocatorCallback* m_allocator;
  PxErrorCallback* m_errors;
};

// Makes the one foundation of the process: null (reported) when one exists already or the
// version differs.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator,
                                 PxErrorCallback& errors);
// The foundation of the process, or null.
PxFoundation* PxGetFoundation();

namespace pxint {
// Sends a report to the foundation's error callback (nothing without a foundation).
void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Blocks from the foundation's allocator, or malloc before there is a foundation.
void* Allocate(std::size_t size, const char* typeName);
void* AllocateAligned(std::size_t size, std::size_t alignment, const char* typeName);
void Deallocate(void* block);
}  // namespace pxint

#define PX_REPORT(code, ...) pxint::Report(code, __FILE__, __LINE__, __VA_ARGS__)

// Base of the layer's objects: they live in the foundation's allocator.
class PxAllocated {
 public:
  static void* operator new(std::size_t size) { return pxint::Allocate(size, "PxObject"); }
  static void operator delete(void* block) { pxint::Deallocate(block); }
};
