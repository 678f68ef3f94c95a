#pragma once
#include "core/PInstalled.h"

class PCamera;
class PLevel;

class PNullLevelRender;

// The level's render passes, which reach the cameras, the render targets, the worlds and the
// post shaders above the level. The render library installs its side; the default draws
// nothing.
class ILevelRender {
 public:
  using Null = PNullLevelRender;  // the default while no provider is installed
  virtual ~ILevelRender() = default;
  virtual void RenderFrame(PLevel& level) = 0;
  virtual void RenderTargets(PLevel& level) = 0;
  virtual void RenderScene(PLevel& level, PCamera* camera) = 0;
  virtual void RenderDebugOverlay(PLevel& level, PCamera* camera) = 0;
};
inline ILevelRender& LevelRender() { return PInstalled<ILevelRender>::Get(); }
inline void InstallLevelRender(ILevelRender* render) { PInstalled<ILevelRender>::Install(render); }

// The default ILevelRender, in place while no provider is installed.
class PNullLevelRender : public ILevelRender {
 public:
  void RenderFrame(PLevel& level) override {}
  void RenderTargets(PLevel& level) override {}
  void RenderScene(PLevel& level, PCamera* camera) override {}
  void RenderDebugOverlay(PLevel& level, PCamera* camera) override {}
};
