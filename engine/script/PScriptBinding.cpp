/*
 * Keeps method tables and stale flags by type id and a list of module functions, and serves
 * attribute access on node handles from them. RegisterSet flattens classes with MakeTable;
 * PScriptBuildModuleMethods turns the collected rows into the interpreter's method array. An
 * attribute read enters at NodeGetAttr, tries the bound-method cache, then LookUpAttr's row cache,
 * then the table's name index, and ends in a method object from PScriptBindRow. The caches hold
 * rows taken from the tables, so changing a table while the interpreter runs has to clear them.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/MemMgr/MemMgr.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeClass.h"
#include "engine/PNodeFactory.h"
#include "engine/script/PScriptBinding.h"

namespace {

struct ModuleRow {
  char* name;
  PScriptFunction function;
  int flags;
};

// Indexed by type id. Slot 0 stays empty because ValidId refuses id 0, and a null slot means the
// type has no script methods.
const PScriptMethodTable* g_tables[PScriptBinding::kMaxTypes];
bool g_staleRaises[PScriptBinding::kMaxTypes];
// Tables made by MakeTable, freed by ResetRegistrations.
PScriptMethodTable** g_madeTables = nullptr;
int g_madeCount = 0;
int g_madeCapacity = 0;

ModuleRow g_moduleRows[PScriptBinding::kMaxModuleRows];
int g_moduleCount = 0;

// Per type id, made on first use once the interpreter runs: the script type, and the index of
// its table (name -> row, the first row of each name, so own rows hide inherited ones).
PyTypeObject* g_nodeTypes[PScriptBinding::kMaxTypes];
char* g_nodeTypeNames[PScriptBinding::kMaxTypes];
PyObject* g_tableIndex[PScriptBinding::kMaxTypes];
PyObject* g_methodsName = nullptr;  // "__methods__"

// The recent lookups: (name object, type id) -> row, direct-mapped. Each entry holds a
// reference on its name, so no other string can take its address while it is cached.
struct LookupEntry {
  PyObject* name;
  int typeId;
  const PScriptRow* row;
};
constexpr int kLookupEntries = 256;
LookupEntry g_lookup[kLookupEntries];

LookupEntry& LookupSlot(PyObject* name, int typeId) {
  // The shift drops the low address bits, which alignment leaves alike, and the type id is mixed
  // in to spread one name's types over the slots. With name at 0x1000, type 1 gives 0x100 ^ 0x9e37
  // = 0x9f37, slot 0x37 (55), and type 2 gives 0x13d6e, slot 0x6e (110).
  auto key = std::uintptr_t(name) >> 4 ^ std::uintptr_t(typeId) * 0x9e37u;
  return g_lookup[key % kLookupEntries];
}

// Recently bound rows, by (script object, name): a loop calling one method of one handle gets
// the same method object each time instead of a new one per call. Each entry holds a reference
// on its name and on its method (which holds its script object), so no other object can take
// either address while it is cached.
struct BoundEntry {
  PyObject* self;
  PyObject* name;
  PyObject* method;
};
constexpr int kBoundEntries = 256;
BoundEntry g_bound[kBoundEntries];

BoundEntry& BoundSlot(PyObject* self, PyObject* name) {
  auto key = (std::uintptr_t(self) >> 4) ^ (std::uintptr_t(name) >> 4) * 0x9e37u;
  return g_bound[key % kBoundEntries];
}

// Binds row to self for the name and keeps the method in the name's entry.
PyObject* BindAndKeep(PyObject* self, PyObject* name, const PScriptRow* row) {
  PyObject* method = PScriptBindRow(self, row);
  if (method == nullptr) {
    return nullptr;
  }
  BoundEntry& entry = BoundSlot(self, name);
  BoundEntry old = entry;
  Py_INCREF(name);
  Py_INCREF(method);
  entry = {self, name, method};
  // Released once the entry is set: the old method may hold the last reference on its object.
  Py_XDECREF(old.name);
  Py_XDECREF(old.method);
  return method;
}

void ClearLookups() {
  for (LookupEntry& entry : g_lookup) {
    Py_CLEAR(entry.name);
    entry.row = nullptr;
  }
  for (BoundEntry& entry : g_bound) {
    BoundEntry old = entry;
    // Emptied before the references go, because dropping a method can free its handle and the slot
    // must not point at it by then.
    entry = {};
    Py_XDECREF(old.name);
    Py_XDECREF(old.method);
  }
}

bool ValidId(int typeId) { return typeId > 0 && typeId < PScriptBinding::kMaxTypes; }

char* CopyText(const char* text, int heap) {
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(PHeapManager::Alloc(n, heap));
  if (copy != nullptr) {
    std::memcpy(copy, text, n);
  }
  return copy;
}

// Releases interpreter objects, so it may only run while the interpreter does.
void ClearIndexes() {
  for (PyObject*& index : g_tableIndex) {
    Py_CLEAR(index);
  }
  ClearLookups();
}

// Class functions, one pair per type id (a module function has no other way to know its class).
template <int Id>
PyObject* CreateClass(PyObject*, PyObject* args) {
  const char* name = nullptr;
  if (!PyArg_ParseTuple(args, "s", &name)) {
    return nullptr;
  }
  // The factory is asked for a node only when it has a callback for this id. Without one the
  // script still gets a handle, on a null node, which answers None to attributes.
  PNode* node = GetNodeFactory()->GetCreateCallback(Id) != nullptr
                    ? GetNodeFactory()->CreateNode(Id)
                    : nullptr;
  if (node != nullptr) {
    node->SetName(name);
  }
  return PScriptWrapNode(node, Id);
}

template <int Id>
PyObject* GetClassType(PyObject*, PyObject*) {
  return PyLong_FromLong(Id);
}

// Instantiates one function per id from 0 to 511, so kCreateFunctions[12] is CreateClass<12> and
// RegisterSet can pick the function by id at run time.
template <std::size_t... I>
constexpr auto MakeCreateTable(std::index_sequence<I...>) {
  return std::array<PScriptFunction, sizeof...(I)>{&CreateClass<int(I)>...};
}
template <std::size_t... I>
constexpr auto MakeTypeTable(std::index_sequence<I...>) {
  return std::array<PScriptFunction, sizeof...(I)>{&GetClassType<int(I)>...};
}
constexpr auto kCreateFunctions =
    MakeCreateTable(std::make_index_sequence<PScriptBinding::kMaxTypes>());
constexpr auto kTypeFunctions =
    MakeTypeTable(std::make_index_sequence<PScriptBinding::kMaxTypes>());

// --- node script types ---------------------------------------------------------------------

void NodeDealloc(PyObject* self) {
  // The type is read first because self is gone after tp_free. An instance of a heap type holds a
  // reference on its type, which is given back last.
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

PyType_Slot g_nodeSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&NodeDealloc)},
    {Py_tp_getattro, reinterpret_cast<void*>(&NodeGetAttr)},
    {0, nullptr},
};

PyTypeObject* NodeType(int typeId) {
  // An id that is out of range, has no name or is reserved as "Unknown" falls back to PNode's
  // type, so such a node still gets a usable handle.
  if (!ValidId(typeId) || GetNodeFactory()->GetTypeNameById(typeId) == nullptr ||
      std::strcmp(GetNodeFactory()->GetTypeNameById(typeId), "Unknown") == 0) {
    typeId = PNode::s_typeId;  // the generic node type
    if (!ValidId(typeId)) {
      PyErr_SetString(PyExc_SystemError, "the node classes are not registered");
      return nullptr;
    }
  }
  if (g_nodeTypes[typeId] == nullptr) {
    // The name copy is made once and kept even when the types are dropped, because tp_name points
    // at it and a surviving handle may still keep its type alive.
    if (g_nodeTypeNames[typeId] == nullptr) {
      g_nodeTypeNames[typeId] = CopyText(GetNodeFactory()->GetTypeNameById(typeId), PHEAP_ARRAYS);
    }
    g_nodeTypes[typeId] = PScriptMakeType(g_nodeTypeNames[typeId], int(sizeof(PScriptNodeObject)),
                                          Py_TPFLAGS_DEFAULT, g_nodeSlots);
  }
  return g_nodeTypes[typeId];
}

// name -> index of the first row of that name in the table of typeId, made on first use.
PyObject* TableIndex(int typeId) {
  if (g_tableIndex[typeId] != nullptr) {
    return g_tableIndex[typeId];
  }
  const PScriptMethodTable* table = g_tables[typeId];
  PyObject* index = PyDict_New();
  if (index == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < table->count; ++i) {
    PyObject* key = PyUnicode_InternFromString(table->rows[i]->name);
    PyObject* row = key != nullptr ? PyLong_FromLong(i) : nullptr;
    // PyDict_SetDefault leaves an existing key alone: with one name at rows 0 and 7, the index
    // keeps 0. The index is stored only once complete, so after a failure the next lookup builds
    // it again.
    int failed = row == nullptr || PyDict_SetDefault(index, key, row) == nullptr;
    Py_XDECREF(key);
    Py_XDECREF(row);
    if (failed) {
      Py_DECREF(index);
      return nullptr;
    }
  }
  g_tableIndex[typeId] = index;
  return index;
}

// Walks the rows and not the index, so a name that a class shares with an upper type is listed
// once for each.
PyObject* MethodNames(const PScriptMethodTable* table) {
  PyObject* names = PyList_New(0);
  for (int i = 0; names != nullptr && i < table->count; ++i) {
    PyObject* name = PyUnicode_FromString(table->rows[i]->name);
    if (name == nullptr || PyList_Append(names, name) < 0) {
      Py_CLEAR(names);
    }
    Py_XDECREF(name);
  }
  return names;
}

}  // namespace

// --- registry and module list --------------------------------------------------------------

void PScriptBinding::SetTypeMethodTable(int typeId, const PScriptMethodTable* table) {
  if (!ValidId(typeId)) {
    PENGINE_ERROR("script bindings: no method table slot for type id %d", typeId);
    return;
  }
  g_tables[typeId] = table;
  // Before the interpreter starts nothing is cached yet. Afterwards the index and the cached rows
  // may come from the table just replaced.
  if (Py_IsInitialized()) {
    Py_CLEAR(g_tableIndex[typeId]);
    ClearLookups();
  }
}

void PScriptBinding::SetStaleHandlesRaise(int typeId) {
  if (ValidId(typeId)) {
    // PScriptWrapNode copies this flag into the handle, so handles made earlier keep their old
    // behaviour.
    g_staleRaises[typeId] = true;
  }
}

const PScriptMethodTable* PScriptBinding::GetTypeMethodTable(int typeId) {
  return ValidId(typeId) ? g_tables[typeId] : nullptr;
}

bool PScriptBinding::AddModuleFunction(const char* name, PScriptFunction function, int flags) {
  if (g_moduleCount == kMaxModuleRows) {
    PENGINE_ERROR("script bindings: the module list is full (%d rows); '%s' is not added",
                  kMaxModuleRows, name != nullptr ? name : "(end)");
    return false;
  }
  ModuleRow& row = g_moduleRows[g_moduleCount++];
  row.name = name != nullptr ? CopyText(name, PHEAP_ARRAYS) : nullptr;
  row.function = name != nullptr ? function : nullptr;
  row.flags = name != nullptr ? flags : 0;
  return true;
}

int PScriptBinding::GetModuleFunctionCount() { return g_moduleCount; }

const char* PScriptBinding::GetModuleFunctionName(int index) {
  return index >= 0 && index < g_moduleCount ? g_moduleRows[index].name : nullptr;
}

PScriptFunction PScriptBinding::GetModuleFunction(int index) {
  return index >= 0 && index < g_moduleCount ? g_moduleRows[index].function : nullptr;
}

// Goes through the class chain twice, first to count the rows and then to fill them in; both loops
// must stop at the same place or the array would be overrun. The rows are pointed to, not copied,
// so the class descriptions must outlive the table.
const PScriptMethodTable* PScriptBinding::MakeTable(const PNodeClassInfo& info) {
  int count = 0;
  for (const PNodeClassInfo* c = &info; c != nullptr;
       c = c->scriptUpper != nullptr ? &c->scriptUpper() : nullptr) {
    int i = 0;
    while (i < c->scriptRowCount && c->scriptRows[i].name != nullptr) {
      ++i;
    }
    count += i;
    // The inner loop stopped early at a row with a null name, which ends the whole chain. With 5
    // rows and the null name at index 3, three rows count and no upper type is visited.
    if (i < c->scriptRowCount) {
      break;  // end of the chain
    }
  }
  // Header and pointer array share one block, so a single Free releases both; with 64-bit
  // pointers, 3 rows need 16 + 24 = 40 bytes.
  auto* table = static_cast<PScriptMethodTable*>(
      PHeapManager::Alloc(sizeof(PScriptMethodTable) + sizeof(PScriptRow*) * count, PHEAP_ARRAYS));
  auto** rows = reinterpret_cast<const PScriptRow**>(table + 1);
  int n = 0;
  for (const PNodeClassInfo* c = &info; c != nullptr;
       c = c->scriptUpper != nullptr ? &c->scriptUpper() : nullptr) {
    int i = 0;
    for (; i < c->scriptRowCount && c->scriptRows[i].name != nullptr; ++i) {
      rows[n++] = &c->scriptRows[i];
    }
    if (i < c->scriptRowCount) {
      break;
    }
  }
  table->rows = rows;
  table->count = count;
  // Grows to 64, 128, 256 and so on. ResetRegistrations sets only the count to zero, so the array
  // and its capacity are used again.
  if (g_madeCount == g_madeCapacity) {
    int capacity = g_madeCapacity == 0 ? 64 : g_madeCapacity * 2;
    g_madeTables = static_cast<PScriptMethodTable**>(
        PHeapManager::Realloc(g_madeTables, sizeof(PScriptMethodTable*) * capacity, PHEAP_ARRAYS));
    g_madeCapacity = capacity;
  }
  g_madeTables[g_madeCount++] = table;
  return table;
}

void PScriptBinding::RegisterSet(const char* const* names, int count, int firstId,
                                 const PNodeClassInfo& (*const* classes)(), int classCount) {
  for (int i = 0; i < count; ++i) {
    int id = firstId + i;
    // Skipped names still use up their id, since the id is firstId + i: with firstId 10, names[2]
    // has id 12 whatever stands before it.
    if (std::strcmp(names[i], "Unknown") == 0 || std::strcmp(names[i], "PNode") == 0) {
      continue;
    }
    if (!ValidId(id)) {
      PENGINE_ERROR("script bindings: class %s has id %d outside the registry", names[i], id);
      continue;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Create%s", names[i]);
    AddModuleFunction(text, kCreateFunctions[id], METH_VARARGS);
    std::snprintf(text, sizeof text, "Get%sType", names[i]);
    AddModuleFunction(text, kTypeFunctions[id], METH_VARARGS);
  }
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < classCount; ++c) {
      const PNodeClassInfo& info = classes[c]();
      if (std::strcmp(info.className, names[i]) != 0) {
        continue;
      }
      // A table stored under another id would give nodes the methods of the wrong class, so a
      // mismatch is logged and no table is stored for this name.
      if (int(*info.typeId) != firstId + i) {
        PENGINE_ERROR("script bindings: class %s has id %d, its list gives %d", info.className,
                      int(*info.typeId), firstId + i);
        break;
      }
      SetTypeMethodTable(firstId + i, MakeTable(info));
      break;
    }
  }
}

void PScriptBinding::ResetRegistrations() {
  for (const PScriptMethodTable*& table : g_tables) {
    table = nullptr;
  }
  for (bool& raises : g_staleRaises) {
    raises = false;
  }
  for (int i = 0; i < g_madeCount; ++i) {
    PHeapManager::Free(g_madeTables[i]);
  }
  g_madeCount = 0;
  for (int i = 0; i < g_moduleCount; ++i) {
    PHeapManager::Free(g_moduleRows[i].name);
  }
  g_moduleCount = 0;
  if (Py_IsInitialized()) {
    ClearIndexes();
  }
}

PyMethodDef* PScriptBuildModuleMethods(const PyMethodDef* extra, int extraCount) {
  int bound = 0;
  // Stops at the first terminating row, so rows added after it do not reach the module.
  while (bound < g_moduleCount && g_moduleRows[bound].name != nullptr) {
    ++bound;
  }
  // The one additional zeroed entry is the sentinel the interpreter needs. With 10 bound and 2
  // extra rows, 13 entries are made: 0 to 9 bound, 10 and 11 extra, 12 zero.
  auto* methods = static_cast<PyMethodDef*>(
      PHeapManager::Calloc(sizeof(PyMethodDef) * (bound + extraCount + 1), PHEAP_ARRAYS));
  for (int i = 0; i < bound; ++i) {
    methods[i].ml_name = CopyText(g_moduleRows[i].name, PHEAP_ARRAYS);
    methods[i].ml_meth = g_moduleRows[i].function;
    methods[i].ml_flags = g_moduleRows[i].flags;
  }
  for (int i = 0; i < extraCount; ++i) {
    methods[bound + i] = extra[i];
  }
  return methods;
}

// --- node script objects -------------------------------------------------------------------

PyObject* PScriptWrapNode(PNode* node, int typeId) {
  PyTypeObject* type = NodeType(typeId);
  if (type == nullptr) {
    return nullptr;
  }
  PScriptNodeObject* object = PyObject_New(PScriptNodeObject, type);
  if (object == nullptr) {
    return nullptr;
  }
  object->node = node;
  object->serial = node != nullptr ? node->GetSerial() : 0;
  const int nodeType = node != nullptr ? node->GetUpperType() : 0;
  // The flag counts if it is set for the requested type or for the node's own, so a node wrapped
  // under a more general type still raises.
  object->raiseWhenStale = node != nullptr && ((ValidId(typeId) && g_staleRaises[typeId]) ||
                                               (ValidId(nodeType) && g_staleRaises[nodeType]));
  return reinterpret_cast<PyObject*>(object);
}

// False means that no error was set and the caller answers None instead. The message splits the
// serial: 0x0000000300000007 reads as id 7, generation 3.
bool PScriptStaleHandleError(PyObject* handle) {
  auto* object = reinterpret_cast<PScriptNodeObject*>(handle);
  if (!object->raiseWhenStale) {
    return false;
  }
  PyErr_Format(PyExc_ReferenceError,
               "stale %s handle: the node of id %u, generation %u, was deleted",
               Py_TYPE(handle)->tp_name, unsigned(object->serial & 0xffffffffu),
               unsigned(object->serial >> 32));
  return true;
}

PyObject* PScriptWrapNodeOrNone(PNode* node, int typeId) {
  if (node == nullptr) {
    Py_RETURN_NONE;
  }
  return PScriptWrapNode(node, typeId);
}

bool PScriptIsNode(PyObject* object) { return Py_TYPE(object)->tp_dealloc == &NodeDealloc; }

PNode* PScriptGetNode(PyObject* object) {
  return PScriptIsNode(object) ? reinterpret_cast<PScriptNodeObject*>(object)->Get() : nullptr;
}

bool PScriptNodeArgument(PyObject* object, const char* function, int position, PNode*& node) {
  if (object == Py_None) {
    node = nullptr;
    return true;
  }
  if (!PScriptIsNode(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument %d must be a node or None, not %.100s", function,
                 position, Py_TYPE(object)->tp_name);
    return false;
  }
  node = reinterpret_cast<PScriptNodeObject*>(object)->Get();
  return true;
}

namespace {

// NodeGetAttr past its kept methods: the node is alive.
[[gnu::noinline]] PyObject* LookUpAttr(PyObject* self, PNode* node, PyObject* name) {
  // The table follows the node's own type id, not the script type of the handle.
  int typeId = node->GetUpperType();
  if (!ValidId(typeId) || g_tables[typeId] == nullptr) {
    Py_RETURN_NONE;
  }
  LookupEntry& entry = LookupSlot(name, typeId);
  if (entry.name == name && entry.typeId == typeId) {
    return BindAndKeep(self, name, entry.row);
  }
  PyObject* index = TableIndex(typeId);
  if (index == nullptr) {
    return nullptr;
  }
  PyObject* found = PyDict_GetItemWithError(index, name);
  if (found != nullptr) {
    const PScriptRow* row = g_tables[typeId]->rows[PyLong_AsLong(found)];
    Py_INCREF(name);
    Py_XSETREF(entry.name, name);
    entry.typeId = typeId;
    entry.row = row;
    return BindAndKeep(self, name, row);
  }
  if (PyErr_Occurred()) {
    return nullptr;
  }
  if (!PyUnicode_Check(name)) {
    Py_RETURN_NONE;
  }
  // The interpreter's own answers: the list of method names and the special names.
  if (g_methodsName == nullptr) {
    g_methodsName = PyUnicode_InternFromString("__methods__");
  }
  if (PyUnicode_Compare(name, g_methodsName) == 0) {
    return MethodNames(g_tables[typeId]);
  }
  Py_ssize_t length = PyUnicode_GET_LENGTH(name);
  // The length test keeps the four tested characters from overlapping: "__x__" has 5 and passes,
  // "____" has 4 and does not.
  if (length > 4 && PyUnicode_READ_CHAR(name, 0) == '_' && PyUnicode_READ_CHAR(name, 1) == '_' &&
      PyUnicode_READ_CHAR(name, length - 1) == '_' &&
      PyUnicode_READ_CHAR(name, length - 2) == '_') {
    PyObject* value = PyObject_GenericGetAttr(self, name);
    if (value != nullptr || !PyErr_ExceptionMatches(PyExc_AttributeError)) {
      return value;
    }
    PyErr_Clear();
  }
  // An unknown name answers None instead of raising, so hasattr in a script cannot tell whether a
  // method exists.
  Py_RETURN_NONE;
}

}  // namespace

PyObject* NodeGetAttr(PyObject* self, PyObject* name) {
  // Checked before the cache, which could otherwise hand out a method for a node that is already
  // deleted.
  PNode* node = reinterpret_cast<PScriptNodeObject*>(self)->Get();
  if (node == nullptr) {
    if (PScriptStaleHandleError(self)) {
      return nullptr;
    }
    Py_RETURN_NONE;
  }
  // A handle's node and class never change, and a change of the tables clears the entries.
  const BoundEntry& bound = BoundSlot(self, name);
  if (bound.self == self && bound.name == name) {
    Py_INCREF(bound.method);
    return bound.method;
  }
  return LookUpAttr(self, node, name);
}

PyTypeObject* PScriptMakeType(const char* name, int basicSize, unsigned flags, PyType_Slot* slots) {
  // The dotted name gives the type its module ("torva"); the plain name stays the one that
  // messages show.
  char dotted[256];
  std::snprintf(dotted, sizeof(dotted), "torva.%s", name);
  PyType_Spec spec{dotted, basicSize, 0, flags, slots};
  auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
  if (type != nullptr) {
    // The type keeps this pointer, so name must live as long as the type.
    type->tp_name = name;
  }
  return type;
}

void PScriptStopNodeTypes() {
  ClearIndexes();
  for (PyTypeObject*& type : g_nodeTypes) {
    Py_CLEAR(type);
  }
  Py_CLEAR(g_methodsName);
}

// Stops at the first group that fails. Node types are not started here, as NodeType makes each on
// first use.
bool PScriptStartTypes() {
  return PScriptStartValueTypes() && PScriptStartArrayTypes() && PScriptStartCallTypes();
}

void PScriptStopTypes() {
  // The cached methods released here may land in the free list of method objects, which
  // PScriptStopCallTypes then empties.
  PScriptStopNodeTypes();
  PScriptStopCallTypes();
  PScriptStopArrayTypes();
  PScriptStopValueTypes();
}
