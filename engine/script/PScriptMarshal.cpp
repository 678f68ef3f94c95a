/*
 * Stores interpreter objects in a stream as a four-byte length followed by the marshal bytes, and
 * reads them back. Size and write share one encoder, so the size announced for an object matches
 * what is written.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <marshal.h>

#include "render/stream/PStream.h"
#include "engine/script/PPythonModule.h"

namespace {

// The object's encoding in the interpreter's marshal format; '?' for an object it cannot hold.
PyObject* Encode(PyObject* object) {
  PyObject* bytes =
      object != nullptr ? PyMarshal_WriteObjectToString(object, Py_MARSHAL_VERSION) : nullptr;
  if (bytes == nullptr) {
    PyErr_Clear();
    bytes = PyBytes_FromStringAndSize("?", 1);
  }
  return bytes;
}

}  // namespace

int MarshalSize(PyObject* object) {
  PyObject* bytes = Encode(object);
  // The 4 is the length field: a null object encodes as one byte and gives 5, while a failed
  // encoding gives 4, matching the lone zero MarshalWrite stores.
  int size = bytes != nullptr ? 4 + int(PyBytes_GET_SIZE(bytes)) : 4;
  Py_XDECREF(bytes);
  return size;
}

void MarshalWrite(PyObject* object, PStream* stream) {
  PyObject* bytes = Encode(object);
  if (bytes == nullptr) {
    PyErr_Clear();
    stream->WriteInt(0);
    return;
  }
  stream->WriteInt(std::int32_t(PyBytes_GET_SIZE(bytes)));
  stream->Write(PyBytes_AS_STRING(bytes), int(PyBytes_GET_SIZE(bytes)));
  Py_DECREF(bytes);
}

PyObject* MarshalRead(PStream* stream) {
  // A null result must be traceable to this read, so it doesn't start with an older error pending.
  if (PyErr_Occurred()) {
    PySys_WriteStderr("XXX rd_object called with exception set\n");
    return nullptr;
  }
  std::int32_t size = 0;
  if (!stream->ReadCount(size, 1) || size < 0) {
    PyErr_SetString(PyExc_ValueError, "bad marshal data (length)");
    return nullptr;
  }
  if (size == 0) {
    return nullptr;  // an empty encoding: no object
  }
  // Allocated with unset contents; the stream read below fills it, and a short read discards it.
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, size);
  if (bytes == nullptr) {
    return nullptr;
  }
  if (stream->Read(PyBytes_AS_STRING(bytes), size) != size) {
    Py_DECREF(bytes);
    PyErr_SetString(PyExc_EOFError, "EOF read where object expected");
    return nullptr;
  }
  PyObject* object = PyMarshal_ReadObjectFromString(PyBytes_AS_STRING(bytes), size);
  Py_DECREF(bytes);
  return object;
}
