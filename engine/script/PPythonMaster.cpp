/*
 * Forwards script work to whichever console is set, and calls the interpreter directly to compile
 * text, build the object behind a node and extend the module search path. The forwarding methods
 * do nothing or answer 0 without a console, so SetConsole has to come before Start, and Stop drops
 * the console again. Methods that call the interpreter directly first check that it is running.
 * Start-up scripts are stored as names and go through RunFile when they run.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/IConsoleOutput.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PDataPaths.h"
#include "core/SFileFunctions.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PPythonModule.h"
#include "engine/script/PScriptBinding.h"
#include "engine/script/PScriptConsole.h"

PPythonMaster* GetPythonMaster() {
  static PPythonMaster master;
  return &master;
}

// The text is passed as an argument to "%s", so a percent sign in it is printed and not read as a
// conversion.
void ScriptPrint(const char* text) { GetPythonMaster()->Printf("%s", text); }

namespace {

// The log master's console channel prints through the script console; before the engine
// sets its console and after it stops, the interpreter's console still takes the text.
class ScriptConsoleOutput : public IConsoleOutput {
 public:
  void Print(const char* text) override {
    if (GetPythonMaster()->GetConsole() != nullptr) {
      ScriptPrint(text);
    } else {
      // Printf drops its text while no console is set, so this branch goes around it.
      GetPPConsole()->Output(text);
    }
  }
};
ScriptConsoleOutput g_consoleOutput;

}  // namespace

void InstallScriptConsole() { InstallConsoleOutput(&g_consoleOutput); }

void PScriptRetain(PyObject* object) { Py_XINCREF(object); }

void PScriptRelease(PyObject* object) {
  // Dropping the last reference runs the object's deallocator, which needs a live interpreter;
  // after shutdown the reference is simply abandoned.
  if (object != nullptr && Py_IsInitialized()) {
    Py_DECREF(object);
  }
}

void PPythonMaster::Start() {
  if (m_console == nullptr) {
    return;
  }
  m_console->Start();
  // The interpreter may still be down after the console's Start, and hosting is switched on only
  // when it is up.
  if (Py_IsInitialized()) {
    PScriptSetHosting(true);
  }
}

void PPythonMaster::Stop() {
  // Hosting ends first, while the console still exists.
  PScriptSetHosting(false);
  if (m_console != nullptr) {
    m_console->Stop();
  }
  m_console = nullptr;
}

void PPythonMaster::RunFile(const char* path) {
  if (m_console != nullptr) {
    m_console->RunFile(path);
  }
}

int PPythonMaster::RunString(const char* text, int flag) {
  return m_console != nullptr ? m_console->RunString(text, flag) : 0;
}

int PPythonMaster::RunCommand(const char* text) { return RunString(text, 0); }

void PPythonMaster::RunEscapedString(const char* text) {
  if (m_console != nullptr) {
    m_console->RunEscapedString(text);
  }
}

int PPythonMaster::ExecModule(PyObject* code) {
  return m_console != nullptr ? m_console->ExecModule(code) : 0;
}

void PPythonMaster::OnScriptError() {
  if (m_console != nullptr) {
    m_console->OnScriptError();
  }
}

PyObject* PPythonMaster::CompileString(const char* text, const char* name) {
  if (!Py_IsInitialized()) {
    return nullptr;
  }
  PyObject* code = Py_CompileString(text, name, Py_file_input);
  // A pending error is reported even when a code object came back; that object is still returned.
  if (code == nullptr || PyErr_Occurred()) {
    PScriptReportError();
  }
  return code;
}

// Finds the length by seeking to the end and back, then reads the file in one block. The bytes
// "a\r\nb" (4) become "a \nb\n" (5). An unusable length or a failed allocation also leaves out
// untouched.
void PPythonMaster::ReadTextFile(const char* path, PString& out) {
  SFileFunctions* files = GetFileFunctions();
  tagXF* file = files->open(path, "rb");
  if (file == nullptr) {
    return;
  }
  files->seek(file, 0, 2);
  int length = files->tell(file);
  files->seek(file, 0, 0);
  if (length < 0 || length > 0x7ffffff0) {
    PENGINE_ERROR("script file '%s': unusable length %d", path, length);
    files->close(file);
    return;
  }
  // The two extra bytes take the line feed and the terminator.
  char* block = static_cast<char*>(PHeapManager::Alloc(std::size_t(length) + 2, PHEAP_ARRAYS));
  int got = block != nullptr ? files->read(block, 1, length, file) : 0;
  files->close(file);
  if (block == nullptr) {
    return;
  }
  // A negative result counts as nothing read, which keeps the writes at block[got] inside the
  // block. After a short read the part that arrived is still used.
  if (got < 0) {
    got = 0;
  }
  if (got < length) {
    PENGINE_ERROR("script file '%s': read %d of %d bytes", path, got, length);
  }
  for (int i = 0; i < got; ++i) {
    if (block[i] == '\r') {
      block[i] = ' ';
    }
  }
  // Even an empty file gives "\n", so PPythonModule::LoadScript can take an empty result as a
  // failed read.
  block[got] = '\n';
  block[got + 1] = '\0';
  out.SetN(block, got + 1);
  PHeapManager::Free(block);
}

void PPythonMaster::AddStartupScript(const char* name) { m_startupScripts.Add(name); }

void PPythonMaster::RunStartupScripts() {
  // The count is read again on each pass, so a name added by a running start-up script is run in
  // this same loop.
  for (int i = 0; i < m_startupScripts.GetCount(); ++i) {
    PString path = GetDataRootPath();
    path += m_startupScripts[i];
    RunFile(path.c_str());
  }
}

PyObject* PPythonMaster::CreateScriptObject(const char* className, PNode* node,
                                            PPythonModule* module) {
  if (!Py_IsInitialized()) {
    return nullptr;
  }
  PyObject* cls = nullptr;
  if (module != nullptr) {
    // The result is ignored because a file can load without defining the class; HasClass decides.
    // The level module is only asked for the class and loads no file for it here.
    module->EnsureClass(className);
    if (module->HasClass(className)) {
      cls = PyObject_GetAttrString(module->GetModule(), className);
    } else if (m_levelModule != nullptr && m_levelModule != module &&
               m_levelModule->HasClass(className)) {
      cls = PyObject_GetAttrString(m_levelModule->GetModule(), className);
    }
    if (cls == nullptr) {
      // A failed lookup leaves an error pending, which would otherwise leak into the "__main__"
      // search.
      PyErr_Clear();
    }
  }
  if (cls == nullptr) {
    PyObject* main = PyImport_ImportModule("__main__");
    if (main != nullptr) {
      cls = PyObject_GetAttrString(main, className);  // an AttributeError when it lacks it
      Py_DECREF(main);
    }
    if (cls == nullptr) {
      PScriptReportError();
      return nullptr;
    }
  }
  PyObject* object = PScriptWrapNode(node, PNode::s_typeId);
  if (object == nullptr) {
    Py_DECREF(cls);
    PScriptReportError();
    return nullptr;
  }
  // This text is never executed. It only labels the running construction for GetCurrentCommand.
  PString command;
  command.Format("%s.__init__( parentNode(\"%s\") )", className,
                 node != nullptr ? node->GetName() : "");
  const char* previous = m_currentCommand;
  // The pointer refers to the local string, so it must be put back before returning. Saving the
  // old value covers nesting: if A's constructor creates B, the command goes null, A, B, A, null.
  m_currentCommand = command.c_str();
  PyObject* instance = PyObject_CallOneArg(cls, object);
  m_currentCommand = previous;
  Py_DECREF(object);
  Py_DECREF(cls);
  if (instance == nullptr) {
    PScriptReportError();
  }
  return instance;
}

void PPythonMaster::Printf(const char* format, ...) {
  if (m_console == nullptr) {
    return;
  }
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_console->Output(text);
}

void PPythonMaster::AddSearchPath(const char* folder) {
  if (!Py_IsInitialized()) {
    return;
  }
  PyObject* path = PySys_GetObject("path");  // borrowed
  PyObject* entry = PyUnicode_DecodeFSDefault(folder);
  if (path == nullptr || !PyList_Check(path) || entry == nullptr ||
      PyList_Append(path, entry) < 0) {
    PScriptReportError();
  }
  // The list takes its own reference on append, so this one is dropped on success and failure
  // alike.
  Py_XDECREF(entry);
}
