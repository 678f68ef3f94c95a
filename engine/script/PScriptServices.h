#pragma once
class PNode;
class PEventParameter;

// What the global functions of the module "torva" reach of subsystems built beside the script
// host. Each subsystem fills its entries when it starts (the scene its level and groups, the
// engine master its masters); an empty entry answers as for a missing object: a handle on no
// node, 0 or nothing done.
struct PScriptServices {
  PNode* (*getLevel)() = nullptr;  // the main group's current level
  PNode* (*getMainGroup)() = nullptr;
  PNode* (*getCurrentLoadedGroup)() = nullptr;  // the import master's current group
  PNode* (*getGameState)() = nullptr;           // the main group's game state
  void (*setGameState)(PNode* node) = nullptr;
  // Adds a layer reference to the current level and schedules its load when load is set or
  // the settings load layer references at start-up; false without a level.
  bool (*addLayerRef)(const char* name, bool load) = nullptr;
  const char* (*getLevelPath)() = nullptr;  // data root + level folder
  PNode* (*getResourceMaster)() = nullptr;
  PNode* (*getSettings)() = nullptr;
  PNode* (*getDebugMaster)() = nullptr;
  PNode* (*getAudioMaster)() = nullptr;
  PNode* (*getTestMaster)() = nullptr;
  PNode* (*getProfile)(const char* name) = nullptr;
  int (*getCharacterCount)() = nullptr;  // the current level's characters
  PNode* (*getCharacter)(int index) = nullptr;
  PNode* (*getCharacterByName)(const char* name) = nullptr;
};

PScriptServices& GetScriptServices();

// The route context: the nodes of the route event whose command runs, set just before the
// command and cleared right after (handles: a node deleted meanwhile reads null).
void PScriptSetRouteContext(PNode* target, PNode* source, PNode* sender,
                            PEventParameter* parameter);
void PScriptClearRouteContext();
