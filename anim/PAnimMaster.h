#pragma once
#include "engine/PNeighbourHooks.h"

// What the engine master asks of the animation subsystem at start-up: the shared empty clip
// track "DummyTrackAni" is made before any level reads one.
class PAnimMaster : public IAnimMaster {
 public:
  // GetDummyTrackAni: made once, then the same track.
  void CreateDummyTrackAni() override;
};

// The process-wide animation master the game installs at start-up.
PAnimMaster& GetAnimMasterService();
