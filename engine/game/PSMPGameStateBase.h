#pragma once
#include "engine/game/PGameStatePart.h"

// The single-player part a game state can point to (inactive after its one-time
// initialisation).
class PSMPGameStateBase : public PGameStatePart {
  PNODE_CLASS(PSMPGameStateBase, PBehaviour)
};
