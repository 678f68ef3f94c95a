/*
 * Forwards a behaviour's life-cycle calls to a Python object found by name. Each override runs the
 * base class's step first and then CallObject, which resolves the name afresh, so a script may
 * bind or replace the object between calls. A failed lookup or call is reported, and control
 * returns normally to the engine.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <cstring>

#include "engine/PNodeDescription.h"
#include "engine/script/PBehaviourPython.h"

PNODE_DESCRIPTION(PBehaviourPython) {
  static constexpr PClassRow kRows[] = {
      Script::Action<&PBehaviourPython::SetObjectName>("SetObjectName"),
      Script::Action<&PBehaviourPython::SetScript>("SetScript"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "BehaviourPython", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PBehaviourPython);

void PBehaviourPython::FinalCleanup() {
  PBehaviour::FinalCleanup();
  CallObject("FinalCleanup");
}

void PBehaviourPython::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // Comes before the script's InitOnce, so an activation made there is not overwritten.
  SetActive(false);
  CallObject("InitOnce");
}

void PBehaviourPython::InitRun() {
  PBehaviour::InitRun();
  CallObject("InitRun");
}

void PBehaviourPython::SetScript(const char* scriptFile, const char* objectName) {
  m_scriptFile = scriptFile;
  m_objectName = objectName;
}

void PBehaviourPython::CallObject(const char* method) {
  if (m_objectName.IsEmpty() || !Py_IsInitialized()) {
    return;
  }
  // The object is looked up by name, never through command text built from the name.
  PyObject* object = PyImport_AddModule("__main__");  // borrowed
  // Turns the borrowed reference into an owned one, so the loop can release each object on the
  // path in the same way.
  Py_XINCREF(object);
  const char* part = m_objectName.c_str();
  while (object != nullptr) {
    const char* dot = std::strchr(part, '.');
    // For "game.door" the first pass fetches game from "__main__" and the second fetches door from
    // game.
    PyObject* name = PyUnicode_DecodeUTF8(
        part, dot != nullptr ? dot - part : Py_ssize_t(std::strlen(part)), "surrogateescape");
    PyObject* next = name != nullptr ? PyObject_GetAttr(object, name) : nullptr;
    Py_XDECREF(name);
    Py_DECREF(object);
    object = next;
    if (dot == nullptr) {
      break;
    }
    part = dot + 1;
  }
  PyObject* result = object != nullptr ? PyObject_CallMethod(object, method, nullptr) : nullptr;
  Py_XDECREF(object);
  if (result == nullptr) {
    PScriptReportError();
    return;
  }
  Py_DECREF(result);
}
