#pragma once
#include <cstdint>
#include <new>

#include "core/PStringArray.h"

class PNode;
class PStream;
struct PAttrRow;

// The engine's class registry: the type-name list (index = type id, 0 = "Unknown"), ten
// callback tables of kMaxTypes entries indexed by type id and the table of attribute-row
// lookups beside them. Filled once at start-up by the type registration, read-only
// afterwards. Main thread only.
//
// Every dispatcher bound-checks its id: an id outside the registered range never indexes a
// table. Ids that come from outside data (CreateNode) are rejected with a logged error.
class PNodeFactory {
 public:
  static constexpr int kMaxTypes = 512;

  using CreateFn = PNode* (*)();
  using IsOfTypeFn = bool (*)(int typeId);
  using SizeFn = int (*)(PStream* stream, PNode* node);
  using WriteFn = void (*)(PStream* stream, PNode* node);
  using ReadFn = void (*)(PStream* stream, PNode* node);
  using SetAttributeFn = int (*)(PNode* node, const char* name, const void* value);
  using GetAttributeFn = void* (*)(PNode* node, const char* name);
  using AttributeTypeFn = int (*)(PNode* node, const char* name);
  using AttributeCountFn = int (*)(PNode* node);
  using AttributeNameFn = const char* (*)(PNode* node, int index);
  using AttributeRowFn = const PAttrRow* (*)(PNode* node, const char* name);

  PNodeFactory();
  virtual ~PNodeFactory();
  PNodeFactory(const PNodeFactory&) = delete;
  PNodeFactory& operator=(const PNodeFactory&) = delete;

  // Each stores the callback at the id's low 16 bits and returns those bits; a later call
  // for the same id replaces the callback. Bits of kMaxTypes or more are refused (logged).
  // A described class's attribute members ask for its size, write and read callbacks only
  // when its description gives it a block of its own.
  int SetCreateCallback(int typeId, CreateFn fn);
  int SetIsOfTypeCallback(int typeId, IsOfTypeFn fn);
  int SetSizeCallback(int typeId, SizeFn fn);
  int SetWriteCallback(int typeId, WriteFn fn);
  int SetReadCallback(int typeId, ReadFn fn);
  int SetSetAttributeCallback(int typeId, SetAttributeFn fn);
  int SetGetAttributeCallback(int typeId, GetAttributeFn fn);
  int SetAttributeTypeCallback(int typeId, AttributeTypeFn fn);
  int SetAttributeCountCallback(int typeId, AttributeCountFn fn);
  int SetAttributeNameCallback(int typeId, AttributeNameFn fn);
  int SetAttributeRowCallback(int typeId, AttributeRowFn fn);

  // A new unnamed node of the class, or null when the class has no create callback. An id
  // that is not registered (0, negative, past the last registered) is logged and gives null.
  PNode* CreateNode(int typeId);
  // FindTypeId, then CreateNode; an unknown name gives null without a log line.
  PNode* CreateNodeByTypeName(const char* className);

  // Whether the class classId is typeId or derives from it; false without a callback.
  bool IsTypeOf(int classId, int typeId) const;

  // The block of one class of the node's chain, by an explicit class id. A class without
  // block callbacks has an empty block (size 0, nothing written or read).
  int GetAttributesSize(PNode* node, PStream* stream, int classId) const;
  void WriteAttributes(PStream* stream, PNode* node, int classId) const;
  void ReadAttributes(PStream* stream, PNode* node, int classId) const {
    if (classId >= 0 && classId < kMaxTypes && m_read[classId] != nullptr) {
      m_read[classId](stream, node);
    }
  }

  // Attribute access through the callbacks of the node's own class (its GetUpperType).
  // Without a callback: null, 0, 1000, -1 and "unknown".
  void* GetAttribute(PNode* node, const char* name) const;
  int SetAttribute(PNode* node, const char* name, const void* value) const;
  int GetAttributeType(PNode* node, const char* name) const;
  int GetAttributeCount(PNode* node) const;
  const char* GetAttributeName(PNode* node, int index) const;
  // The row whose get answers GetAttribute for the name: its list operations walk and clear
  // a list attribute's object whatever its array type. Null without a row or a callback.
  const PAttrRow* GetAttributeRow(PNode* node, const char* name) const;

