/*
 * Starts and stops the embedded Python interpreter and feeds it source. Start sets up an isolated
 * interpreter, sends its output to the log and brings the "torva" names into "__main__". RunString
 * and RunFile share that namespace, so definitions last from one call to the next, while
 * ExecModule evaluates compiled code inside "torva". Run calls have no effect before Start has
 * succeeded, and script failures pass through PScriptReportError, which also tells the Python
 * master.
 */
#include "engine/script/PScriptInternal.h"
// (PScriptInternal.h first: the interpreter's headers precede the standard ones.)

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "core/CLogFile.h"
#include "core/PDataPaths.h"
#include "core/PString.h"
#include "engine/PConsolePrint.h"
#include "engine/PEngineLog.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptConsole.h"

namespace {

// Everything the interpreter prints, error reports included, goes to the module function
// LogNotify; what it writes to standard error (tracebacks) is marked as an error.
constexpr const char kStdioScript[] =
    "import sys\n"
    "class TorvaStdio:\n"
    "\tdef __init__( self, stream=0 ):\n"
    "\t\tself.stream = stream\n"
    "\tdef write( self, str ):\n"
    "\t\tLogNotify( 'PYTHON: %s'%(str), self.stream )\n"
    "\tdef flush( self ):\n"
    "\t\tpass\n"
    "sys.stdout = TorvaStdio()\n"
    "sys.stderr = TorvaStdio( 1 )\n";

// Outlives Stop, so a second Start does not add the module to the interpreter's table again.
bool g_inittabAdded = false;

// The folder of the running executable, with a trailing slash ("" when unknown).
const PString& ExecutableFolder() {
  static PString folder;
  if (folder.IsEmpty()) {
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      char* slash = std::strrchr(path, '/');
      if (slash != nullptr) {
        // Cuts after the last slash: "/opt/app/bin/game" becomes "/opt/app/bin/".
        slash[1] = '\0';
      }
      folder = path;
    }
  }
  return folder;
}

bool IsFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

PyObject* MainDict() {
  PyObject* main = PyImport_AddModule("__main__");  // borrowed
  return main != nullptr ? PyModule_GetDict(main) : nullptr;
}

// Runs source in "__main__"; 1 on success, 0 after printing and reporting the error.
int RunInMain(const char* text, const char* fileName) {
  PyObject* globals = MainDict();
  if (globals == nullptr) {
    PScriptReportError();
    return 0;
  }
  PyObject* code = Py_CompileString(text, fileName, Py_file_input);
  // The same dictionary serves as globals and locals, so top-level definitions land in "__main__".
  // A null result covers both a compile error and an exception while running.
  PyObject* result = code != nullptr ? PyEval_EvalCode(code, globals, globals) : nullptr;
  Py_XDECREF(code);
  if (result == nullptr) {
    PScriptReportError();
    return 0;
  }
  Py_DECREF(result);
  return 1;
}

PString DoubleBackslashes(const char* text) {
  PString out;
  for (const char* p = text; *p != '\0'; ++p) {
    out.AppendChar(*p);
    if (*p == '\\') {
      out.AppendChar('\\');
    }
  }
  return out;
}

}  // namespace

void PScriptPrintError() {
  if (!PyErr_Occurred()) {
    return;
  }
  // PyErr_Print would end the whole process on SystemExit, so a script's sys.exit() is displayed
  // here like another error and the engine runs on.
  if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
    PyObject *type, *value, *traceback;
    // The fetch hands over three references, each possibly null, which are released below.
    // Normalising makes value an exception instance, to which the traceback can be attached.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) {
      PyException_SetTraceback(value, traceback);
    }
    PyErr_Display(type, value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_Clear();
    return;
  }
  PyErr_Print();
}

void PScriptReportError() {
  PScriptPrintError();
  GetPythonMaster()->OnScriptError();
}

// Returns a new reference the caller must release, or null with the Python error still set for the
// caller to report.
PyObject* PScriptExecInModule(PyObject* code, const char* moduleName) {
  PyObject* module = PyImport_AddModule(moduleName);  // borrowed
  if (module == nullptr) {
    return nullptr;
  }
  PyObject* dict = PyModule_GetDict(module);
  // A module created by name alone may lack this entry, through which the code finds names such as
  // len and print.
  if (PyDict_GetItemString(dict, "__builtins__") == nullptr &&
      PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins()) < 0) {
    return nullptr;
  }
  return PyEval_EvalCode(code, dict, dict);
}

const char* PPConsole::GetHomeFolder() {
  static PString home;
  if (home.IsEmpty()) {
    PString bundled = ExecutableFolder();
    bundled += "../python-" KORVANTA_PYTHON_VERSION;
    PString probe = bundled;
    probe += "/lib/python" KORVANTA_PYTHON_VERSION "/os.py";
    // For an executable in "/opt/app/bin/" the bundled home is looked for beside bin. Finding
    // os.py shows that a standard library is really there. With the folder unknown the path would
    // depend on the working directory, so the built-in prefix is taken.
    home = !ExecutableFolder().IsEmpty() && IsFile(probe.c_str()) ? bundled
                                                                  : PString(KORVANTA_PYTHON_PREFIX);
  }
  return home.c_str();
}

