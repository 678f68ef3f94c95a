#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/script/PScriptTypes.h"

class PNode;
class PPythonModule;
class PScriptConsole;

// The engine's one script master: the console it forwards to, the start-up scripts and the
// bookkeeping of warnings; it compiles text, reads script files and makes the script object
// behind a node. Script errors never reach the caller as exceptions: they are printed through
// the interpreter, reported to the console's OnScriptError, and the caller sees null or 0.
// Main thread only.
class PPythonMaster {
 public:
  void SetConsole(PScriptConsole* console) { m_console = console; }
  // Starts the console and installs the interpreter as the engine's script host
  // (IScriptHost); Stop removes it.
  PScriptConsole* GetConsole() const { return m_console; }

  void Start();
  // Stops the console and forgets it.
  void Stop();
  void RunFile(const char* path);
  int RunString(const char* text, int flag);
  // RunString(text, 0).
  int RunCommand(const char* text);
  void RunEscapedString(const char* text);
  int ExecModule(PyObject* code);
  void OnScriptError();

  // Compiles text (file input) under name; a new code reference, or null after the error was
  // printed and reported.
  PyObject* CompileString(const char* text, const char* name);
  // The whole file through the engine's file functions, carriage returns as blanks and a
  // line feed appended; out is untouched when the file cannot be opened.
  void ReadTextFile(const char* path, PString& out);
  // Appends a copy (a name added twice runs twice).
  void AddStartupScript(const char* name);
  // RunFile(data root + name) for each start-up script, in order.
  void RunStartupScripts();
  const PStringArray& GetStartupScripts() const { return m_startupScripts; }

  // A new instance of the script class for node (first the module's class, then the level
  // module's, then "__main__"'s), or null after the error was printed and reported.
  PyObject* CreateScriptObject(const char* className, PNode* node, PPythonModule* module);

  // At most 1023 characters to the console's Output; nothing without a console.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Appends a folder to the interpreter's module search path (as a string object, never as
  // command text).
  void AddSearchPath(const char* folder);

  // Warning bookkeeping: the command of a running class construction, the script a module
  // is executing.
  const char* GetCurrentCommand() const { return m_currentCommand; }
  void SetCurrentScriptName(const char* name) { m_currentScriptName = name; }
  const PString& GetCurrentScriptName() const { return m_currentScriptName; }

  // The level's script module while a level is loaded (set by the level).
  void SetLevelModule(PPythonModule* module) { m_levelModule = module; }
  PPythonModule* GetLevelModule() const { return m_levelModule; }

 private:
  PScriptConsole* m_console = nullptr;
  const char* m_currentCommand = nullptr;
  PString m_currentScriptName;
  PStringArray m_startupScripts;
  PPythonModule* m_levelModule = nullptr;
};

PPythonMaster* GetPythonMaster();

// The interpreter as the engine's script host (installed by the library's entry); it makes,
// loads and runs scripts only between the master's Start and Stop.
class IScriptHost;
IScriptHost& PythonScriptHostProvider();

// Prints the text literally through the master's Printf (the print hook of other subsystems).
void ScriptPrint(const char* text);

// Installs the log master's console output (IConsoleOutput): ScriptPrint while the master has
// a console, else the interpreter's console's Output, which writes to the application log
// whether or not the interpreter runs.
void InstallScriptConsole();

// References on script objects held by engine code (compiled commands, instances).
void PScriptRetain(PyObject* object);
void PScriptRelease(PyObject* object);
