#pragma once
#include "core/PString.h"

// A user-defined attribute of a node: name, type code (ATTRTYPE_FLOAT .. ATTRTYPE_BOOL), a
// value block of the type's size (none for size 0) and an owner value. The node model
// creates none (PDNode::CreateUserAttribute does nothing).
class PUserAttribute {
 public:
  PUserAttribute(const char* name, int type, int owner);
  ~PUserAttribute();
  PUserAttribute(const PUserAttribute&) = delete;
  PUserAttribute& operator=(const PUserAttribute&) = delete;

  // Bytes of one value of the type: float 4, float3 12, float4 16, float4x4 64, texture
  // (a handle) 4, int 4, bool 4; 0 for other codes.
  static int GetValueSize(int type);

  const PString& GetName() const { return m_name; }
  int GetType() const { return m_type; }
  void* GetValue() const { return m_value; }
  int GetOwner() const { return m_owner; }

 private:
  PString m_name;
  int m_type;
  void* m_value = nullptr;
  int m_owner;
};
