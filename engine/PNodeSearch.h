#pragma once
#include "core/PBaseArray.h"
#include "engine/PNode.h"

// The first node of the array of the given type or a type derived from it, or null (null
// entries are skipped).
template <class T, int N>
T* FindNodeOfType(const PBaseArray<T, N>& nodes, int typeId) {
  for (int i = 0; i < nodes.GetCount(); ++i) {
    T* node = nodes[i];
    if (node != nullptr && node->IsOfType(typeId)) {
      return node;
    }
  }
  return nullptr;
}
