#pragma once
#include "core/PInstalled.h"

class PNode;
class PEventParameter;

// What the global functions of the module "torva" reach of the level side, which the scene
// builds above the script host: the main group installs it at start-up. The default answers as
// for a missing object: no node, 0, nothing done.
class IScriptServices {
 public:
  virtual ~IScriptServices() = default;
  virtual PNode* GetLevel() { return nullptr; }  // the main group's current level
  virtual PNode* GetMainGroup() { return nullptr; }
  virtual PNode* GetCurrentLoadedGroup() { return nullptr; }  // the import master's group
  virtual PNode* GetGameState() { return nullptr; }           // the main group's game state
  // False when there is no main group to take it.
  virtual bool SetGameState(PNode* node) { return false; }
  // Adds a layer reference to the current level and schedules its load when load is set or
  // the settings load layer references at start-up; false without a level.
  virtual bool AddLayerRef(const char* name, bool load) { return false; }
  virtual int GetCharacterCount() { return 0; }  // the current level's characters
  virtual PNode* GetCharacter(int index) { return nullptr; }
  virtual PNode* GetCharacterByName(const char* name) { return nullptr; }
  virtual PNode* GetProfile(const char* name) { return nullptr; }
  // The current level's data path (the data root followed by its folder); null without one.
  virtual const char* GetLevelPath() { return nullptr; }
};

// The test master for those functions: the debug library installs it. The default answers no
// node. The resource, debug and audio masters come through their own engine interfaces.
class IScriptMasters {
 public:
  virtual ~IScriptMasters() = default;
  virtual PNode* GetTestMaster() { return nullptr; }
};

inline IScriptServices& ScriptServices() { return PInstalled<IScriptServices>::Get(); }
// Installs services (null restores the default); it must stay alive while installed.
inline void InstallScriptServices(IScriptServices* services) {
  PInstalled<IScriptServices>::Install(services);
}
inline IScriptMasters& ScriptMasters() { return PInstalled<IScriptMasters>::Get(); }
inline void InstallScriptMasters(IScriptMasters* masters) {
  PInstalled<IScriptMasters>::Install(masters);
}

// The route context: the nodes of the route event whose command runs, set just before the
// command and cleared right after (handles: a node deleted meanwhile reads null).
void PScriptSetRouteContext(PNode* target, PNode* source, PNode* sender,
                            PEventParameter* parameter);
void PScriptClearRouteContext();
