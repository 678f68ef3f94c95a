#pragma once
#include "engine/PNodeClass.h"

// A node class that adds nothing to its base but its own type: the generated members and a
// Clone that makes a node of its own class (PNODE_PLAIN_DEFINE in its .cpp). Upper as in
// PNODE_CLASS.
#define PNODE_PLAIN_CLASS(Class, Base, Upper) \
  class Class : public Base {                 \
    PNODE_CLASS(Class, Upper)                 \
    PNode* Clone(PNode* target) override;     \
  }

// Describes and defines a class declared with PNODE_PLAIN_CLASS: its type name, its attribute
// callbacks answering as its upper type's (gets of numbers through the shared scratches), and
// its Clone: Base's clone into a new node of the class.
#define PNODE_PLAIN_DEFINE(Class, Base, TypeName)                                               \
  PNODE_DESCRIPTION(Class) {                                                                    \
    static constexpr PClassDescription kDescription{.typeName = TypeName, .scratchGets = true}; \
  };                                                                                            \
  PNODE_DEFINE(Class);                                                                          \
  PNode* Class::Clone(PNode* target) { return PCloneFromRows<Base>(*this, target); }            \
  static_assert(true, "")
