#pragma once

class PNode;
class PPythonModule;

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

// What the engine's nodes ask of the script host: instances of script classes for nodes,
// method calls on them and the scripts of the current level. The script host implements it
// and installs itself with SetScriptHost; without a host, scripts are absent and every call
// answers 0. Script errors never reach the caller: the host prints and reports them and the
// call answers 0. Main thread only.
class IScriptHost {
 public:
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
};

// The installed host (null: none).
void SetScriptHost(IScriptHost* host);
IScriptHost* GetScriptHost();
