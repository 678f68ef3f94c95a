#pragma once
// Script getters and setters that read and write a data member in place, for the properties
// of class descriptions whose attribute is the member itself:
//   Attr::Property<ATTRTYPE_FLOAT, "Damping", &PMemberGet<C, float, &C::m_damping>,
//                  &PMemberSet<C, float, &C::m_damping>>()

template <class C, class T, T C::*M>
T PMemberGet(C& node) {
  return node.*M;
}

template <class C, class T, T C::*M>
void PMemberSet(C& node, T value) {
  node.*M = value;
}
