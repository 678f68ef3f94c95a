#pragma once
#include "engine/IAnimMaster.h"
#include "engine/IAudioMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/IGameState.h"
#include "engine/IGameStats.h"
#include "engine/IGraphics.h"
#include "engine/IImportMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"

// What the engine master asks of the animation subsystem at start-up: the shared empty clip
// track "DummyTrackAni" is made before any level reads one.
class PAnimMaster : public IAnimMaster {
 public:
  // GetDummyTrackAni: made once, then the same track.
  void CreateDummyTrackAni() override;
};

// The process-wide animation master the game installs at start-up.
PAnimMaster& GetAnimMasterService();
