#pragma once
#include "core/PInstalled.h"

class PLevel;
class PNode;

class PNullLevelMaster;

// The current level (the main group's) and what is done to it; the scene's level library
// installs it.
class ILevelMaster {
 public:
  using Null = PNullLevelMaster;  // the default while no provider is installed
  virtual ~ILevelMaster() = default;
  virtual PLevel* CurrentLevel() = 0;           // the main group's, null when none
  virtual void RenderFrame(PLevel* level) = 0;  // render targets, scene, physics debug drawing
  // Worlds keep no motion of their own: moving them does nothing, the default is the behaviour.
  virtual void MoveWorlds(PLevel* level, float dt) = 0;
  // Clears the changed flag of every animation control of the level's characters, each frame
  // before the level moves.
  virtual void ResetCharacterAnimControls(PLevel* level) = 0;
  virtual bool DebugCameraActive(PLevel* level) = 0;
  virtual void MoveDebugCamera(PLevel* level, float dt) = 0;
  virtual void SetDebugCameraActive(PLevel* level, bool active) = 0;  // the debug menu's switch
  virtual void CancelDebugCameraDrag(PLevel* level) = 0;  // the level's debug camera stops dragging
  // The world box of an object (a highlighted one, for the debug camera); false without one.
  virtual bool WorldBoundingBox(PNode* object, float min[3], float max[3]) = 0;
  virtual void RelayoutScreens(PLevel* level) = 0;
  virtual void ResetLevelInfo(PLevel* level) = 0;
  virtual void LoadLayer(PLevel* level, const char* name) = 0;
  virtual void LoadScreenLayer(PLevel* level, const char* name) = 0;
};
inline ILevelMaster& LevelMaster() { return PInstalled<ILevelMaster>::Get(); }
inline void InstallLevelMaster(ILevelMaster* master) { PInstalled<ILevelMaster>::Install(master); }

// The default ILevelMaster, in place while no provider is installed.
class PNullLevelMaster : public ILevelMaster {
 public:
  PLevel* CurrentLevel() override { return nullptr; }
  void RenderFrame(PLevel* level) override {}
  void MoveWorlds(PLevel* level, float dt) override {}
  void ResetCharacterAnimControls(PLevel* level) override {}
  bool DebugCameraActive(PLevel* level) override { return false; }
  void MoveDebugCamera(PLevel* level, float dt) override {}
  void SetDebugCameraActive(PLevel* level, bool active) override {}
  void CancelDebugCameraDrag(PLevel* level) override {}
  bool WorldBoundingBox(PNode* object, float min[3], float max[3]) override { return false; }
  void RelayoutScreens(PLevel* level) override {}
  void ResetLevelInfo(PLevel* level) override {}
  void LoadLayer(PLevel* level, const char* name) override {}
  void LoadScreenLayer(PLevel* level, const char* name) override {}
};
