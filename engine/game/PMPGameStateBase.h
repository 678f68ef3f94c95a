#pragma once
#include "engine/PBehaviour.h"

// The multi-player part a game state can point to. It makes itself inactive at the end of
// its one-time initialisation; the game's class fills its three hooks.
class PMPGameStateBase : public PBehaviour {
  PNODE_CLASS(PMPGameStateBase, PBehaviour)

 public:
  void InitOnce(PDNode* group) override;

  virtual void MPHook1(int) {}
  virtual void MPHook2(int) {}
  virtual void MPHook3(int, int, int) {}

  int GetMPValue() const { return m_value; }
  void SetMPValue(int value) { m_value = value; }

 private:
  int m_value = -1;
};