void PPConsole::Start() {
  if (Py_IsInitialized()) {
    return;
  }
  PScriptInstallHeap();
  if (!g_inittabAdded) {
    g_inittabAdded = true;
    // The table of built-in modules has to be extended before the interpreter is initialised, or
    // importing "torva" would not find it.
    PyImport_AppendInittab("torva", &PyInit_torva);
  }

  PyPreConfig preconfig;
  PyPreConfig_InitIsolatedConfig(&preconfig);
  preconfig.utf8_mode = 1;  // file names and text cross as UTF-8 with surrogateescape
  PyStatus status = Py_PreInitialize(&preconfig);
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  // Signals, the C streams and the command line stay under the engine's control; the site module
  // is not imported and no bytecode files are written.
  config.install_signal_handlers = 0;
  config.site_import = 0;
  config.write_bytecode = 0;
  config.configure_c_stdio = 0;
  config.pathconfig_warnings = 0;
  config.parse_argv = 0;
  // Each step runs only if the one before succeeded, so status keeps the first failure for the
  // message below. The config is cleared either way.
  if (!PyStatus_Exception(status)) {
    status = PyConfig_SetBytesString(&config, &config.home, GetHomeFolder());
  }
  if (!PyStatus_Exception(status)) {
    status = Py_InitializeFromConfig(&config);
  }
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) {
    PENGINE_ERROR("script host: the interpreter did not start (home '%s'): %s", GetHomeFolder(),
                  status.err_msg != nullptr ? status.err_msg : "unknown error");
    return;
  }

  PString library = GetDataRootPath();
  library += "../utilities/python/Lib";
  GetPythonMaster()->AddSearchPath(library.c_str());
  // TorvaStdio looks up LogNotify in "__main__" when it writes; the star import below brings that
  // name in.
  RunInMain(kStdioScript, "<TorvaStdio>");
  PyObject* torva = PyImport_ImportModule("torva");
  if (torva == nullptr) {
    PScriptReportError();
  }
  Py_XDECREF(torva);
  RunString("from torva import *\n", 1);
  SetConsolePrint(&ScriptPrint);
}

void PPConsole::Stop() {
  if (!Py_IsInitialized()) {
    return;
  }
  // Unhooked first, so that no engine print reaches ScriptPrint while the interpreter is being
  // taken down.
  SetConsolePrint(nullptr);
  PScriptStopTypes();
  if (Py_FinalizeEx() < 0) {
    PENGINE_WARNING("script host: the interpreter stopped with errors");
  }
}

void PPConsole::Output(const char* text) {
  if (text == nullptr) {
    return;
  }
  // Logs one entry per line: "a\r\nb" gives "a" and "b", an empty line in the middle gives an
  // empty entry, and a final newline adds none.
  for (const char* line = text; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end != nullptr ? size_t(end - line) : std::strlen(line);
    int shown = int(length);
    if (shown > 0 && line[shown - 1] == '\r') {
      --shown;
    }
    CLogFile::Printf(g_pLogFile, 0, "%.*s", shown, line);
    line += end != nullptr ? length + 1 : length;
  }
}

int PPConsole::RunString(const char* text, int flag) {
  if (!Py_IsInitialized()) {
    return 0;
  }
  return RunInMain(text, "<string>");
}

void PPConsole::RunEscapedString(const char* text) {
  // A path written as C:\dir inside the text becomes C:\\dir, which a normal Python string literal
  // reads back as C:\dir.
  RunString(DoubleBackslashes(text).c_str(), 1);
}

void PPConsole::RunFile(const char* path) {
  if (!Py_IsInitialized()) {
    return;
  }
  PString source;
  GetPythonMaster()->ReadTextFile(path, source);
  // Empty text counts as a file that could not be read. The exception is raised by hand so that
  // this case is reported like other script errors.
  if (source.IsEmpty()) {
    PyObject* name = PyUnicode_DecodeFSDefault(path);
    if (name != nullptr) {
      PyErr_SetObject(PyExc_FileNotFoundError, name);
      Py_DECREF(name);
    }
    PScriptReportError();
    return;
  }
  // Compilation takes a C string and would stop at a zero byte, running only the part before it.
  if (int(std::strlen(source.c_str())) != source.GetLength()) {
    PyErr_Format(PyExc_ValueError, "script file holds a zero byte");
    PScriptReportError();
    return;
  }
  RunInMain(source.c_str(), path);
}

int PPConsole::ExecModule(PyObject* code) {
  if (!Py_IsInitialized() || code == nullptr) {
    return 0;
  }
  // Top-level definitions become attributes of "torva"; names already copied into "__main__" by
  // the star import are not updated.
  PyObject* result = PScriptExecInModule(code, "torva");
  if (result == nullptr) {
    PScriptReportError();
    return 0;
  }
  Py_DECREF(result);
  return 1;
}

PPConsole* GetPPConsole() {
  static PPConsole console;
  return &console;
}
