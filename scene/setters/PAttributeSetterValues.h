#pragma once
#include "core/PString.h"

// The attributes the integer, float and random float setters share: the name of the target
// node, the name of its attribute and two values (start and end, or min and max). (The
// behaviour's own target names are another thing.)
template <class V>
class PAttributeSetterValues {
 public:
  const char* GetTargetNodeName() const { return m_targetName.c_str(); }
  void SetTargetNodeName(const char* name) { m_targetName = name; }
  const char* GetTargetAttributeName() const { return m_targetAttributeName.c_str(); }
  void SetTargetAttributeName(const char* name) { m_targetAttributeName = name; }

 protected:
  template <class, class>
  friend struct PAttributeSetterRows;

  PAttributeSetterValues(V first, V second) : m_first(first), m_second(second) {}
  void CopyValuesTo(PAttributeSetterValues& to) const {
    to.m_targetName = m_targetName;
    to.m_targetAttributeName = m_targetAttributeName;
    to.m_first = m_first;
    to.m_second = m_second;
  }

  PString m_targetName;
  PString m_targetAttributeName;
  V m_first;
  V m_second;
};
