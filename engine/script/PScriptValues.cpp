/*
 * Three Python types share one object layout and one slot table. The g_types row whose type
 * pointer equals an object's type tells the shared handlers how many floats it holds and which
 * names select them. PScriptStartValueTypes must fill those pointers before PScriptNewValue is
 * called; PScriptStopValueTypes clears them, after which no object is recognised as a value.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <cstddef>

// The value types "Vec3" (x, y, z), "vec3" (x, y, z, w: quaternions) and "Color" (r, g, b, a,
// also read and written as x, y, z, w). They hold copies of floats.
namespace {

struct ValueObject {
  PyObject_HEAD float c[4];
};

struct ValueType {
  const char* name;
  int components;
  const char* names;   // component i answers to names[i]
  const char* names2;  // ... and to names2[i] (Color only)
  PyTypeObject* type;
};

ValueType g_types[3] = {
    {"Vec3", 3, "xyz", nullptr, nullptr},
    {"vec3", 4, "xyzw", nullptr, nullptr},
    {"Color", 4, "xyzw", "rgba", nullptr},
};

const ValueType* TypeOf(PyObject* object) {
  for (const ValueType& t : g_types) {
    if (t.type != nullptr && Py_TYPE(object) == t.type) {
      return &t;
    }
  }
  return nullptr;
}

// The component a name selects, or -1.
int Component(const ValueType& t, PyObject* name) {
  if (!PyUnicode_Check(name) || PyUnicode_GET_LENGTH(name) != 1) {
    return -1;
  }
  Py_UCS4 ch = PyUnicode_READ_CHAR(name, 0);
  for (int i = 0; i < t.components; ++i) {
    // On a Color, "g" matches names2[1] and "y" matches names[1], so both select c[1].
    if (ch == Py_UCS4(t.names[i]) || (t.names2 != nullptr && ch == Py_UCS4(t.names2[i]))) {
      return i;
    }
  }
  return -1;
}

PyObject* ValueGetAttr(PyObject* self, PyObject* name) {
  int i = Component(*TypeOf(self), name);
  if (i >= 0) {
    return PyFloat_FromDouble(reinterpret_cast<ValueObject*>(self)->c[i]);
  }
  // Longer names, such as the method "set", are found by the ordinary lookup.
  return PyObject_GenericGetAttr(self, name);
}

int ValueSetAttr(PyObject* self, PyObject* name, PyObject* value) {
  int i = Component(*TypeOf(self), name);
  if (i < 0) {
    PyErr_SetObject(PyExc_AttributeError, name);
    return -1;
  }
  if (value == nullptr) {
    PyErr_Format(PyExc_AttributeError, "cannot delete the component '%U'", name);
    return -1;
  }
  double number = PyFloat_AsDouble(value);
  // -1.0 is also a valid component, so only a pending exception marks a failed conversion.
  if (number == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();  // not a number: the component keeps its value
    return 0;
  }
  reinterpret_cast<ValueObject*>(self)->c[i] = float(number);
  return 0;
}

void ValueDealloc(PyObject* self) {
  // Read before the free, since self is gone afterwards; the instance's reference to its heap type
  // is released last.
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

PyObject* ValueSet(PyObject* self, PyObject* args) {
  const ValueType& t = *TypeOf(self);
  // Parsing goes into v, so a failed call leaves the object unchanged. The 1 is the alpha a Color
  // gets from three arguments: set(0.2, 0.4, 0.6) stores a = 1.
  float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  bool ok;
  if (&t == &g_types[0]) {
    ok = PyArg_ParseTuple(args, "fff:set", &v[0], &v[1], &v[2]);
  } else if (&t == &g_types[1]) {
    ok = PyArg_ParseTuple(args, "ffff:set", &v[0], &v[1], &v[2], &v[3]);
  } else {
    ok = PyArg_ParseTuple(args, "fff:set", &v[0], &v[1], &v[2]);
    if (!ok) {
      // The failed three-argument attempt left an exception, which must be cleared before trying
      // four.
      PyErr_Clear();
      ok = PyArg_ParseTuple(args, "ffff:set", &v[0], &v[1], &v[2], &v[3]);
    }
  }
  if (!ok) {
    return nullptr;
  }
  float* c = reinterpret_cast<ValueObject*>(self)->c;
  for (int i = 0; i < t.components; ++i) {
    c[i] = v[i];
  }
  return PyLong_FromLong(1);
}

PyMethodDef g_valueMethods[] = {
    {"set", &ValueSet, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot g_valueSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&ValueDealloc)},
    {Py_tp_getattro, reinterpret_cast<void*>(&ValueGetAttr)},
    {Py_tp_setattro, reinterpret_cast<void*>(&ValueSetAttr)},
    {Py_tp_methods, g_valueMethods},
    {0, nullptr},
};

}  // namespace

// The kind indexes g_types, so the enum's values must follow the row order; components must supply
// as many floats as that row has.
PyObject* PScriptNewValue(PScriptValueKind kind, const float* components) {
  const ValueType& t = g_types[int(kind)];
  ValueObject* value = PyObject_New(ValueObject, t.type);
  if (value == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < t.components; ++i) {
    value->c[i] = components[i];
  }
  return reinterpret_cast<PyObject*>(value);
}

// The pointer goes into the object itself and is valid only while the object lives. With needed 3
// all three types pass; with 4 a Vec3 gives null.
const float* PScriptValueFloats(PyObject* object, int needed) {
  const ValueType* t = TypeOf(object);
  if (t == nullptr || t->components < needed) {
    return nullptr;
  }
  return reinterpret_cast<ValueObject*>(object)->c;
}

float* PScriptVec3Components(PyObject* object) {
  const ValueType* t = TypeOf(object);
  if (t != &g_types[0]) {
    return nullptr;
  }
  return reinterpret_cast<ValueObject*>(object)->c;
}

bool PScriptIsValue(PyObject* object) { return TypeOf(object) != nullptr; }

bool PScriptStartValueTypes() {
  for (ValueType& t : g_types) {
    // Types already made are kept, so a repeated call creates just the missing ones.
    if (t.type != nullptr) {
      continue;
    }
    // A Vec3 has room for three floats only, so c[3] must never be touched on one.
    int size = int(offsetof(ValueObject, c) + sizeof(float) * t.components);
    t.type = PScriptMakeType(t.name, size, Py_TPFLAGS_DEFAULT, g_valueSlots);
    if (t.type == nullptr) {
      return false;
    }
  }
  return true;
}

void PScriptStopValueTypes() {
  for (ValueType& t : g_types) {
    Py_CLEAR(t.type);
  }
}
