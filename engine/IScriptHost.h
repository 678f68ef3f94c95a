#pragma once
#include "core/PInstalled.h"

class PEventParameter;
class PNode;
class PPythonModule;
class PStream;

// A script object made by the script host for a node; the engine only passes it back.
struct PScriptObject;

// One argument of a script method call: an int, a float, a text or a node (null passes None).
struct PScriptArg {
  enum Kind { kInt, kFloat, kString, kNode };
  Kind kind;
  int intValue = 0;
  float floatValue = 0.0f;
  const char* text = nullptr;
  PNode* node = nullptr;

  static PScriptArg Int(int v) { return {kInt, v, 0.0f, nullptr, nullptr}; }
  static PScriptArg Float(float v) { return {kFloat, 0, v, nullptr, nullptr}; }
  static PScriptArg String(const char* v) { return {kString, 0, 0.0f, v, nullptr}; }
  static PScriptArg Node(PNode* v) { return {kNode, 0, 0.0f, nullptr, v}; }
};

class PNullScriptHost;

// What the engine's nodes ask of the script host: instances of script classes for nodes,
// method calls on them and the scripts of the current level. The script module provides it;
// with the default, scripts are absent and every call answers 0. Script errors never reach
// the caller: the host prints and reports them and the call answers 0. Main thread only.
class IScriptHost {
 public:
  using Null = PNullScriptHost;  // the default while no provider is installed
  virtual ~IScriptHost() = default;

  // A new instance of the script class for the node, in the module's context (null: the
  // current level's script module); null when it cannot be made.
  virtual PScriptObject* CreateScriptObject(const char* className, PNode* node,
                                            PPythonModule* module) = 0;
  // Releases an object made by CreateScriptObject.
  virtual void ReleaseScriptObject(PScriptObject* object) = 0;
  // Calls the object's method with the arguments; the integer value of the result, 0 for a
  // result without one, a missing method or a failed call.
  virtual int CallMethod(PScriptObject* object, const char* method, const PScriptArg* args,
                         int count) = 0;
  // The current level's script module loads file (a ".py" name) from folder (ends in "/");
  // nonzero when it ran.
  virtual int LoadLevelScript(const char* folder, const char* file) = 0;

  // Compiled commands (route events). The defaults are a host without scripts.
  // The text compiled under name (a new object), or null after the error was reported.
  virtual PScriptObject* CompileCommand(const char* text, const char* name) { return nullptr; }
  // One more reference on an object (the same object).
  virtual PScriptObject* RetainScriptObject(PScriptObject* object) { return object; }
  // Runs compiled code in the module "torva"; nonzero on success.
  virtual int ExecCompiled(PScriptObject* code) { return 0; }
  // Runs the text in "__main__" as a console command; nonzero on success.
  virtual int RunCommand(const char* text) { return 0; }
  // The stream form of compiled code: an int32 byte count, then the host's encoding. Read
  // only data the engine trusts; SkipCompiled steps over it without decoding.
  virtual int CompiledSize(PScriptObject* code);
  virtual void WriteCompiled(PScriptObject* code, PStream* stream);
  virtual PScriptObject* ReadCompiled(PStream* stream);
  // The nodes of the route event whose command runs: set just before it, cleared after.
  virtual void SetRouteContext(PNode* target, PNode* source, PNode* sender,
                               PEventParameter* parameter) {}
  virtual void ClearRouteContext() {}
};

// Steps over the stream form of compiled code; false on a bad byte count.
bool SkipCompiledScript(PStream* stream);

// Trust: while a load of outside content (player-made or downloaded levels) runs, its loader
// marks it untrusted (PScriptTrustScope); the code such a load brings (route commands, script
// behaviours, init actions) is then dropped as it is read. RefuseUntrustedScript logs what is
// dropped and answers true while the current load is untrusted.
void SetScriptTrustedLoad(bool trusted);
bool IsScriptTrustedLoad();
bool RefuseUntrustedScript(const char* what, const char* name);

// Marks a load untrusted for its scope and restores the previous state.
class PScriptTrustScope {
 public:
  explicit PScriptTrustScope(bool trusted) : m_previous(IsScriptTrustedLoad()) {
    SetScriptTrustedLoad(trusted);
  }
  ~PScriptTrustScope() { SetScriptTrustedLoad(m_previous); }
  PScriptTrustScope(const PScriptTrustScope&) = delete;
  PScriptTrustScope& operator=(const PScriptTrustScope&) = delete;

 private:
  bool m_previous;
};

inline IScriptHost& ScriptHost() { return PInstalled<IScriptHost>::Get(); }

// The default IScriptHost: a host without scripts.
class PNullScriptHost : public IScriptHost {
 public:
  PScriptObject* CreateScriptObject(const char*, PNode*, PPythonModule*) override {
    return nullptr;
  }
  void ReleaseScriptObject(PScriptObject*) override {}
  int CallMethod(PScriptObject*, const char*, const PScriptArg*, int) override { return 0; }
  int LoadLevelScript(const char*, const char*) override { return 0; }
};
