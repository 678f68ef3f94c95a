/*
 * Keeps per-class callback tables indexed by type id, and a registry that hands out those ids and
 * maps class names to them. A class gets its id from RegisterTypeName, and the setters then fill
 * its table entries. Creation goes through the id, a registration check and the current create
 * filter. Attribute calls pick their callback by the node's upper type, size and write calls by an
 * explicit class id. Name lookup uses an open-addressed hash table beside the name list, and Reset
 * empties the callbacks and names together.
 */
#include "engine/PNodeFactory.h"

#include <cstring>
#include <new>

#include "engine/PAttributeTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"

namespace {

const char kUnknownName[] = "Unknown";

// Low 16 bits of a setter's id; false (logged) when they are past the tables.
bool TableIndex(int typeId, const char* table, int& index) {
  // Masking drops the high bits, so 0x10005 is stored at index 5 and -1 becomes 65535. Lookups
  // through Slot do not mask, so callers must pass the plain index there.
  index = typeId & 0xffff;
  if (index < PNodeFactory::kMaxTypes) {
    return true;
  }
  PENGINE_ERROR("node factory: %s callback for type id %d refused (tables hold %d ids)", table,
                index, PNodeFactory::kMaxTypes);
  return false;
}

// Returns the masked index whether or not the callback was stored; a refusal shows only in the
// log. Storing again under the same id replaces the earlier callback, and the id need not be
// registered yet.
template <class Fn>
int Store(Fn (&table)[PNodeFactory::kMaxTypes], int typeId, Fn fn, const char* name) {
  int index;
  if (TableIndex(typeId, name, index)) {
    table[index] = fn;
  }
  return index;
}

// Index into a table for an id from a caller, or -1.
inline int Slot(int typeId) {
  return typeId >= 0 && typeId < PNodeFactory::kMaxTypes ? typeId : -1;
}

// An id out of range and an entry that was never set both give null, so callers need a single test
// before falling back.
template <class Fn>
Fn At(const Fn (&table)[PNodeFactory::kMaxTypes], int typeId) {
  int i = Slot(typeId);
  return i < 0 ? nullptr : table[i];
}

}  // namespace

PNodeFactory::PNodeFactory() { Reset(); }

PNodeFactory::~PNodeFactory() = default;

// The create filter is left as it is. m_nameHashes needs no clearing, because an entry is read
// only through a non-zero name slot, and IndexName writes the hash before it fills the slot.
void PNodeFactory::Reset() {
  for (int i = 0; i < kMaxTypes; ++i) {
    m_create[i] = nullptr;
    m_isOfType[i] = nullptr;
    m_size[i] = nullptr;
    m_write[i] = nullptr;
    m_read[i] = nullptr;
    m_setAttribute[i] = nullptr;
    m_getAttribute[i] = nullptr;
    m_attributeType[i] = nullptr;
    m_attributeCount[i] = nullptr;
    m_attributeName[i] = nullptr;
    m_attributeRow[i] = nullptr;
  }
  for (uint16_t& slot : m_nameSlots) {
    slot = 0;
  }
  m_typeNames.Clear();
  m_typeCount = 0;
  // Counts on instead of restarting, so a version number taken before the reset no longer matches.
  ++m_namesVersion;
}

int PNodeFactory::SetCreateCallback(int typeId, CreateFn fn) {
  return Store(m_create, typeId, fn, "create");
}
int PNodeFactory::SetIsOfTypeCallback(int typeId, IsOfTypeFn fn) {
  return Store(m_isOfType, typeId, fn, "is-of-type");
}
int PNodeFactory::SetSizeCallback(int typeId, SizeFn fn) {
  return Store(m_size, typeId, fn, "size");
}
int PNodeFactory::SetWriteCallback(int typeId, WriteFn fn) {
  return Store(m_write, typeId, fn, "write");
}
int PNodeFactory::SetReadCallback(int typeId, ReadFn fn) {
  return Store(m_read, typeId, fn, "read");
}
int PNodeFactory::SetSetAttributeCallback(int typeId, SetAttributeFn fn) {
  return Store(m_setAttribute, typeId, fn, "set attribute");
}
int PNodeFactory::SetGetAttributeCallback(int typeId, GetAttributeFn fn) {
  return Store(m_getAttribute, typeId, fn, "get attribute");
}
int PNodeFactory::SetAttributeTypeCallback(int typeId, AttributeTypeFn fn) {
  return Store(m_attributeType, typeId, fn, "attribute type");
}
int PNodeFactory::SetAttributeCountCallback(int typeId, AttributeCountFn fn) {
  return Store(m_attributeCount, typeId, fn, "attribute count");
}
int PNodeFactory::SetAttributeNameCallback(int typeId, AttributeNameFn fn) {
  return Store(m_attributeName, typeId, fn, "attribute name");
}
int PNodeFactory::SetAttributeRowCallback(int typeId, AttributeRowFn fn) {
  return Store(m_attributeRow, typeId, fn, "attribute row");
}

