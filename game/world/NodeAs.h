#pragma once
#include "engine/PDNode.h"

namespace gameworld {

// The node as a T, or null when it is none (or null).
template <class T>
T* As(PDNode* node) {
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

}  // namespace gameworld
