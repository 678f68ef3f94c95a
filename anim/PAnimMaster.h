#pragma once
#include "engine/PNeighbourHooks.h"

// The animation side of the engine master's start: the shared clip track stand-in.
class PAnimMaster : public IAnimMaster {
 public:
  // Makes the shared "DummyTrackAni" with its clip (once; later calls keep it).
  void CreateDummyTrackAni() override;
};

// The program's one animation master.
PAnimMaster& GetAnimMaster();
