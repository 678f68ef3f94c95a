#pragma once
#include "core/PBaseArray.h"
#include "engine/PBehaviour.h"
#include "engine/game/PGameMode.h"

// The mode settings of a game (single player, hot seat, a variant level, a number of game
// modes) and a list of its modes (not owned).
class PGameModeManager : public PBehaviour {
  PNODE_CLASS(PGameModeManager, PBehaviour)

 public:
  // The manager's query: 1.
  virtual int IsGameModeManager() { return 1; }

  int GetSinglePlayer() const { return m_singlePlayer; }
  void SetSinglePlayer(int on) { m_singlePlayer = on; }
  // A stored number, not the list's count.
  int GetNumGameModes() const { return m_numGameModes; }
  void SetNumGameModes(int n) { m_numGameModes = n; }
  int GetIsHotSeatMode() const { return m_hotSeatMode; }
  void SetHotSeatMode(int on) { m_hotSeatMode = on; }
  int GetVariantLevel() const { return m_variantLevel; }
  void SetVariantLevel(int level) { m_variantLevel = level; }
  PBaseArray<PGameMode>& GetGameModes() { return m_gameModes; }

 private:
  int m_hotSeatMode = 0;
  int m_singlePlayer = 0;
  PBaseArray<PGameMode> m_gameModes;
  int m_numGameModes = 0;
  int m_variantLevel = 0;
};
