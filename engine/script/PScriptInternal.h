#pragma once
// What the script host's sources share among themselves, with the interpreter's headers.
#include "engine/script/PScriptPython.h"

#include <cstdint>

#include "engine/PNodeHandle.h"
#include "engine/script/PScriptRow.h"

class PStringArray;

// The script object of a node: the object header and a node handle (pointer and serial).
struct PScriptNodeObject {
  PyObject_HEAD PNode* node;
  std::uint64_t serial;
  bool raiseWhenStale;  // a use after the node's deletion raises (else it answers None)

  PNode* Get() const {
    return node != nullptr && PLiveNodes::Find(serial) == node ? node : nullptr;
  }
};

// Sets the ReferenceError of a stale handle (naming the node's slot and generation) and
// answers true when the handle raises; false when it answers None instead.
bool PScriptStaleHandleError(PyObject* handle);

// Engine text to a script string: UTF-8 with "surrogateescape", so every byte crosses and
// comes back unchanged. A null text gives None.
PyObject* PScriptString(const char* text);
// A script string to engine text for the duration of a call: the bytes stay valid while keep
// (a new reference or null, released by the caller) lives. A non-string or a text with a
// zero byte sets a TypeError or ValueError naming function and position.
bool PScriptText(PyObject* object, const char* function, int position, const char*& text,
                 PyObject*& keep);

// Method objects: a row bound to a script object, called with the row's argument kinds.
PyObject* PScriptBindRow(PyObject* self, const PScriptRow* row);
// Parses args by the row's kinds, calls the row on node and converts the result.
PyObject* PScriptCallRow(const PScriptRow* row, PNode* node, PyObject* const* args,
                         Py_ssize_t count);
// A thunk's result as a script value; owner is the node behind array results.
PyObject* PScriptResultObject(const PScriptResult& result, PNode* owner);

// Value types "Vec3", "vec3" and "Color".
enum class PScriptValueKind { kVec3, kQuat, kColor };
PyObject* PScriptNewValue(PScriptValueKind kind, const float* components);
// The floats of a value object with at least `needed` components (3 or 4), else null.
const float* PScriptValueFloats(PyObject* object, int needed);
// The components of a "Vec3" value to write into; null for any other object.
float* PScriptVec3Components(PyObject* object);
bool PScriptIsValue(PyObject* object);

// Array handles "PNodeArray" and "PStringArray" (views owned by owner).
PyObject* PScriptNewNodeArray(void* array, const PScriptArrayOps* ops, PNode* owner);
PyObject* PScriptNewStringArray(PStringArray* array, PNode* owner);
// "PFloatArray" (a view owned by owner).
PyObject* PScriptNewFloatArray(PStdArray<float>* array, PNode* owner);

// A heap type from slots: name is kept by the caller for the type's life.
PyTypeObject* PScriptMakeType(const char* name, int basicSize, unsigned flags, PyType_Slot* slots);

// The script types' life: made when the module "torva" is made, dropped when the
// interpreter stops.
bool PScriptStartTypes();
void PScriptStopTypes();
void PScriptStopNodeTypes();
void PScriptStopCallTypes();
void PScriptStopArrayTypes();
void PScriptStopValueTypes();
bool PScriptStartValueTypes();
bool PScriptStartArrayTypes();
bool PScriptStartCallTypes();

// The module's method list, copied once for the interpreter: the binding sets' rows, then
// extra (the global functions), then the terminating row. Stays for the process's life.
PyMethodDef* PScriptBuildModuleMethods(const PyMethodDef* extra, int extraCount);

// Prints the pending error through the interpreter (to sys.stderr). A SystemExit is printed
// like any other error: a script never ends the process.
void PScriptPrintError();
// PScriptPrintError, then the master's OnScriptError.
void PScriptReportError();
// Runs code in a module's namespace (created when missing) without removing the module when
// the code fails; a new reference to the result, or null with the error pending.
PyObject* PScriptExecInModule(PyObject* code, const char* moduleName);

// The heap hook: the interpreter's raw memory and its small-object arenas come from the heap
// "PHEAP_PYTHON". Installed once, before the interpreter starts.
void PScriptInstallHeap();

// The module "torva": made on its first import.
PyObject* PyInit_torva();

// Whether the interpreter answers as the engine's script host (the entry installs the host).
void PScriptSetHosting(bool hosting);
