#pragma once
#include "engine/PBehaviour.h"

// What the multi-player and single-player parts a game state can point to share: each makes
// itself inactive at the end of its one-time initialisation.
class PGameStateAddOn : public PBehaviour {
 public:
  void InitOnce(PDNode* group) override {
    PBehaviour::InitOnce(group);
    SetActive(false);
  }
};
