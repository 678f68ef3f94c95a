#pragma once
#include "engine/game/PGameStateAddOn.h"

// The multi-player part a game state can point to (inactive after its one-time
// initialisation); the game's class fills its three hooks.
class PMPGameStateBase : public PGameStateAddOn {
  PNODE_CLASS(PMPGameStateBase, PBehaviour)

 public:
  virtual void MPHook1(int) {}
  virtual void MPHook2(int) {}
  virtual void MPHook3(int, int, int) {}

  int GetMPValue() const { return m_value; }
  void SetMPValue(int value) { m_value = value; }

 private:
  int m_value = -1;
};