PNode* PNodeFactory::CreateNode(int typeId) {
  if (!IsRegistered(typeId)) {
    PENGINE_ERROR("node factory: type id %d is not registered (%d classes)", typeId, m_typeCount);
    return nullptr;
  }
  // Indexes the table directly, without At, so it depends on the IsRegistered check above to keep
  // the id in range.
  CreateFn fn = m_create[typeId];
  // The default filter admits every class: the name is looked up only for another one.
  if (fn != nullptr && m_createFilter != &AdmitEveryClass &&
      !m_createFilter(GetTypeNameById(typeId))) {
    PENGINE_WARNING("node factory: class '%s' may not be created here; refused",
                    GetTypeNameById(typeId));
    return nullptr;
  }
  // A registered class with no create callback ends here with null, without a log line and without
  // the filter being asked.
  return fn != nullptr ? fn() : nullptr;
}

// The old filter is saved in the initializer list, before the body replaces it. Nested scopes must
// end in reverse order, or a destructor puts back the wrong filter.
PNodeCreateFilterScope::PNodeCreateFilterScope(PNodeFactory::CreateFilterFn filter)
    : m_previous(GetNodeFactory()->GetCreateFilter()) {
  GetNodeFactory()->SetCreateFilter(filter);
}

PNodeCreateFilterScope::~PNodeCreateFilterScope() { GetNodeFactory()->SetCreateFilter(m_previous); }

// Id 0 stands for "not found", so an unknown or null name gives null without reaching CreateNode
// and its error log.
PNode* PNodeFactory::CreateNodeByTypeName(const char* className) {
  int typeId = FindTypeId(className);
  return typeId != 0 ? CreateNode(typeId) : nullptr;
}

bool PNodeFactory::IsTypeOf(int classId, int typeId) const {
  IsOfTypeFn fn = At(m_isOfType, classId);
  return fn != nullptr && fn(typeId);
}

int PNodeFactory::GetAttributesSize(PNode* node, PStream* stream, int classId) const {
  SizeFn fn = At(m_size, classId);
  return fn != nullptr ? fn(stream, node) : 0;
}

void PNodeFactory::WriteAttributes(PStream* stream, PNode* node, int classId) const {
  if (WriteFn fn = At(m_write, classId)) {
    fn(stream, node);
  }
}

// The node is dereferenced to choose the callback, so it must not be null; the same holds for the
// other attribute calls below.
void* PNodeFactory::GetAttribute(PNode* node, const char* name) const {
  GetAttributeFn fn = At(m_getAttribute, node->GetUpperType());
  return fn != nullptr ? fn(node, name) : nullptr;
}

int PNodeFactory::SetAttribute(PNode* node, const char* name, const void* value) const {
  SetAttributeFn fn = At(m_setAttribute, node->GetUpperType());
  return fn != nullptr ? fn(node, name, value) : 0;
}

int PNodeFactory::GetAttributeType(PNode* node, const char* name) const {
  AttributeTypeFn fn = At(m_attributeType, node->GetUpperType());
  return fn != nullptr ? fn(node, name) : ATTRTYPE_UNKNOWN;
}

// -1 means the class has no count callback, which keeps it apart from a count of 0.
int PNodeFactory::GetAttributeCount(PNode* node) const {
  AttributeCountFn fn = At(m_attributeCount, node->GetUpperType());
  return fn != nullptr ? fn(node) : -1;
}

const char* PNodeFactory::GetAttributeName(PNode* node, int index) const {
  AttributeNameFn fn = At(m_attributeName, node->GetUpperType());
  return fn != nullptr ? fn(node, index) : "unknown";
}

