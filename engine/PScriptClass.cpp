/*
 * Holds one script instance and forwards method calls to the host that made it. The typed call
 * methods pack their arguments into a local array and end in Call, which answers 0 without an
 * instance. Instance and host are set and cleared together, so the release goes to the right host
 * even if another one is installed later.
 */
#include "engine/PScriptClass.h"

PScriptClass::~PScriptClass() { Release(); }

void PScriptClass::Release() {
  if (m_instance != nullptr && m_host != nullptr) {
    m_host->ReleaseScriptObject(m_instance);
  }
  m_instance = nullptr;
  m_host = nullptr;
}

void PScriptClass::CreateInstance(const char* className, PNode* node, PPythonModule* module) {
  // An empty name returns before Release, so the previous instance stays in use.
  if (className == nullptr || className[0] == '\0') {
    return;
  }
  // The old instance goes first; if the host then cannot make the new one, the object is left
  // empty but already has the new owner.
  Release();
  m_owner = node;
  IScriptHost& host = ScriptHost();
  m_instance = host.CreateScriptObject(className, node, module);
  if (m_instance != nullptr) {
    m_host = &host;
  }
}

int PScriptClass::Call(const char* name, const PScriptArg* args, int count) {
  if (m_instance == nullptr || m_host == nullptr) {
    return 0;
  }
  return m_host->CallMethod(m_instance, name, args, count);
}

int PScriptClass::CallMethod(const char* name) { return Call(name, nullptr, 0); }

int PScriptClass::CallEventMethod(const char* name, const char* text, PNode* node) {
  // The order of the array is the order in which the script method receives its arguments.
  const PScriptArg args[] = {PScriptArg::String(text), PScriptArg::Node(node)};
  return Call(name, args, 2);
}

int PScriptClass::CallFloatMethod(const char* name, float value) {
  const PScriptArg args[] = {PScriptArg::Float(value)};
  return Call(name, args, 1);
}

int PScriptClass::CallIntMethod(const char* name, int value) {
  const PScriptArg args[] = {PScriptArg::Int(value)};
  return Call(name, args, 1);
}

int PScriptClass::CallIntIntMethod(const char* name, int a, int b) {
  const PScriptArg args[] = {PScriptArg::Int(a), PScriptArg::Int(b)};
  return Call(name, args, 2);
}

int PScriptClass::CallNodeMethod(const char* name, PNode* node) {
  const PScriptArg args[] = {PScriptArg::Node(node)};
  return Call(name, args, 1);
}

int PScriptClass::CallIntNodeMethod(const char* name, int value, PNode* node) {
  const PScriptArg args[] = {PScriptArg::Int(value), PScriptArg::Node(node)};
  return Call(name, args, 2);
}

int PScriptClass::CallStringNodeMethod(const char* name, const char* text, PNode* node) {
  const PScriptArg args[] = {PScriptArg::String(text), PScriptArg::Node(node)};
  return Call(name, args, 2);
}

int PScriptClass::CallIntFloatMethod(const char* name, int a, float b) {
  const PScriptArg args[] = {PScriptArg::Int(a), PScriptArg::Float(b)};
  return Call(name, args, 2);
}
