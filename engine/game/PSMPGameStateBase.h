#pragma once
#include "engine/game/PGameStateAddOn.h"

// The single-player part a game state can point to (inactive after its one-time
// initialisation).
class PSMPGameStateBase : public PGameStateAddOn {
  PNODE_CLASS(PSMPGameStateBase, PBehaviour)
};
