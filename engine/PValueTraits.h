#pragma once
// The C++ value forms that the attribute rows and the script rows of class descriptions both
// take apart: texts, node pointers, vectors and node arrays. One set, so both layers read a
// getter's or setter's type the same way.
#include <type_traits>

#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNode.h"

// Logs a node-valued set or argument that got a node of another class.
void PAttrRefuseNode(const char* className, PNode* node);

namespace PValueTraits {

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
inline constexpr bool kIsPString = std::is_same_v<Bare<T>, PString>;

// const char*, char* or PString.
template <class T>
inline constexpr bool kIsText =
    std::is_same_v<Bare<T>, const char*> || std::is_same_v<Bare<T>, char*> || kIsPString<T>;

template <class T>
inline constexpr bool kIsNodePointer =
    std::is_pointer_v<Bare<T>> &&
    std::is_base_of_v<PNode, std::remove_cv_t<std::remove_pointer_t<Bare<T>>>>;

// The node class a node pointer points at.
template <class T>
using NodeOf = std::remove_cv_t<std::remove_pointer_t<Bare<T>>>;

template <class T>
inline constexpr bool kIsVec3 = std::is_same_v<Bare<T>, PVec3>;
// Four floats: a colour or a quaternion.
template <class T>
inline constexpr bool kIsFourFloats =
    std::is_same_v<Bare<T>, PVec4> || std::is_same_v<Bare<T>, PQuat>;
// A pointer to one of the vector values.
template <class T>
inline constexpr bool kIsVectorPointer =
    std::is_pointer_v<Bare<T>> &&
    (kIsVec3<std::remove_pointer_t<Bare<T>>> || kIsFourFloats<std::remove_pointer_t<Bare<T>>>);

// node as a pointer of class N; false (nothing stored) for a node of another class, which the
// caller reports. Null passes as null.
template <class N>
bool CastNode(PNode* node, N*& out) {
  if constexpr (std::is_same_v<std::remove_cv_t<N>, PNode>) {
    out = node;
    return true;
  } else {
    out = dynamic_cast<N*>(node);
    return out != nullptr || node == nullptr;
  }
}

// A node array: PBaseArray<T, N> or a class derived from it (seen through a reference or a
// pointer).
template <class T>
struct NodeArrayOf {
  static constexpr bool value = false;
};
template <class T, int N>
struct NodeArrayOf<PBaseArray<T, N>> {
  static constexpr bool value = true;
  using Element = T;
  static constexpr int kFirst = N;
  using Array = PBaseArray<T, N>;
};
template <class T, int N>
NodeArrayOf<PBaseArray<T, N>> NodeArrayBase(const PBaseArray<T, N>*);
NodeArrayOf<void> NodeArrayBase(...);
template <class T>
using NodeArrayInfo =
    decltype(NodeArrayBase(static_cast<const std::remove_pointer_t<Bare<T>>*>(nullptr)));

}  // namespace PValueTraits
