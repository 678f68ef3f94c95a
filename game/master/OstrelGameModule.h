#pragma once
#include "game/frontend/QuitAnswers.h"
#include "game/world/RouteWalkers.h"
#include "gamemodule/PGameModule.h"

// The game's game module: a level it enters brings its scene "world" (the worlds and the scene
// file beside the level's layers) before the level is initialised, and a level flow's camera
// starts at the view of the scene's camera; the level's model characters with routes walk
// them while the level runs, and its menus' quit question is answered as the front end's main
// menu answers it. Main thread only.
class OstrelGameModule : public PGameModule {
 public:
  static constexpr const char* kSceneName = "world";

  // The level's scene "world", when its folder holds one.
  void InitRun() override;
  // The module's enter; a reset of the level's physics; then the level location's blender
  // jumps to the scene's first camera, the route walkers start and the quit answers listen.
  void Enter() override;
  // The quit answers and the route walkers stop, then the module's leave.
  void Leave() override;

 private:
  RouteWalkers m_walkers;
  QuitAnswers m_quitAnswers;
};
