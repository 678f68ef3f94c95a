#pragma once
#include <cstring>

#include "core/PStringArray.h"
#include "engine/PBehaviour.h"

// Lookups the entity classes share over their behaviour and name lists.

// The first behaviour of the list with exactly that name, or null.
template <class List>
PBehaviour* FindBehaviourByName(List& list, const char* name) {
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list[i] != nullptr && std::strcmp(list[i]->GetName(), name) == 0) {
      return list[i];
    }
  }
  return nullptr;
}

// Writes one name; the list grows with empty names up to the index. A negative index is
// ignored.
inline void SetNameAt(PStringArray& names, int index, const char* name) {
  if (index >= 0) {
    names.SetAt(index, name != nullptr ? name : "");
  }
}