const PAttrRow* PNodeFactory::GetAttributeRow(PNode* node, const char* name) const {
  AttributeRowFn fn = At(m_attributeRow, node->GetUpperType());
  return fn != nullptr ? fn(node, name) : nullptr;
}

int PNodeFactory::RegisterTypeName(const char* className) {
  // Id 0 is reserved, so usable ids run from 1 to kMaxTypes - 1.
  if (m_typeCount + 1 >= kMaxTypes) {
    PENGINE_ERROR("node factory: class %s refused, all %d type ids are taken",
                  className != nullptr ? className : "(null)", kMaxTypes - 1);
    return 0;
  }
  // The placeholder takes position 0 of the list, so a name's position equals its id: the first
  // class lands at 1, just as m_typeCount becomes 1. It is added here because Reset leaves the
  // list empty.
  if (m_typeNames.GetCount() == 0) {
    m_typeNames.Add(kUnknownName);
  }
  m_typeNames.Add(className != nullptr ? className : "");
  ++m_typeCount;
  ++m_namesVersion;
  // Must follow the Add and the count change, since IndexName reads the name back from the list by
  // its id.
  IndexName(m_typeCount);
  return m_typeCount;
}

// 32-bit FNV-1a; "a" gives 0xE40C292C. Bytes are read as unsigned so that characters above 127
// hash alike whether char is signed or not. The name must not be null.
uint32_t PNodeFactory::HashName(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    h = (h ^ *p) * 16777619u;
  }
  return h;
}

// Linear probing: if a hash maps to slot 7 and another name holds it, slot 8 is tried next. The
// mask needs kNameSlots to be a power of two, and the loop needs a free slot to stop at. Slots are
// never emptied singly, since a gap would hide names stored after it.
void PNodeFactory::IndexName(int typeId) {
  const PString& name = m_typeNames.GetAt(typeId);
  const char* text = name.c_str();
  uint32_t hash = HashName(text);
  m_nameHashes[typeId] = hash;
  if (std::strcmp(text, kUnknownName) == 0) {
    return;  // the name of id 0 always finds 0
  }
  for (uint32_t i = hash;; ++i) {
    uint16_t& slot = m_nameSlots[i & (kNameSlots - 1)];
    if (slot == 0) {
      slot = uint16_t(typeId);
      return;
    }
    // Comparing hashes first avoids most string compares. A repeated name still has its own id and
    // list entry, but FindTypeId keeps returning the first one.
    if (m_nameHashes[slot] == hash && std::strcmp(m_typeNames.GetAt(slot).c_str(), text) == 0) {
      return;  // the first id of a name keeps it
    }
  }
}

// Must probe in the same order as IndexName. The first empty slot proves the name absent, because
// insertion would have used it.
int PNodeFactory::FindTypeId(const char* className) const {
  if (className == nullptr) {
    return 0;
  }
  uint32_t hash = HashName(className);
  for (uint32_t i = hash;; ++i) {
    uint16_t id = m_nameSlots[i & (kNameSlots - 1)];
    if (id == 0) {
      return 0;
    }
    if (m_nameHashes[id] == hash && std::strcmp(m_typeNames.GetAt(id).c_str(), className) == 0) {
      return id;
    }
  }
}

// Ids out of range get the placeholder name, so the result can go straight into a log message even
// for a bad id.
const char* PNodeFactory::GetTypeNameById(int typeId) const {
  if (typeId < 0 || typeId >= m_typeNames.GetCount()) {
    return kUnknownName;
  }
  return m_typeNames.GetAt(typeId).c_str();
}

PNodeFactory::CreateFn PNodeFactory::GetCreateCallback(int typeId) const {
  return At(m_create, typeId);
}

PNodeFactory::AttributeTypeFn PNodeFactory::GetAttributeTypeCallback(int typeId) const {
  return At(m_attributeType, typeId);
}

// The free functions work on the factory that GetNodeFactory returns, so their ids belong to that
// instance and not to a separately constructed one.
int RegisterTypeName(const char* className) {
  return GetNodeFactory()->RegisterTypeName(className);
}

int FindTypeId(const char* className) { return GetNodeFactory()->FindTypeId(className); }

const char* GetTypeNameById(int typeId) { return GetNodeFactory()->GetTypeNameById(typeId); }
