#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class PGameStateBase;

// One level of the game as the level list describes it: its names, its number of parts and
// the layers and screen layers loaded with it. Level infos come from the configuration list
// "levelinfos" and belong to the game state that loaded them. Main thread only.
class PLevelInfo : public PNode {
  PNODE_CLASS(PLevelInfo, PNode)

 public:
  // Loads the layers, then the screen layers, each in list order, into the main group's
  // current level; nothing without a level.
  virtual void ApplyToLevel();
  // When the level this info was applied to unloads.
  virtual void ReleaseFromLevel() {}
  // Before the game state replaces its level infos.
  virtual void OnLevelUnload() {}
  // From the game state's Reset.
  virtual void Reset() {}
  virtual int IsMultiplayerLevel() { return 0; }
  virtual int IsMainSinglePlayerLevel() { return 0; }
  virtual int LevelQuery() { return 0; }
  virtual void LevelHook1(int) {}
  virtual void LevelHook2(int) {}

  const char* GetLongName() const { return m_longName.c_str(); }
  void SetLongName(const char* name) { m_longName = name; }
  const char* GetLevelName() const { return m_levelName.c_str(); }
  void SetLevelName(const char* name) { m_levelName = name; }
  const char* GetShortLevelName() const { return m_shortLevelName.c_str(); }
  void SetShortLevelName(const char* name) { m_shortLevelName = name; }
  int GetNumLevelParts() const { return m_numLevelParts; }
  // A negative count is refused with a logged warning (the count is kept).
  void SetNumLevelParts(int count);
  PStringArray& GetLayers() { return m_layers; }
  PStringArray& GetScreenLayers() { return m_screenLayers; }
  const char* GetIncludePath() const { return m_includePath.c_str(); }
  // Replaces the include path.
  void AddIncludePath(const char* path) { m_includePath = path; }

  // A level that players made or downloaded (custom and workshop levels): the game module
  // loads it as outside content (untrusted). Not part of the info's record.
  bool IsOutsideContent() const { return m_outsideContent; }
  void SetOutsideContent(bool outside) { m_outsideContent = outside; }

  // The game state that owns the info while it lives; null when none is set.
  PGameStateBase* GetGameState() const;
  void SetGameState(PGameStateBase* state);

 private:
  PString m_longName;
  PString m_levelName;
  PString m_shortLevelName;
  int m_numLevelParts = 0;
  PStringArray m_layers;
  PStringArray m_screenLayers;
  PString m_includePath;
  PNodeHandle<PGameStateBase> m_gameState;
  bool m_outsideContent = false;
};
