#pragma once
#include "core/PString.h"
#include "engine/PNodeHandle.h"

class PDNode;
class PNode;

// The attribute an attribute setter writes: a node of the group found by name and the name of
// one of its attributes, bound once at set-up when the node knows the attribute with a type
// the setter can write. Writes go through the node factory's set-by-name. Main thread only.
class PAttributeSetterTarget {
 public:
  // Finds the node in the group and binds the attribute. Not found, or an attribute the
  // node does not know: unbound, silently. An attribute of another type than one of the two
  // accepted: unbound with a logged warning (its set would read the value as that type).
  bool Bind(PDNode* group, const char* nodeName, const char* attribute, int type, int otherType,
            const char* setter);
  bool IsBound() const { return m_node.Get() != nullptr; }
  PNode* GetNode() const { return m_node.Get(); }
  // Writes the value (in the form of the bound type) while the node lives.
  void Set(const void* value) const;

 private:
  PNodeHandle<PNode> m_node;
  PString m_attribute;
};
