#pragma once
#include "engine/script/PScriptTypes.h"

// The script console: the interface through which the engine runs script text. The base
// class does nothing (and answers success); PPConsole is the interpreter's console. The slot
// order is the interface's: error report, destructor, escaped text, file, stop, text,
// compiled module code, start, three reserved slots, output.
class PScriptConsole {
 public:
  // Called after every script error that the host prints.
  virtual void OnScriptError() {}
  virtual ~PScriptConsole() = default;
  virtual void RunEscapedString(const char* text) {}
  virtual void RunFile(const char* path) {}
  virtual void Stop() {}
  // 1 on success, 0 on failure; flag is not used.
  virtual int RunString(const char* text, int flag) { return 1; }
  // Runs compiled code in the module "torva"; 1 on success, 0 on failure.
  virtual int ExecModule(PyObject* code) { return 1; }
  virtual void Start() {}
  // Called by nobody.
  virtual void Reserved9() {}
  virtual int Reserved10(int) { return 0; }
  virtual int Reserved11() { return 0; }
  // Receives the text of PPythonMaster::Printf.
  virtual void Output(const char* text) {}
};

// The interpreter's console: starts and stops the embedded interpreter and runs text, files
// and compiled code in it. Main thread only; the interpreter is started once per process.
class PPConsole : public PScriptConsole {
 public:
  // Doubles every backslash of the text, then RunString(result, 1).
  void RunEscapedString(const char* text) override;
  // Reads the file through the engine's file functions and runs it in "__main__" under its
  // path (no command text is built from the path). Errors are printed and reported.
  void RunFile(const char* path) override;
  void Stop() override;
  int RunString(const char* text, int flag) override;
  int ExecModule(PyObject* code) override;
  // Starts the interpreter: home folder, heap hook, search path, output redirection, the
  // module "torva" imported into "__main__".
  void Start() override;
  // Each line of the text goes to the application log ("Torva.log") as it stands, at level 0,
  // so it is kept at every log level; carriage returns and the last line feed are dropped.
  void Output(const char* text) override;

  // The interpreter's home: the executable's folder + "../python-<version>" when it holds the
  // interpreter's library, else the prefix of the interpreter the engine was built with.
  static const char* GetHomeFolder();
};

// The static console the engine's start-up hands to the python master.
PPConsole* GetPPConsole();
