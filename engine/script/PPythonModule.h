#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/script/PScriptTypes.h"

class PStream;

// A script module: an interpreter module into which script files are compiled and executed
// on demand. The level's module ("Level") loads the script classes that nodes name from
// "startupScripts/" below the data root the first time they are needed; a file may pull in
// further class files with "#include <Class>" lines at its top. Each file runs at most once
// per module lifetime. Main thread only.
class PPythonModule {
 public:
  explicit PPythonModule(const char* name);
  // Releases the code objects (the module stays until Cleanup).
  ~PPythonModule();
  PPythonModule(const PPythonModule&) = delete;
  PPythonModule& operator=(const PPythonModule&) = delete;

  // The module object under the name, then every public name of the source module in it.
  void Init(const char* sourceModuleName);
  // What "from <source> import *" gives, without building command text from the name.
  void ImportAll(const char* sourceModuleName);
  bool HasClass(const char* name) const;
  // True when the module has the class; else loads "<data root>startupScripts/<name>.py". A
  // name that is not a plain identifier (it becomes part of a path) is refused.
  bool EnsureClass(const char* name);
  // Compiles the file (its include block first) and executes every pending entry up to it.
  bool LoadScript(const char* folder, const char* fileName);
  // The first pending entry (from the executed count on) of that file name, or -1.
  int FindPending(const char* fileName) const;
  // Releases the code objects, forgets the names and takes the module out of the
  // interpreter's module table, emptying it.
  void Cleanup();
  // The compiled list: int32 count, then per entry the script name and the code object.
  void SaveCompiled(PStream* stream) const;
  // Appends the entries as pending. Only for trusted data (refused while a load is untrusted).
  bool LoadCompiled(PStream* stream);
  void OnLevelReady() {}

  PyObject* GetModule() const { return m_module; }
  const char* GetName() const { return m_name.c_str(); }
  int GetCodeCount() const { return m_codeCount; }
  int GetExecutedCount() const { return m_executed; }
  const PStringArray& GetScriptNames() const { return m_names; }

 private:
  void Append(PyObject* code, const char* fileName);
  void ReleaseCode();

  PyObject* m_module = nullptr;
  PString m_name;
  PyObject** m_code = nullptr;
  int m_codeCount = 0;
  int m_codeCapacity = 0;
  PStringArray m_names;
  int m_executed = 0;
  PStringArray m_loading;  // files whose include block is being loaded (cycle guard)
};

// Compiled code over streams: an int32 byte count, then the object in the interpreter's own
// marshal format. Only for data the engine trusts (SkipCompiledScript steps over the rest).
// Bytes MarshalWrite writes.
int MarshalSize(PyObject* object);
// An object the format cannot hold is written as the single byte '?' (which reads back as
// an error).
void MarshalWrite(PyObject* object, PStream* stream);
// A new reference, or null with the error pending (an error already pending is reported to
// standard error and null returned). An empty encoding reads as null without an error.
PyObject* MarshalRead(PStream* stream);
