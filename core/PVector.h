#pragma once
#include <cmath>

// Float vectors and the engine set's vector operations. Vectors are row vectors; angles are
// radians. The engine set never divides by a near-zero length: it falls back to a unit axis.

struct PVec2 {
  float x, y;
};

struct PVec3 {
  float x, y, z;
};

// Also an RGBA colour and a homogeneous point.
struct PVec4 {
  float x, y, z, w;
};

static_assert(sizeof(PVec3) == 12 && sizeof(PVec4) == 16, "vector layout");

// Float wrappers.
inline float FAbs(float x) { return std::fabs(x); }
inline float FSqrt(float x) { return std::sqrt(x); }
inline float FCos(float x) { return std::cos(x); }
inline float FAcos(float x) { return std::acos(x); }

inline PVec3 Vec3Set(float x, float y, float z) { return PVec3{x, y, z}; }
inline PVec4 Vec4Set(float x, float y, float z, float w) { return PVec4{x, y, z, w}; }

inline float Vec3Dot(const PVec3& a, const PVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vec3LengthSquared(const PVec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Vec3Length(const PVec3& v) { return std::sqrt(Vec3LengthSquared(v)); }

// out = a x b; out may be a or b.
inline PVec3& Vec3Cross(PVec3& out, const PVec3& a, const PVec3& b) {
  const float x = a.y * b.z - a.z * b.y;
  const float y = a.z * b.x - a.x * b.z;
  const float z = a.x * b.y - a.y * b.x;
  out = PVec3{x, y, z};
  return out;
}

inline PVec3& Vec3Add(PVec3& out, const PVec3& a, const PVec3& b) {
  out = PVec3{a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}

inline PVec3& Vec3Sub(PVec3& out, const PVec3& a, const PVec3& b) {
  out = PVec3{a.x - b.x, a.y - b.y, a.z - b.z};
  return out;
}

inline PVec3& Vec3Scale(PVec3& out, const PVec3& v, float s) {
  out = PVec3{v.x * s, v.y * s, v.z * s};
  return out;
}

inline PVec3& Vec3Copy(PVec3& out, const PVec3& v) {
  out = v;
  return out;
}

// v / |v| when |v| > 1e-6, otherwise (1, 0, 0). out may be v.
inline PVec3& Vec3Normalize(PVec3& out, const PVec3& v) {
  const float len = Vec3Length(v);
  if (len > 1e-6f) {
    out = PVec3{v.x / len, v.y / len, v.z / len};
  } else {
    out = PVec3{1.0f, 0.0f, 0.0f};
  }
  return out;
}

// Two-component operations: in place (first operand changes) and into an output.
inline PVec2& Vec2Add(PVec2& a, const PVec2& b) {
  a.x += b.x;
  a.y += b.y;
  return a;
}
inline PVec2& Vec2Add(PVec2& out, const PVec2& a, const PVec2& b) {
  out = PVec2{a.x + b.x, a.y + b.y};
  return out;
}
inline PVec2& Vec2Sub(PVec2& a, const PVec2& b) {
  a.x -= b.x;
  a.y -= b.y;
  return a;
}
inline PVec2& Vec2Sub(PVec2& out, const PVec2& a, const PVec2& b) {
  out = PVec2{a.x - b.x, a.y - b.y};
  return out;
}
inline PVec2& Vec2Scale(PVec2& v, float s) {
  v.x *= s;
  v.y *= s;
  return v;
}
inline PVec2& Vec2Scale(PVec2& out, const PVec2& v, float s) {
  out = PVec2{v.x * s, v.y * s};
  return out;
}
inline float Vec2Dot(const PVec2& a, const PVec2& b) { return a.x * b.x + a.y * b.y; }
inline float Vec2Length(const PVec2& v) { return std::sqrt(Vec2Dot(v, v)); }

// v / |v| when |v| > 1e-6, otherwise (1, 0).
inline PVec2& Vec2Normalize(PVec2& out, const PVec2& v) {
  const float len = Vec2Length(v);
  if (len > 1e-6f) {
    out = PVec2{v.x / len, v.y / len};
  } else {
    out = PVec2{1.0f, 0.0f};
  }
  return out;
}
