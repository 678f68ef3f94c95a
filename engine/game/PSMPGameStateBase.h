#pragma once
#include "engine/PBehaviour.h"

// The single-player part a game state can point to. It makes itself inactive at the end of
// its one-time initialisation.
class PSMPGameStateBase : public PBehaviour {
  PNODE_CLASS(PSMPGameStateBase, PBehaviour)

 public:
  void InitOnce(PDNode* group) override;
};
