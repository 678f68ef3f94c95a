#pragma once
#include "core/PInstalled.h"

class PNode;

class PNullScriptServices;

// What the global functions of the module "torva" reach of the level side, which the scene
// builds above the script host: the main group installs it at start-up. The default answers as
// for a missing object: no node, 0, nothing done.
class IScriptServices {
 public:
  using Null = PNullScriptServices;  // the default while no provider is installed
  virtual ~IScriptServices() = default;
  virtual PNode* GetLevel() = 0;  // the main group's current level
  virtual PNode* GetMainGroup() = 0;
  virtual PNode* GetCurrentLoadedGroup() = 0;  // the import master's group
  virtual PNode* GetGameState() = 0;           // the main group's game state
  // False when there is no main group to take it.
  virtual bool SetGameState(PNode* node) = 0;
  // Adds a layer reference to the current level and schedules its load when load is set or
  // the settings load layer references at start-up; false without a level.
  virtual bool AddLayerRef(const char* name, bool load) = 0;
  // The current level's data path (the data root followed by its folder); null without one.
  virtual const char* GetLevelPath() = 0;
};
inline IScriptServices& ScriptServices() { return PInstalled<IScriptServices>::Get(); }
// Installs services (null restores the default); it must stay alive while installed.
inline void InstallScriptServices(IScriptServices* services) {
  PInstalled<IScriptServices>::Install(services);
}

// The default IScriptServices, in place while no provider is installed.
class PNullScriptServices : public IScriptServices {
 public:
  PNode* GetLevel() override { return nullptr; }
  PNode* GetMainGroup() override { return nullptr; }
  PNode* GetCurrentLoadedGroup() override { return nullptr; }
  PNode* GetGameState() override { return nullptr; }
  bool SetGameState(PNode* node) override { return false; }
  bool AddLayerRef(const char* name, bool load) override { return false; }
  const char* GetLevelPath() override { return nullptr; }
};
