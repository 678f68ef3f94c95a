/*
 * Stands in as the script host from construction to destruction and writes each request down as
 * text in calls. The script objects it hands out are its own Object records behind a cast pointer,
 * so only pointers made here may come back to it. The records stay in m_objects until the fake
 * ends, which keeps a released object readable and lets LiveObjects() count what was not released.
 */
#include "fakes/ScriptHostFake.h"

#include <cstdio>

#include "engine/PNode.h"

FakeScriptHost::FakeScriptHost() : m_previous(&ScriptHost()) {
  PInstalled<IScriptHost>::Install(this);
}

FakeScriptHost::~FakeScriptHost() { PInstalled<IScriptHost>::Install(m_previous); }

PScriptObject* FakeScriptHost::CreateScriptObject(const char* className, PNode* node,
                                                  PPythonModule* module) {
  // Recorded before the failing check, so a refused creation is in calls as well.
  calls.push_back(std::string("new ") + className + " for " +
                  (node != nullptr ? node->GetName() : "None"));
  if (failing.count(className) != 0) {
    return nullptr;
  }
  m_objects.push_back(std::make_unique<Object>());
  m_objects.back()->className = className;
  return reinterpret_cast<PScriptObject*>(m_objects.back().get());
}

void FakeScriptHost::ReleaseScriptObject(PScriptObject* object) {
  // Marks the record and frees nothing, so a second release does not change the count.
  reinterpret_cast<Object*>(object)->released = true;
}

int FakeScriptHost::CallMethod(PScriptObject* object, const char* method, const PScriptArg* args,
                               int count) {
  Object* o = reinterpret_cast<Object*>(object);
  std::string call = o->className + "." + method + "(";
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      call += ", ";
    }
    char number[32];
    switch (args[i].kind) {
      case PScriptArg::kInt:
        call += std::to_string(args[i].intValue);
        break;
      case PScriptArg::kFloat:
        // With %g a whole number has no decimal point: 2.0f is written as "2" and 1.5f as "1.5".
        std::snprintf(number, sizeof number, "%g", double(args[i].floatValue));
        call += number;
        break;
      case PScriptArg::kString:
        call += std::string("'") + (args[i].text != nullptr ? args[i].text : "") + "'";
        break;
      case PScriptArg::kNode:
        call += args[i].node != nullptr ? args[i].node->GetName() : "None";
        break;
    }
  }
  call += ")";
  calls.push_back(call);
  // Looked up before onCall runs: an answer that onCall adds for this method counts from the next
  // call on. The entry found here must not be erased by onCall, as it is read afterwards.
  const auto answer = answers.find(o->className + "." + method);
  if (onCall) {
    onCall(call);
  }
  return answer != answers.end() ? answer->second : 0;
}

int FakeScriptHost::LoadLevelScript(const char* folder, const char* file) {
  calls.push_back(std::string("load ") + folder + " " + file);
  return 1;
}

int FakeScriptHost::LiveObjects() const {
  int n = 0;
  for (const auto& o : m_objects) {
    n += o->released ? 0 : 1;
  }
  return n;
}
