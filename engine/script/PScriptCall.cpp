/*
 * Turns a script's method call into a call of a native row. PScriptBindRow pairs a handle with a
 * row in a small method object; calling that object enters MethodVectorCall, which reads the node
 * again and passes it to PScriptCallRow. Rows without arguments are called at once, others go
 * through CallWithArguments, which converts arguments by their kind letters, and
 * PScriptResultObject turns the outcome into a script object. Method objects are recycled through
 * a free list, and PScriptStartCallTypes must have made their type before the first binding.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <structmember.h>

#include <climits>
#include <cstring>

#include "engine/script/PScriptBinding.h"

namespace {

// A row bound to the script object it was looked up on. It holds no container, so it needs
// no cycle collection; it is called through the vector call protocol without a tuple.
struct MethodObject {
  PyObject_HEAD vectorcallfunc call;
  // An owned reference on the handle, which does not keep the node itself alive.
  PyObject* self;
  const PScriptRow* row;
};

PyTypeObject* g_methodType = nullptr;

// Freed method objects kept for reuse: a lookup and call make and drop one each time. A kept
// object keeps its reference on the type, so reuse only sets its count.
constexpr int kFreeMethods = 32;
MethodObject* g_freeMethods[kFreeMethods];
int g_freeCount = 0;

// Sizes the stack arrays in CallWithArguments, which refuses rows that have more.
constexpr int kMaxArguments = 8;

PyObject* MethodVectorCall(PyObject* callable, PyObject* const* args, size_t nargsf,
                           PyObject* kwnames) {
  auto* method = reinterpret_cast<MethodObject*>(callable);
  if (kwnames != nullptr && PyTuple_GET_SIZE(kwnames) != 0) {
    PyErr_Format(PyExc_TypeError, "%s() takes no keyword arguments", method->row->name);
    return nullptr;
  }
  // The node is read again: it may have been deleted since the lookup.
  PNode* node = reinterpret_cast<PScriptNodeObject*>(method->self)->Get();
  if (node == nullptr) {
    if (PScriptStaleHandleError(method->self)) {
      return nullptr;
    }
    Py_RETURN_NONE;
  }
  // PyVectorcall_NARGS strips the flag bit that the caller may set in nargsf.
  return PScriptCallRow(method->row, node, args, PyVectorcall_NARGS(nargsf));
}

void MethodDealloc(PyObject* object) {
  auto* method = reinterpret_cast<MethodObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  Py_DECREF(method->self);
  // After PScriptStopCallTypes g_methodType is null, so a method that outlives it is freed here
  // and does not enter the emptied list.
  if (g_freeCount < kFreeMethods && type == g_methodType) {
    g_freeMethods[g_freeCount++] = method;
    return;
  }
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject* MethodRepr(PyObject* object) {
  auto* method = reinterpret_cast<MethodObject*>(object);
  return PyUnicode_FromFormat("<built-in method %s of %s object at %p>", method->row->name,
                              Py_TYPE(method->self)->tp_name, method->self);
}

// Tells the interpreter where in the object its call pointer lies; Py_TPFLAGS_HAVE_VECTORCALL
// relies on it.
PyMemberDef g_methodMembers[] = {
    {"__vectorcalloffset__", T_PYSSIZET, offsetof(MethodObject, call), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyType_Slot g_methodSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&MethodDealloc)},
    {Py_tp_call, reinterpret_cast<void*>(&PyVectorcall_Call)},
    {Py_tp_repr, reinterpret_cast<void*>(&MethodRepr)},
    {Py_tp_members, g_methodMembers},
    {0, nullptr},
};

const char* KindName(char kind) {
  switch (kind) {
    case 'i':
      return "int";
    case 'f':
      return "float";
    case 's':
      return "str";
    case 'N':
      return "a node or None";
    case '3':
      return "a Vec3 value";
    default:
      return "a value of four floats";
  }
}

bool ParseInt(PyObject* object, const char* function, int position, int& out) {
  // Floats are refused whatever their value, so 2.0 fails as 2.5 does.
  if (PyFloat_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument %d must be int, not float", function, position);
    return false;
  }
  long value = PyLong_AsLong(object);
  // -1 is both a valid value and the error mark, so the error state decides. A TypeError is
  // reworded to name the function and position; an overflow of long is passed on as it is.
  if (value == -1 && PyErr_Occurred()) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "%s() argument %d must be int, not %.100s", function, position,
                   Py_TYPE(object)->tp_name);
    }
    return false;
  }
  // long has 64 bits on some platforms: 2147483648 converts there but is refused here.
  if (value < INT_MIN || value > INT_MAX) {
    PyErr_Format(PyExc_OverflowError, "%s() argument %d does not fit a 32-bit int", function,
                 position);
    return false;
  }
  out = int(value);
  return true;
}

bool ParseFloat(PyObject* object, const char* function, int position, float& out) {
  double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "%s() argument %d must be float, not %.100s", function,
                   position, Py_TYPE(object)->tp_name);
    }
    return false;
  }
  out = float(value);
  return true;
}

}  // namespace

PyObject* PScriptString(const char* text) {
  if (text == nullptr) {
    Py_RETURN_NONE;
  }
  // Bytes that are not valid UTF-8 become lone surrogates, 0xFF for example U+DCFF, and
  // PScriptText turns them back into the same bytes.
  return PyUnicode_DecodeUTF8(text, Py_ssize_t(std::strlen(text)), "surrogateescape");
}

// text is borrowed, from the string itself when keep stays null and otherwise from the bytes
// object in keep. The caller must hold object and keep until it has finished with text, then
// release keep.
bool PScriptText(PyObject* object, const char* function, int position, const char*& text,
                 PyObject*& keep) {
  keep = nullptr;
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s() argument %d must be str, not %.100s", function, position,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  Py_ssize_t length = 0;
  // An ASCII string already is its own UTF-8 text, so no bytes object is needed. The other branch
  // uses the encoder, since PyUnicode_AsUTF8AndSize fails on lone surrogates.
  if (PyUnicode_IS_ASCII(object)) {
    text = PyUnicode_AsUTF8AndSize(object, &length);
  } else {
    keep = PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (keep == nullptr) {
      return false;
    }
    text = PyBytes_AS_STRING(keep);
    length = PyBytes_GET_SIZE(keep);
  }
  if (text == nullptr) {
    return false;
  }
  // The row receives no length, so a text with a null inside would be cut: "a\0b" has length 3 but
  // strlen gives 1.
  if (Py_ssize_t(std::strlen(text)) != length) {
    Py_CLEAR(keep);
    PyErr_Format(PyExc_ValueError, "%s() argument %d: embedded null character", function, position);
    return false;
  }
  return true;
}

PyObject* PScriptBindRow(PyObject* self, const PScriptRow* row) {
  MethodObject* method;
  if (g_freeCount > 0) {
    method = g_freeMethods[--g_freeCount];
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(method), 1);
  } else {
    method = PyObject_New(MethodObject, g_methodType);
    if (method == nullptr) {
      return nullptr;
    }
  }
  method->call = &MethodVectorCall;
  // MethodDealloc gives this reference back, also when the method goes to the free list.
  Py_INCREF(self);
  method->self = self;
  method->row = row;
  return reinterpret_cast<PyObject*>(method);
}

namespace {

// PScriptCallRow for a row with arguments, or called with the wrong count.
[[gnu::noinline]] PyObject* CallWithArguments(const PScriptRow* row, PNode* node,
                                              PyObject* const* args, Py_ssize_t count) {
  const char* kinds = row->kinds;
  int expected = row->argumentCount;
  if (count != expected) {
    if (expected == 0) {
      PyErr_Format(PyExc_TypeError, "%s() takes no arguments (%zd given)", row->name, count);
    } else {
      PyErr_Format(PyExc_TypeError, "%s() takes exactly %d argument%s (%zd given)", row->name,
                   expected, expected == 1 ? "" : "s", count);
    }
    return nullptr;
  }
  if (expected > kMaxArguments) {
    PyErr_Format(PyExc_SystemError, "%s() has more arguments than a script call takes", row->name);
    return nullptr;
  }
  PScriptRowArg values[kMaxArguments];
  // Zeroed because the release loop at the end visits each expected slot, including those never
  // reached after a failed argument.
  PyObject* keep[kMaxArguments] = {};
  bool parsed = true;
  for (int i = 0; parsed && i < expected; ++i) {
    PyObject* arg = args[i];
    switch (kinds[i]) {
      case 'i':
        parsed = ParseInt(arg, row->name, i + 1, values[i].i);
        break;
      case 'f':
        parsed = ParseFloat(arg, row->name, i + 1, values[i].f);
        break;
      case 's':
        parsed = PScriptText(arg, row->name, i + 1, values[i].s, keep[i]);
        break;
      case 'N':
        parsed = PScriptNodeArgument(arg, row->name, i + 1, values[i].node);
        break;
      case 'O':
        break;
      case 'V':
        values[i].out = PScriptVec3Components(arg);
        if (values[i].out == nullptr) {
          PyErr_Format(PyExc_TypeError, "%s() argument %d must be a Vec3 value, not %.100s",
                       row->name, i + 1, Py_TYPE(arg)->tp_name);
          parsed = false;
        }
        break;
      default: {
        // '3' asks for three floats; a remaining letter is taken as a value of four.
        int needed = kinds[i] == '3' ? 3 : 4;
        values[i].floats = PScriptValueFloats(arg, needed);
        if (values[i].floats == nullptr) {
          PyErr_Format(PyExc_TypeError, "%s() argument %d must be %s, not %.100s", row->name, i + 1,
                       KindName(kinds[i]), Py_TYPE(arg)->tp_name);
          parsed = false;
        }
      }
    }
  }
  PyObject* out = nullptr;
  if (parsed) {
    PScriptResult result;
    row->call(node, values, result);
    // The row reports a node argument it cannot take through result.index, which counts from 0, so
    // index 0 is shown as argument 1.
    if (result.kind == PScriptResult::kBadArgument) {
      PyErr_Format(PyExc_TypeError, "%s() argument %d must be a %s node or None", row->name,
                   result.index + 1, result.expected);
    } else if (result.kind == PScriptResult::kNoNode) {
      PyErr_Format(PyExc_TypeError, "%s() argument %d must be a %s node, not None", row->name,
                   result.index + 1, result.expected);
    } else {
      out = PScriptResultObject(result, node);
    }
  }
  // Released only after the result object is made, as the row and its result may still point into
  // these bytes.
  for (int i = 0; i < expected; ++i) {
    Py_XDECREF(keep[i]);
  }
  return out;
}

}  // namespace

PyObject* PScriptCallRow(const PScriptRow* row, PNode* node, PyObject* const* args,
                         Py_ssize_t count) {
  if (row->argumentCount != 0 || count != 0) {
    return CallWithArguments(row, node, args, count);
  }
  // Getters and actions: nothing to parse or release.
  PScriptResult result;
  // The argument array is null here, so a row that declares no arguments must not read it.
  row->call(node, nullptr, result);
  if (result.kind == PScriptResult::kInt) {
    return PyLong_FromLong(result.i);
  }
  return PScriptResultObject(result, node);
}

PyObject* PScriptResultObject(const PScriptResult& result, PNode* owner) {
  // owner goes only to the array objects; a null array becomes None.
  switch (result.kind) {
    case PScriptResult::kOne:
      return PyLong_FromLong(1);
    case PScriptResult::kNone:
      Py_RETURN_NONE;
    case PScriptResult::kInt:
      return PyLong_FromLong(result.i);
    case PScriptResult::kFloat:
      return PyFloat_FromDouble(result.f);
    case PScriptResult::kString:
      return PScriptString(result.s);
    case PScriptResult::kNode:
      return PScriptWrapNodeOrNone(result.node, result.typeId);
    case PScriptResult::kNodeArray:
      if (result.array == nullptr) {
        Py_RETURN_NONE;
      }
      return PScriptNewNodeArray(result.array, result.ops, owner);
    case PScriptResult::kStringArray:
      if (result.array == nullptr) {
        Py_RETURN_NONE;
      }
      return PScriptNewStringArray(static_cast<PStringArray*>(result.array), owner);
    case PScriptResult::kFloatArray:
      if (result.array == nullptr) {
        Py_RETURN_NONE;
      }
      return PScriptNewFloatArray(static_cast<PStdArray<float>*>(result.array), owner);
    case PScriptResult::kVec3:
      return PScriptNewValue(PScriptValueKind::kVec3, result.v);
    case PScriptResult::kQuat:
      return PScriptNewValue(PScriptValueKind::kQuat, result.v);
    case PScriptResult::kColor:
      return PScriptNewValue(PScriptValueKind::kColor, result.v);
    case PScriptResult::kBadArgument:
    case PScriptResult::kNoNode:
      break;
  }
  // kBadArgument and kNoNode end here too; CallWithArguments turns them into a TypeError before it
  // would get this far.
  PyErr_SetString(PyExc_SystemError, "script row without a result");
  return nullptr;
}

bool PScriptStartCallTypes() {
  if (g_methodType == nullptr) {
    g_methodType = PScriptMakeType("builtin_method", int(sizeof(MethodObject)),
                                   Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL, g_methodSlots);
  }
  return g_methodType != nullptr;
}

void PScriptStopCallTypes() {
  while (g_freeCount > 0) {
    // These objects gave up self in MethodDealloc but still hold a reference on the type, so each
    // is freed directly and its reference dropped. With 5 kept objects the type loses 5 references
    // here and the global one below.
    PyObject_Free(g_freeMethods[--g_freeCount]);
    Py_DECREF(g_methodType);
  }
  Py_CLEAR(g_methodType);
}
