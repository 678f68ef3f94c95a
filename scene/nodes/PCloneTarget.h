#pragma once
#include "engine/PNode.h"

// The node a Clone copies into: a new C with the name when target is null, the target when
// it is a C, else null (the caller then hands the target back untouched).
template <class C>
C* PCloneTarget(PNode* target, const char* name) {
  if (target == nullptr) {
    return C::CreateNamed(name);
  }
  return target->IsOfType(C::s_typeId) ? static_cast<C*>(target) : nullptr;
}
