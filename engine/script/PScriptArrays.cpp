/*
 * Lets scripts work on engine arrays in place, through small Python objects that hold the array's
 * address, its owner and the owner's serial. Each method parses its arguments, checks that the
 * owner is still alive and only then touches the array. Node arrays go through a table of
 * operations and can be changed; text and float arrays are accessed directly and can only be read.
 * PScriptStartArrayTypes must have succeeded before a view is created, since the views are
 * allocated from the types it makes.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <cstring>

#include "core/PStdArray.h"
#include "core/PStringArray.h"
#include "engine/PEngineLog.h"
#include "engine/script/PScriptBinding.h"

// "PNodeArray", "PStringArray" and "PFloatArray": views on an engine array that belongs to a node. The view
// keeps the owner's handle: once the owner is deleted the view has no array (getters answer
// None, 0 or -1, changes do nothing). Indexes are checked: outside the array a getter answers
// None and a change does nothing, with a logged warning.
namespace {

// The object header comes first, which is what makes the casts between PyObject* and this struct
// work. The view owns none of what it points to. The array is untyped here; only the operations
// table knows its real type.
struct NodeArrayObject {
  PyObject_HEAD void* array;
  const PScriptArrayOps* ops;
  // Null for an array without an owner to watch; such a view always counts as alive.
  PNode* owner;
  std::uint64_t serial;
};

// A view on a node's array of values (texts or floats).
template <class A>
struct ValueArrayObject {
  PyObject_HEAD A* array;
  PNode* owner;
  std::uint64_t serial;
};
using StringArrayObject = ValueArrayObject<PStringArray>;
using FloatArrayObject = ValueArrayObject<PStdArray<float>>;

// Null until PScriptStartArrayTypes and again after PScriptStopArrayTypes.
PyTypeObject* g_nodeArrayType = nullptr;
PyTypeObject* g_stringArrayType = nullptr;
PyTypeObject* g_floatArrayType = nullptr;

// The stored owner may already be deleted, so it is only compared, never dereferenced. Looking it
// up by serial means that a new node at the same address does not pass on its address alone.
bool OwnerAlive(PNode* owner, std::uint64_t serial) {
  return owner == nullptr || PLiveNodes::Find(serial) == owner;
}

// The viewed array, or null when its owner is gone.
void* Array(PyObject* self) {
  // Call this afresh in each method and do not keep the result, because the owner can be deleted
  // between two script calls.
  auto* a = reinterpret_cast<NodeArrayObject*>(self);
  return a->array != nullptr && OwnerAlive(a->owner, a->serial) ? a->array : nullptr;
}
const PScriptArrayOps& Ops(PyObject* self) {
  return *reinterpret_cast<NodeArrayObject*>(self)->ops;
}
// Not checked here: callers use it only after Array has returned an array, which shows that the
// owner is alive.
PNode* Owner(PyObject* self) { return reinterpret_cast<NodeArrayObject*>(self)->owner; }

bool InRange(const char* method, int index, int count) {
  // With a count of 3, indexes 0 to 2 pass, while -1 and 3 are logged and refused. Negative
  // indexes do not count from the end as they do in Python lists.
  if (index >= 0 && index < count) {
    return true;
  }
  PENGINE_WARNING("PNodeArray.%s: index %d outside the array of %d", method, index, count);
  return false;
}

PyObject* NodeOrNone(PNode* node) { return PScriptWrapNodeOrNone(node, PNode::s_typeId); }

PyObject* ArrayGet(PyObject* self, PyObject* args) {
  int index = 0;
  // On a mismatch the parser has already set the Python exception, and returning null raises it in
  // the script.
  if (!PyArg_ParseTuple(args, "i:Get", &index)) {
    return nullptr;
  }
  void* array = Array(self);
  if (array == nullptr || !InRange("Get", index, Ops(self).count(array))) {
    Py_RETURN_NONE;
  }
  return NodeOrNone(Ops(self).get(array, index));
}

PyObject* ArrayGetSize(PyObject* self, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":GetSize")) {
    return nullptr;
  }
  void* array = Array(self);
  return PyLong_FromLong(array != nullptr ? Ops(self).count(array) : 0);
}

PyObject* ArrayReset(PyObject* self, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":Reset")) {
    return nullptr;
  }
  if (void* array = Array(self)) {
    Ops(self).reset(array, Owner(self));
  }
  // The answer is 1 even when the owner is gone and nothing was reset.
  return PyLong_FromLong(1);
}

PyObject* ArrayGetByName(PyObject* self, PyObject* args) {
  const char* name = nullptr;
  PyObject* text = nullptr;
  if (!PyArg_ParseTuple(args, "O:GetByName", &text)) {
    return nullptr;
  }
  PyObject* keep = nullptr;
  if (!PScriptText(text, "GetByName", 1, name, keep)) {
    return nullptr;
  }
  PNode* found = nullptr;
  if (void* array = Array(self)) {
    // Stops at the first match in array order, skipping empty elements. The comparison is
    // case-sensitive.
    for (int i = 0, n = Ops(self).count(array); i < n && found == nullptr; ++i) {
      PNode* node = Ops(self).get(array, i);
      if (node != nullptr && std::strcmp(node->GetName(), name) == 0) {
        found = node;
      }
    }
  }
  // Released only after the last use of name, whose characters it may hold.
  Py_XDECREF(keep);
  return NodeOrNone(found);
}

PyObject* ArrayGetByType(PyObject* self, PyObject* args) {
  int typeId = 0;
  if (!PyArg_ParseTuple(args, "i:GetByType", &typeId)) {
    return nullptr;
  }
  if (void* array = Array(self)) {
    for (int i = 0, n = Ops(self).count(array); i < n; ++i) {
      PNode* node = Ops(self).get(array, i);
      if (node != nullptr && node->IsOfType(typeId)) {
        // The first matching node in array order wins; later ones are not looked at.
        return NodeOrNone(node);
      }
    }
  }
  Py_RETURN_NONE;
}

PyObject* ArrayGetIndex(PyObject* self, PyObject* args) {
  PyObject* object = nullptr;
  PNode* node = nullptr;
  // The order matters: object is filled by the parser before the second check reads it.
  if (!PyArg_ParseTuple(args, "O:GetIndex", &object) ||
      !PScriptNodeArgument(object, "GetIndex", 1, node)) {
    return nullptr;
  }
  void* array = Array(self);
  return PyLong_FromLong(array != nullptr ? Ops(self).indexOf(array, node) : -1);
}

PyObject* ArrayRemove(PyObject* self, PyObject* args) {
  int index = 0;
  if (!PyArg_ParseTuple(args, "i:Remove", &index)) {
    return nullptr;
  }
  void* array = Array(self);
  // The range is checked before the operation is called, so removeAt gets only valid indexes. An
  // index outside still answers 1, after the warning.
  if (array != nullptr && InRange("Remove", index, Ops(self).count(array))) {
    Ops(self).removeAt(array, Owner(self), index);
  }
  return PyLong_FromLong(1);
}

PyObject* ArrayAdd(PyObject* self, PyObject* args) {
  PyObject* object = nullptr;
  PNode* node = nullptr;
  if (!PyArg_ParseTuple(args, "O:Add", &object) || !PScriptNodeArgument(object, "Add", 1, node)) {
    return nullptr;
  }
  void* array = Array(self);
  // A refused node raises a TypeError naming the accepted class. When the owner is gone, add is
  // not called and the script gets 1 without an error.
  if (array != nullptr && !Ops(self).add(array, Owner(self), node)) {
    PyErr_Format(PyExc_TypeError, "Add() argument 1 must be a %s node or None",
                 Ops(self).elementClass());
    return nullptr;
  }
  return PyLong_FromLong(1);
}

// The names are what scripts call, and the null entry ends the table. It has to outlive the type,
// because the interpreter keeps pointers to its entries.
PyMethodDef g_nodeArrayMethods[] = {
    {"Get", &ArrayGet, METH_VARARGS, nullptr},
    {"GetSize", &ArrayGetSize, METH_VARARGS, nullptr},
    {"Reset", &ArrayReset, METH_VARARGS, nullptr},
    {"GetByName", &ArrayGetByName, METH_VARARGS, nullptr},
    {"GetByType", &ArrayGetByType, METH_VARARGS, nullptr},
    {"GetIndex", &ArrayGetIndex, METH_VARARGS, nullptr},
    {"Remove", &ArrayRemove, METH_VARARGS, nullptr},
    {"Add", &ArrayAdd, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// ValueGet picks the overload by array type, so a view on another element type needs its own
// ValueOf.
PyObject* ValueOf(const PStringArray& array, int index) {
  return PScriptString(array.GetAt(index).GetData());
}
PyObject* ValueOf(const PStdArray<float>& array, int index) {
  // Python floats are doubles, so a stored 0.1f shows up in the script as 0.10000000149011612.
  return PyFloat_FromDouble(array.GetAt(index));
}

// Get and GetSize of the value arrays; Name is the script type's name for the warnings.
template <class A>
PyObject* ValueGet(PyObject* self, PyObject* args) {
  int index = 0;
  if (!PyArg_ParseTuple(args, "i:Get", &index)) {
    return nullptr;
  }
  auto* a = reinterpret_cast<ValueArrayObject<A>*>(self);
  // Checked before GetCount, which would otherwise read an array that went away with its owner.
  if (a->array == nullptr || !OwnerAlive(a->owner, a->serial)) {
    Py_RETURN_NONE;
  }
  if (index < 0 || index >= a->array->GetCount()) {
    // The type's own name goes into the message, so one template serves both value arrays.
    PENGINE_WARNING("%s.Get: index %d outside the array of %d", Py_TYPE(self)->tp_name, index,
                    a->array->GetCount());
    Py_RETURN_NONE;
  }
  return ValueOf(*a->array, index);
}

template <class A>
PyObject* ValueGetSize(PyObject* self, PyObject* args) {
  if (!PyArg_ParseTuple(args, ":GetSize")) {
    return nullptr;
  }
  auto* a = reinterpret_cast<ValueArrayObject<A>*>(self);
  bool alive = a->array != nullptr && OwnerAlive(a->owner, a->serial);
  return PyLong_FromLong(alive ? a->array->GetCount() : 0);
}

// Only getters are listed here and in the float table, which is what makes these views read-only
// for scripts.
PyMethodDef g_stringArrayMethods[] = {
    {"Get", &ValueGet<PStringArray>, METH_VARARGS, nullptr},
    {"GetSize", &ValueGetSize<PStringArray>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef g_floatArrayMethods[] = {
    {"Get", &ValueGet<PStdArray<float>>, METH_VARARGS, nullptr},
    {"GetSize", &ValueGetSize<PStdArray<float>>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Each instance holds a reference to its type. The type is read before the memory is freed and
// released afterwards, since self is gone by then. The array and its owner are left alone.
void Dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

PyType_Slot g_nodeArraySlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&Dealloc)},
    {Py_tp_methods, g_nodeArrayMethods},
    {0, nullptr},
};

PyType_Slot g_stringArraySlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&Dealloc)},
    {Py_tp_methods, g_stringArrayMethods},
    {0, nullptr},
};

PyType_Slot g_floatArraySlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&Dealloc)},
    {Py_tp_methods, g_floatArrayMethods},
    {0, nullptr},
};

}  // namespace

// Returns a new reference, or null with the error pending. PyObject_New leaves the fields after
// the header unset, so each one must be assigned here. Only the address of ops is stored, so the
// table must outlive the view.
PyObject* PScriptNewNodeArray(void* array, const PScriptArrayOps* ops, PNode* owner) {
  NodeArrayObject* a = PyObject_New(NodeArrayObject, g_nodeArrayType);
  if (a == nullptr) {
    return nullptr;
  }
  a->array = array;
  a->ops = ops;
  a->owner = owner;
  a->serial = owner != nullptr ? owner->GetSerial() : 0;
  return reinterpret_cast<PyObject*>(a);
}

namespace {
template <class A>
PyObject* NewValueArray(PyTypeObject* type, A* array, PNode* owner) {
  auto* a = PyObject_New(ValueArrayObject<A>, type);
  if (a == nullptr) {
    return nullptr;
  }
  a->array = array;
  a->owner = owner;
  // Taken while the owner is known to be alive; OwnerAlive later looks the node up by this number.
  a->serial = owner != nullptr ? owner->GetSerial() : 0;
  return reinterpret_cast<PyObject*>(a);
}
}  // namespace

PyObject* PScriptNewStringArray(PStringArray* array, PNode* owner) {
  return NewValueArray(g_stringArrayType, array, owner);
}

PyObject* PScriptNewFloatArray(PStdArray<float>* array, PNode* owner) {
  return NewValueArray(g_floatArrayType, array, owner);
}

// Makes only the types that are still missing, so it can be called again: if just the float type
// failed, the next call tries that one alone. The sizes passed must match the structs, since
// instances are allocated with them.
bool PScriptStartArrayTypes() {
  if (g_nodeArrayType == nullptr) {
    g_nodeArrayType = PScriptMakeType("PNodeArray", int(sizeof(NodeArrayObject)),
                                      Py_TPFLAGS_DEFAULT, g_nodeArraySlots);
  }
  if (g_stringArrayType == nullptr) {
    g_stringArrayType = PScriptMakeType("PStringArray", int(sizeof(StringArrayObject)),
                                        Py_TPFLAGS_DEFAULT, g_stringArraySlots);
  }
  if (g_floatArrayType == nullptr) {
    g_floatArrayType = PScriptMakeType("PFloatArray", int(sizeof(FloatArrayObject)),
                                       Py_TPFLAGS_DEFAULT, g_floatArraySlots);
  }
  return g_nodeArrayType != nullptr && g_stringArrayType != nullptr && g_floatArrayType != nullptr;
}

// Drops only these references; a view still held by a script keeps its type alive through its own.
// The pointers become null, so a later start makes new types.
void PScriptStopArrayTypes() {
  Py_CLEAR(g_nodeArrayType);
  Py_CLEAR(g_stringArrayType);
  Py_CLEAR(g_floatArrayType);
}
