#pragma once
#include <cstdint>

#include "engine/PNodeFactory.h"

// What the type registration binds for one node class: its names, its type-id static and
// the ten factory callbacks and its attribute-row lookup, all made from the class's description
// (PNodeDescription.h).
struct PScriptRow;  // a row of the class's script method table (filled by the script host)
struct PAttrRow;    // an attribute row of the class's description

struct PNodeClassInfo {
  const char* className;  // the registered name, "PDNode"
  const char* typeName;   // what GetTypeName answers, "DNode"
  std::uint16_t* typeId;  // the class's type-id static, written once by registration
  // The upper type's info (the class that is-of-type and GetExtendType fall back to); null
  // for PNode.
  const PNodeClassInfo& (*upper)();
  // Import maps register the create and is-of-type callbacks only.
  bool importMap;

  PNodeFactory::CreateFn create;
  PNodeFactory::IsOfTypeFn isOfType;
  PNodeFactory::SizeFn size;
  PNodeFactory::WriteFn write;
  PNodeFactory::ReadFn read;
  PNodeFactory::SetAttributeFn setAttribute;
  PNodeFactory::GetAttributeFn getAttribute;
  PNodeFactory::AttributeTypeFn attributeType;
  PNodeFactory::AttributeCountFn attributeCount;
  PNodeFactory::AttributeNameFn attributeName;
  // The row whose get getAttribute calls for a name, found along the same chain.
  PNodeFactory::AttributeRowFn attributeRow;

  // The class's own attribute rows, in comparison order.
  const PAttrRow* rows;
  int rowCount;
  const PScriptRow* scriptRows;
  int scriptRowCount;
  // Whose script rows follow the class's own in its method table; null: none.
  const PNodeClassInfo& (*scriptUpper)();
};

// A class's description: specialised once per class in its .cpp (PNODE_DESCRIPTION).
template <class C>
struct PNodeDescriptionOf;

// The generated members of a node class. Put it first in the class body, with the upper
// type (the class whose id GetExtendType answers and that IsOfType falls back to; normally
// the direct base). Leaves the access public. The members are defined by PNODE_DEFINE in
// the class's .cpp, from its description.
#define PNODE_CLASS(Class, Upper)                                                         \
 public:                                                                                  \
  using UpperClass = Upper;                                                               \
  static constexpr const char kClassName[] = #Class;                                      \
  static inline std::uint16_t s_typeId = 0;                                               \
  static bool StaticIsOfType(int typeId) {                                                \
    return typeId == int(s_typeId) || Upper::StaticIsOfType(typeId);                      \
  }                                                                                       \
  static const PNodeClassInfo& GetClassInfo();                                            \
  static const char* StaticTypeName();                                                    \
  /* A new unnamed node (null for a class that is not created by the factory). */         \
  static PNode* StaticCreate();                                                           \
  static Class* CreateNamed(const char* name);                                            \
  const char* GetTypeName() const override;                                               \
  const char* GetExtendTypeName(int typeId) const override;                               \
  bool IsOfType(int typeId) const override { return StaticIsOfType(typeId); }             \
  int GetUpperType() const override { return s_typeId; }                                  \
  int GetExtendType(int typeId) const override {                                          \
    return typeId == int(s_typeId) ? int(Upper::s_typeId) : Upper::GetExtendType(typeId); \
  }                                                                                       \
  int GetAttributesSize(PStream* stream) override;                                        \
  void WriteAttributes(PStream* stream) override;                                         \
  void ReadAttributes(PStream* stream) override;                                          \
  friend struct PNodeDescriptionOf<Class>;                                                \
                                                                                          \
 public:

// Binds a described class to a type id: writes the class's type-id static, then stores its
// callbacks under the id in the factory (create, is-of-type, size, read, write, set, get,
// type, count, name, and the attribute-row lookup; import maps the first two only). False
// (logged) when the id is not a registered id of the factory's tables.
bool BindNodeClass(int typeId, const PNodeClassInfo& info);
// RegisterTypeName with the class name, then BindNodeClass; the new id, or 0.
int RegisterNodeClass(const PNodeClassInfo& info);
