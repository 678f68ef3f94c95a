/*
 * Stores one named value in a zeroed heap block whose size follows from its type.
 */
#include "engine/PUserAttribute.h"

#include <cstring>
#include <new>

#include "engine/PAttributeTypes.h"

int PUserAttribute::GetValueSize(int type) {
  switch (type) {
    case ATTRTYPE_FLOAT:
      return 4;
    case ATTRTYPE_FLOAT3:
      return 12;
    case ATTRTYPE_FLOAT4:
      return 16;
    case ATTRTYPE_FLOAT4X4:
      return 64;
    case ATTRTYPE_TEXTURE:
      return 4;
    case ATTRTYPE_INT:
      return 4;
    case ATTRTYPE_BOOL:
      return 4;
    // A size of 0 makes the constructor allocate nothing.
    default:
      return 0;
  }
}

PUserAttribute::PUserAttribute(const char* name, int type, int owner)
    : m_name(name), m_type(type), m_owner(owner) {
  const int size = GetValueSize(type);
  if (size > 0) {
    // With nothrow a failed allocation gives null instead of an exception, so the block can be
    // absent for a known type too.
    m_value = ::operator new[](size_t(size), std::nothrow);
    if (m_value != nullptr) {
      std::memset(m_value, 0, size_t(size));
    }
  }
}

PUserAttribute::~PUserAttribute() { ::operator delete[](m_value); }
