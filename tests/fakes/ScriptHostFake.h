#pragma once
// A script host for the engine's tests: it makes one object per instance, records every call
// as text and answers what the test set for a method.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/IScriptHost.h"

class FakeScriptHost : public IScriptHost {
 public:
  // Installs itself as the script host; the destructor puts the previous one back.
  FakeScriptHost();
  ~FakeScriptHost() override;

  PScriptObject* CreateScriptObject(const char* className, PNode* node,
                                    PPythonModule* module) override;
  void ReleaseScriptObject(PScriptObject* object) override;
  int CallMethod(PScriptObject* object, const char* method, const PScriptArg* args,
                 int count) override;
  int LoadLevelScript(const char* folder, const char* file) override;

  // Objects made and not released.
  int LiveObjects() const;
  // The calls as "Class.Method(args)" (ints, floats with %g, 'texts', node names or None),
  // "new Class for node" and "load folder file".
  std::vector<std::string> calls;
  // Answers by "Class.Method"; 0 when not set.
  std::map<std::string, int> answers;
  // Classes whose objects cannot be made.
  std::set<std::string> failing;
  // Runs after each method call is recorded, with the call's text.
  std::function<void(const std::string&)> onCall;

 private:
  struct Object {
    std::string className;
    bool released = false;
  };
  std::vector<std::unique_ptr<Object>> m_objects;
  IScriptHost* m_previous;
};
