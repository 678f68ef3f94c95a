#pragma once
#include "engine/PBehaviour.h"

// One way of playing a game, with an active flag and queries that a game's mode classes
// answer; the engine's answers are the defaults below. No initialisation and no frame work.
class PGameMode : public PBehaviour {
  PNODE_CLASS(PGameMode, PBehaviour)

 public:
  void PreInitOnce(PDNode* group) override {}
  void InitOnce(PDNode* group) override {}
  void PostInitOnce(PDNode* group) override {}
  void FrameMove(float dt) override {}

  // The mode's queries, in their slot order.
  virtual int ModeQuery1() { return 0; }
  virtual int ModeQuery2() { return 0; }
  virtual void ModeNotify() {}
  virtual const char* ModeText() { return ""; }
  virtual int ModeIndex1() { return -1; }
  virtual int ModeIndex2() { return -1; }
  virtual int ModeIndex3() { return -1; }

  int GetIsActive() const { return m_isActive; }
  void SetIsActive(int active) { m_isActive = active; }

 private:
  int m_isActive = 0;
};
