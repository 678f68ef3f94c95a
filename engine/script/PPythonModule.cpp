/*
 * Keeps one interpreter module together with a list of compiled script files and a parallel list
 * of their names. EnsureClass turns a class name into a file name and calls LoadScript, which
 * calls EnsureClass again for each include line, then compiles, appends and executes. The executed
 * count splits the list: entries below it have run, the rest are pending. Init must come first,
 * because nothing is loaded without a module. LoadCompiled only adds pending entries, which run
 * when LoadScript reaches them.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "render/stream/PStream.h"
#include "engine/IScriptHost.h"
#include "engine/PEngineLog.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PPythonModule.h"

namespace {

constexpr int kIncludeLength = 8;  // "#include"

// A class name becomes a file name: letters, digits and underscores, not starting with a digit.
bool IsPlainIdentifier(const char* name) {
  // "Door_2" passes; "2Door" fails on its first character and "../Door" on the dot, so no
  // separator or dot gets into the path.
  if (name == nullptr || name[0] == '\0' || (name[0] >= '0' && name[0] <= '9')) {
    return false;
  }
  for (const char* p = name; *p != '\0'; ++p) {
    char c = *p;
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PPythonModule::PPythonModule(const char* name) : m_name(name) {}

PPythonModule::~PPythonModule() {
  ReleaseCode();
  if (Py_IsInitialized()) {
    Py_CLEAR(m_module);
  }
}

void PPythonModule::ReleaseCode() {
  // Without a running interpreter the references cannot be dropped, but the array itself is engine
  // memory and is freed either way.
  if (Py_IsInitialized()) {
    for (int i = 0; i < m_codeCount; ++i) {
      Py_XDECREF(m_code[i]);
    }
  }
  PHeapManager::Free(m_code);
  m_code = nullptr;
  m_codeCount = 0;
  m_codeCapacity = 0;
}

void PPythonModule::Init(const char* sourceModuleName) {
  if (!Py_IsInitialized()) {
    return;
  }
  PyObject* module = PyImport_AddModule(m_name.c_str());  // borrowed
  if (module == nullptr) {
    PScriptReportError();
    return;
  }
  // The borrowed reference becomes an owned one before it is stored. Py_XSETREF then releases the
  // module of an earlier Init, if there was one.
  Py_INCREF(module);
  Py_XSETREF(m_module, module);
  PyObject* imported = PyImport_ImportModule(m_name.c_str());
  if (imported == nullptr) {
    PyErr_Clear();  // a module made here has no finder: it is in place
  }
  Py_XDECREF(imported);
  ImportAll(sourceModuleName);
}

// Copies bindings, not a link: a name rebound in the source afterwards keeps its old value here.
// On an error the names copied so far stay.
void PPythonModule::ImportAll(const char* sourceModuleName) {
  if (m_module == nullptr) {
    return;
  }
  PyObject* source = PyImport_ImportModule(sourceModuleName);
  if (source == nullptr) {
    PScriptReportError();
    return;
  }
  PyObject* from = PyModule_GetDict(source);
  PyObject* into = PyModule_GetDict(m_module);
  // __all__ when the source has one, else every name not starting with an underscore.
  PyObject* names = PyObject_GetAttrString(source, "__all__");
  if (names == nullptr) {
    PyErr_Clear();
    names = PyDict_Keys(from);
  }
  PyObject* iterator = names != nullptr ? PyObject_GetIter(names) : nullptr;
  bool failed = iterator == nullptr;
  // Asked again because names may by now hold the dictionary keys. Names listed in "__all__" are
  // taken even with a leading underscore.
  bool all = names != nullptr && PyObject_HasAttrString(source, "__all__");
  while (!failed) {
    PyObject* name = PyIter_Next(iterator);
    if (name == nullptr) {
      // PyIter_Next gives null both at the end and on an error; only the pending error tells them
      // apart.
      failed = PyErr_Occurred() != nullptr;
      break;
    }
    bool take = all || (PyUnicode_Check(name) && PyUnicode_READ_CHAR(name, 0) != '_');
    if (take) {
      // Fetched as an attribute, so a name that "__all__" lists but the source lacks raises an
      // error and ends the copy.
      PyObject* value = PyObject_GetAttr(source, name);
      failed = value == nullptr || PyDict_SetItem(into, name, value) < 0;
      Py_XDECREF(value);
    }
    Py_DECREF(name);
  }
  if (failed) {
    PScriptReportError();
  }
  Py_XDECREF(iterator);
  Py_XDECREF(names);
  Py_DECREF(source);
}

bool PPythonModule::HasClass(const char* name) const {
  // Any attribute of that name counts, whether or not it is a class.
  return m_module != nullptr && PyObject_HasAttrString(m_module, name);
}

bool PPythonModule::EnsureClass(const char* name) {
  if (m_module == nullptr) {
    return false;
  }
  if (HasClass(name)) {
    return true;
  }
  if (!IsPlainIdentifier(name)) {
    PENGINE_ERROR("script module %s: '%s' is not a class name", m_name.c_str(), name);
    return false;
  }
  PString folder = GetDataRootPath();
  folder += "startupScripts/";
  for (char* p = folder.GetData(); p != nullptr && *p != '\0'; ++p) {
    if (*p == '\\') {
      *p = '/';
    }
  }
  PString file = name;
  file += ".py";
  // True means the file was loaded and executed, not that it defined the class.
  return LoadScript(folder.c_str(), file.c_str());
}

int PPythonModule::FindPending(const char* fileName) const {
  // Starts at the executed count, so entries that have already run are not found.
  for (int i = m_executed; i < m_names.GetCount(); ++i) {
    if (m_names[i] == fileName) {
      return i;
    }
  }
  return -1;
}

// Takes over the caller's reference to code; ReleaseCode drops it later. Code and name are added
// together so that one index serves both arrays. Capacity doubles from 1, so the fifth entry grows
// it from 4 to 8.
void PPythonModule::Append(PyObject* code, const char* fileName) {
  if (m_codeCount == m_codeCapacity) {
    int capacity = m_codeCapacity == 0 ? 1 : m_codeCapacity * 2;
    m_code = static_cast<PyObject**>(
        PHeapManager::Realloc(m_code, sizeof(PyObject*) * capacity, PHEAP_ARRAYS));
    m_codeCapacity = capacity;
  }
  m_code[m_codeCount++] = code;
  m_names.Add(fileName);
}

bool PPythonModule::LoadScript(const char* folder, const char* fileName) {
  if (m_module == nullptr) {
    return false;
  }
  PString path;
  if (!ResolveContentName("script", GetDataRootPath(), folder, fileName, true, path,
                          (PString("script module ") + m_name).c_str())) {
    return false;
  }
  // An entry that is already pending, for example from LoadCompiled, is used as it is, without
  // reading the file.
  if (FindPending(fileName) < 0) {
    // If A includes B and B includes A, the second request for A finds it here and is refused. The
    // failure passes back through B, so the first load of A fails as well.
    if (m_loading.Contains(fileName)) {
      PENGINE_ERROR("script module %s: '%s' includes itself", m_name.c_str(), path.c_str());
      return false;
    }
    PString text;
    GetPythonMaster()->ReadTextFile(path.c_str(), text);
    if (text.IsEmpty()) {
      return false;
    }
    // The compiler would stop at the first zero byte and silently ignore the rest. "ab", a zero
    // byte, "c" and the line feed have length 5, but strlen gives 2.
    if (int(std::strlen(text.c_str())) != text.GetLength()) {
      PENGINE_ERROR("script module %s: '%s' holds a zero byte", m_name.c_str(), path.c_str());
      return false;
    }
    // The include block: "#include <Class>" lines from the top; any line shorter than the
    // keyword or not starting with it ends the block.
    m_loading.Add(fileName);
    bool included = true;
    for (const char* line = text.c_str(); included && *line != '\0';) {
      const char* end = std::strchr(line, '\n');
      int length = end != nullptr ? int(end - line) : int(std::strlen(line));
      if (length < kIncludeLength || std::strncmp(line, "#include", kIncludeLength) != 0) {
        break;
      }
      const char* first = line + kIncludeLength;
      const char* last = line + length;
      while (first < last && IsBlank(*first)) {
        ++first;
      }
      // ReadTextFile has turned carriage returns into blanks, so "#include Door" with a Windows
      // line end still yields "Door".
      while (last > first && IsBlank(last[-1])) {
        --last;
      }
      PString name;
      name.SetN(first, int(last - first));
      included = EnsureClass(name.c_str());
      line = end != nullptr ? end + 1 : line + length;
    }
    // Removed before the result is checked, so a failed include does not block a later attempt at
    // this file.
    m_loading.RemoveAt(m_loading.Find(fileName));
    if (!included) {
      return false;
    }
    // The include lines stay in the text: Python reads them as comments, and line numbers in error
    // messages match the file.
    PyObject* code = Py_CompileString(text.c_str(), path.c_str(), Py_file_input);
    if (code == nullptr) {
      PScriptReportError();
      return false;
    }
    Append(code, fileName);
  }
  int last = FindPending(fileName);
  // Everything pending before the requested file runs first. With A, B and C pending, asking for B
  // runs A and B, moves the count from 0 to 2 and leaves C.
  while (m_executed <= last) {
    int i = m_executed;
    const char* name = i == last ? path.c_str() : m_names[i].c_str();
    GetPythonMaster()->SetCurrentScriptName(name);
    PyObject* result = PScriptExecInModule(m_code[i], m_name.c_str());
    GetPythonMaster()->SetCurrentScriptName("");
    if (result == nullptr) {
      PScriptReportError();
    }
    Py_XDECREF(result);
    // A script that raised an error is reported but still counts as executed, so it is not retried
    // and the load returns true.
    ++m_executed;
  }
  return true;
}

void PPythonModule::Cleanup() {
  ReleaseCode();
  m_names.Clear();
  m_executed = 0;
  if (!Py_IsInitialized()) {
    return;
  }
  PyObject* modules = PyImport_GetModuleDict();  // borrowed
  PyObject* entry = PyDict_GetItemString(modules, m_name.c_str());
  if (entry != nullptr && PyModule_Check(entry)) {
    // The table's entry is borrowed, so a reference of our own keeps the module alive between its
    // removal and the clearing.
    Py_INCREF(entry);
    PyDict_DelItemString(modules, m_name.c_str());
    // Functions defined in the module refer back to this dictionary; emptying it breaks those
    // cycles and lets go of the script's objects.
    PyDict_Clear(PyModule_GetDict(entry));
    Py_DECREF(entry);
  }
  Py_CLEAR(m_module);
}

// Writes all entries, executed or not, in the order LoadCompiled reads them; after loading they
// are all pending.
void PPythonModule::SaveCompiled(PStream* stream) const {
  stream->WriteInt(m_codeCount);
  for (int i = 0; i < m_codeCount; ++i) {
    stream->WriteStringObject(m_names[i]);
    MarshalWrite(m_code[i], stream);
  }
}

bool PPythonModule::LoadCompiled(PStream* stream) {
  if (RefuseUntrustedScript("a compiled script list", m_name.c_str())) {
    return false;
  }
  std::int32_t count = 0;
  // Each entry holds at least a name length and a code byte count.
  if (!stream->ReadCount(count, 8)) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    PString name;
    if (!stream->ReadString(name)) {
      return false;
    }
    PyObject* code = MarshalRead(stream);
    // A null without an error, from an empty encoding, also ends the load. Entries appended before
    // a failure stay in the list.
    if (code == nullptr) {
      PScriptReportError();
      return false;
    }
    Append(code, name.c_str());
  }
  return true;
}
