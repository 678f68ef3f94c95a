#pragma once
#include "core/PInstalled.h"

class PNullDebugMenuServices;

// Services of neighbours the debug menu switches that have no home yet: the physics layer's
// visual debugger and actor sleep switch, the shaders' reload,
// the profile reset and what follows a language change. The defaults do nothing.
class IDebugMenuServices {
 public:
  using Null = PNullDebugMenuServices;  // the default while no provider is installed
  virtual ~IDebugMenuServices() = default;
  virtual void ReloadShaders() = 0;
  virtual bool ConnectPhysicsDebugger() = 0;
  virtual int ActorSleep() = 0;
  virtual void SetActorSleep(int flag) = 0;
  // Resets all profiles, saves the profile list, resets the Steam statistics and cloud files.
  virtual void ResetProfiles() = 0;
  // The texts of the language, the fonts and the text-variant suffixes.
  virtual void ApplyLanguage(const char* code) = 0;
};
IDebugMenuServices& DebugMenuServices();
void InstallDebugMenuServices(IDebugMenuServices* services);

// The default IDebugMenuServices, in place while no provider is installed.
class PNullDebugMenuServices : public IDebugMenuServices {
 public:
  void ReloadShaders() override {}
  bool ConnectPhysicsDebugger() override { return false; }
  int ActorSleep() override { return 0; }
  void SetActorSleep(int flag) override {}
  void ResetProfiles() override {}
  void ApplyLanguage(const char* code) override {}
};
