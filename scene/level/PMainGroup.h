#pragma once
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class PGameStateBase;
class PLevel;
class PXMLNodeHandle;

// The single owner of the current level and the keeper of the game state: one static object
// named "MainGroup" that lives for the whole run. GetLevel answers the level loaded last, or
// null while none is loaded; levels are made only by loading one, so until then every level
// operation finds none and does nothing. Main thread only.
class PMainGroup : public PNode {
  PNODE_CLASS(PMainGroup, PNode)

 public:
  PMainGroup();

  // The current level, null when none is loaded.
  PLevel* GetLevel() const { return m_level; }
  // The same object as a node (what scripts are handed), null when none is loaded.
  PNode* GetLevelNode() const { return m_levelNode; }
  // The game state (not owned) while it lives, else null.
  PGameStateBase* GetGameState() const;
  // Null clears it; a node that is not a game state is refused with a logged warning.
  void SetGameState(PNode* node);

  // Replaces the current level by one loaded from a path of the form "levels\\<name>\\world"
  // (relative to the data root, extension optional). The layers are read at once; the
  // caller runs the level's InitAfterLoad.
  void LoadLevel(const char* path);
  // The next LoadLevel reads a level that players made or downloaded (outside content).
  void SetNextLevelTrusted(bool trusted) { m_nextTrusted = trusted; }
  // Unloads and deletes the current level; nothing without one.
  void UnloadLevel();
  // Moves the current level by dt; nothing without one.
  void FrameMove(float dt);
  // The current level's post-render hook (which does nothing); nothing without a level.
  void PostRender();
  // At engine shutdown: with dictionary mode 1 and SaveCharDictionary on, the import master
  // finishes its texture dictionary; then UnloadLevel.
  void Shutdown();
  // The resource master's handle on the element "global" of its texts document, through
  // which menus look up their paths; invalid while no texts are loaded.
  const PXMLNodeHandle& GetConfigNode() const;

 private:
  PLevel* m_level = nullptr;
  PNode* m_levelNode = nullptr;
  PNodeHandle<PNode> m_gameState;
  bool m_nextTrusted = true;
};

// The main group of the program (built on first use, never destroyed before exit).
PMainGroup* GetGlobalMainGroup();
// The main group as IMainGroupView, its current level as ILevelMaster and the module
// functions' IScriptServices.
class IMainGroupView;
class ILevelMaster;
class IScriptServices;
IMainGroupView& MainGroupViewProvider();
ILevelMaster& LevelMasterProvider();
IScriptServices& ScriptServicesProvider();