  // Type-name registry. RegisterTypeName adds "Unknown" first when the list is empty and
  // returns the new id (1, 2, ...); a name that would get id kMaxTypes is refused with a
  // logged error and gives 0. FindTypeId: first exact match, 0 for none. GetTypeNameById:
  // "Unknown" for an id outside the list.
  int RegisterTypeName(const char* className);
  int FindTypeId(const char* className) const;
  const char* GetTypeNameById(int typeId) const;
  // Registered classes ("Unknown" not counted): the last id handed out.
  int GetTypeCount() const { return m_typeCount; }
  // Changes whenever a name is registered or the registry is reset, so an id found by
  // name may be kept while it stays the same.
  uint32_t GetNamesVersion() const { return m_namesVersion; }

  // The callbacks stored for one id (null when none or out of range); for checks.
  CreateFn GetCreateCallback(int typeId) const;
  AttributeTypeFn GetAttributeTypeCallback(int typeId) const;

  // Empties every table and the name list (tests; the program never unregisters).
  void Reset();

  // CreateNode makes only the classes the filter admits (by class name); any other class is
  // refused with a logged warning and gives null. The default admits every class; null
  // restores it.
  using CreateFilterFn = bool (*)(const char* className);
  static bool AdmitEveryClass(const char*) { return true; }
  void SetCreateFilter(CreateFilterFn filter) {
    m_createFilter = filter != nullptr ? filter : &AdmitEveryClass;
  }
  CreateFilterFn GetCreateFilter() const { return m_createFilter; }

 private:
  bool IsRegistered(int typeId) const { return typeId > 0 && typeId <= m_typeCount; }
  static uint32_t HashName(const char* name);
  // Adds the id to the name index unless an earlier id has the same name.
  void IndexName(int typeId);

  // Open-addressed name index: slot = hash & (kNameSlots - 1), probing onwards; 0 = empty.
  static constexpr int kNameSlots = 2 * kMaxTypes;
  uint16_t m_nameSlots[kNameSlots];
  uint32_t m_nameHashes[kMaxTypes];

  CreateFn m_create[kMaxTypes];
  IsOfTypeFn m_isOfType[kMaxTypes];
  SizeFn m_size[kMaxTypes];
  WriteFn m_write[kMaxTypes];
  ReadFn m_read[kMaxTypes];
  SetAttributeFn m_setAttribute[kMaxTypes];
  GetAttributeFn m_getAttribute[kMaxTypes];
  AttributeTypeFn m_attributeType[kMaxTypes];
  AttributeCountFn m_attributeCount[kMaxTypes];
  AttributeNameFn m_attributeName[kMaxTypes];
  AttributeRowFn m_attributeRow[kMaxTypes];

  PStringArray m_typeNames;
  int m_typeCount = 0;
  uint32_t m_namesVersion = 0;
  CreateFilterFn m_createFilter = &AdmitEveryClass;
};

// Sets the process-wide factory's create filter for its scope and restores the one before.
class PNodeCreateFilterScope {
 public:
  explicit PNodeCreateFilterScope(PNodeFactory::CreateFilterFn filter);
  ~PNodeCreateFilterScope();
  PNodeCreateFilterScope(const PNodeCreateFilterScope&) = delete;
  PNodeCreateFilterScope& operator=(const PNodeCreateFilterScope&) = delete;

 private:
  PNodeFactory::CreateFilterFn m_previous;
};

// The process-wide factory, made at the first call. Static storage that is never destroyed:
// nodes and handles may outlive other statics.
inline PNodeFactory* GetNodeFactory() {
  alignas(PNodeFactory) static unsigned char storage[sizeof(PNodeFactory)];
  static PNodeFactory* factory = new (storage) PNodeFactory();
  return factory;
}

// The type-name registry of the process-wide factory.
int RegisterTypeName(const char* className);
int FindTypeId(const char* className);
const char* GetTypeNameById(int typeId);
