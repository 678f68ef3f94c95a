#pragma once
#include "engine/IScriptHost.h"
#include "engine/PNodeHandle.h"

class PPythonModule;

// The script instance behind a behaviour or a state: an instance of the script class that
// the node names, made by the script host, and the calls of its methods. Without an
// instance every call does nothing and answers 0. The instance is released by the host that
// made it, when it is replaced and with this object.
class PScriptClass {
 public:
  PScriptClass() = default;
  virtual ~PScriptClass();
  PScriptClass(const PScriptClass&) = delete;
  PScriptClass& operator=(const PScriptClass&) = delete;

  // Nothing for an empty class name; otherwise releases the previous instance, records the
  // node as owner and makes the new instance (null when the host cannot make it).
  void CreateInstance(const char* className, PNode* node, PPythonModule* module = nullptr);
  // Releases the instance (the owner is kept).
  void Release();
  bool HasInstance() const { return m_instance != nullptr; }
  PScriptObject* GetInstance() const { return m_instance; }
  // The node the instance was made for while it lives, else null.
  PNode* GetOwner() const { return m_owner.Get(); }

  // The method "Cleanup" without arguments.
  void Cleanup() { CallMethod("Cleanup"); }

  // Each calls the method with the arguments named and answers the integer value of the
  // result (0 without an instance or on a script error).
  int CallMethod(const char* name);
  bool CallBoolMethod(const char* name) { return CallMethod(name) != 0; }
  int CallEventMethod(const char* name, const char* text, PNode* node);
  int CallFloatMethod(const char* name, float value);
  int CallIntMethod(const char* name, int value);
  int CallIntIntMethod(const char* name, int a, int b);
  int CallNodeMethod(const char* name, PNode* node);
  int CallIntNodeMethod(const char* name, int value, PNode* node);
  int CallStringNodeMethod(const char* name, const char* text, PNode* node);
  int CallIntFloatMethod(const char* name, int a, float b);

 private:
  int Call(const char* name, const PScriptArg* args, int count);

  PScriptObject* m_instance = nullptr;
  IScriptHost* m_host = nullptr;  // the host that made the instance
  PNodeHandle<PNode> m_owner;
};
