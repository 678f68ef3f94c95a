#pragma once
#include "core/PInstalled.h"

class PNode;

class PNullScriptMasters;

// The test master and the profiles for those functions: the debug library installs it. The
// default answers no node. The resource, debug and audio masters come through their own engine
// interfaces.
class IScriptMasters {
 public:
  using Null = PNullScriptMasters;  // the default while no provider is installed
  virtual ~IScriptMasters() = default;
  virtual PNode* GetTestMaster() = 0;
  // The profiling master's profile (timing record) of that name, or null.
  virtual PNode* GetProfile(const char* name) = 0;
};
inline IScriptMasters& ScriptMasters() { return PInstalled<IScriptMasters>::Get(); }
inline void InstallScriptMasters(IScriptMasters* masters) {
  PInstalled<IScriptMasters>::Install(masters);
}

// The default IScriptMasters, in place while no provider is installed.
class PNullScriptMasters : public IScriptMasters {
 public:
  PNode* GetTestMaster() override { return nullptr; }
  PNode* GetProfile(const char* name) override { return nullptr; }
};
