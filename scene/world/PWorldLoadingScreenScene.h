#pragma once
#include "gfx/text/PLoadingScreenScene.h"

// The loading screen's scene with its world: a world of its own holding the screen's camera
// and its ambient light, made and released here. The scene's world library installs it at
// start-up in place of the text library's.
class PWorldLoadingScreenScene : public PLoadingScreenScene {
 public:
  PWorld* CreateWorld() override;  // initialised
  void ReleaseWorld(PWorld* world) override;
  PAmbientLight* CreateAmbientLight(const char* name, float intensity) override;
  void ReleaseLight(PAmbientLight* light) override;
  void AddLight(PWorld* world, PAmbientLight* light) override;
  void RemoveLight(PWorld* world, PAmbientLight* light) override;
  void AddCamera(PWorld* world, PCamera* camera) override;
  void RemoveCamera(PWorld* world, PCamera* camera) override;
};
ILoadingScreenScene& WorldLoadingScreenSceneProvider();
