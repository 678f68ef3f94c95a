#pragma once
#include <type_traits>

#include "anim/PIMap.h"
#include "anim/PValuePtr.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNodeDescription.h"

// Describes an import-map class by its type name.
#define PIMAP_DESCRIBE(Map, Name)                                                         \
  PNODE_DESCRIPTION(Map) {                                                                \
    static constexpr PClassDescription kDescription{.typeName = Name, .importMap = true}; \
  };                                                                                      \
  PNODE_DEFINE(Map)

// Rows of input-map tables. Each builder names the target class T and where the value goes:
// a member function (the target's setter, called with the value) or a data member (stored).
// Values are read from the bound value pointer by type; a value pointer without a value of
// that kind (a vector read from a float pointer) writes nothing.
namespace pimap {

// The stored integer of a boolean or integer value pointer, read directly.
inline bool ReadBool(PValuePtr& value, int& out) {
  const void* at = value.GetValueAddress();
  if (at == nullptr) {
    return false;
  }
  out = *static_cast<const int*>(at);
  return true;
}

inline bool ReadInt(PValuePtr& value, int& out) {
  out = value.GetInt();
  return true;
}

inline bool ReadFloat(PValuePtr& value, float& out) {
  out = value.GetFloat();
  return true;
}

inline bool ReadVec3(PValuePtr& value, PVec3& out) {
  const PVec3* v = value.GetVec3();
  if (v == nullptr) {
    return false;
  }
  out = *v;
  return true;
}

// Red, green, blue from the vector value, alpha 1.
inline bool ReadColour(PValuePtr& value, PVec4& out) {
  const PVec3* v = value.GetVec3();
  if (v == nullptr) {
    return false;
  }
  out = PVec4{v->x, v->y, v->z, 1.0f};
  return true;
}

inline bool ReadQuat(PValuePtr& value, PQuat& out) {
  const PQuat* q = value.GetQuat();
  if (q == nullptr) {
    return false;
  }
  out = *q;
  return true;
}

template <class T, auto Member, class V>
void Put(T& target, const V& v) {
  if constexpr (std::is_member_function_pointer_v<decltype(Member)>) {
    (target.*Member)(v);
  } else {
    target.*Member = v;
  }
}

template <class T, auto Member, class V, bool (*Read)(PValuePtr&, V&)>
void Write(PNode& target, PValuePtr& value) {
  V v{};
  if (Read(value, v)) {
    Put<T, Member>(static_cast<T&>(target), v);
  }
}

template <class T, auto Member>
constexpr PIMapRow Float(const char* name) {
  return {name, &Write<T, Member, float, &ReadFloat>};
}
template <class T, auto Member>
constexpr PIMapRow Int(const char* name) {
  return {name, &Write<T, Member, int, &ReadInt>};
}
template <class T, auto Member>
constexpr PIMapRow Bool(const char* name) {
  return {name, &Write<T, Member, int, &ReadBool>};
}
template <class T, auto Member>
constexpr PIMapRow Vec3(const char* name) {
  return {name, &Write<T, Member, PVec3, &ReadVec3>};
}
template <class T, auto Member>
constexpr PIMapRow Colour(const char* name) {
  return {name, &Write<T, Member, PVec4, &ReadColour>};
}
template <class T, auto Member>
constexpr PIMapRow Quat(const char* name) {
  return {name, &Write<T, Member, PQuat, &ReadQuat>};
}

// A row that accepts its name and writes nothing.
inline void Ignore(PNode&, PValuePtr&) {}
constexpr PIMapRow Ignored(const char* name) { return {name, &Ignore}; }

}  // namespace pimap
