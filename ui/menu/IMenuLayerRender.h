#pragma once
#include "core/PInstalled.h"

class PCamera;
class PNullMenuLayerRender;
class PShape;

// What the menu helper's own render of the menu layer needs of the current level's world:
// the camera joins the level's world for the pass, and the level's render queues (what the
// screen layers queued) are drawn through it and emptied. The world layer installs it.
class IMenuLayerRender {
 public:
  using Null = PNullMenuLayerRender;  // the default while no provider is installed
  virtual ~IMenuLayerRender() = default;
  virtual void AddCameraToLevelWorld(PCamera* camera) = 0;
  virtual void RemoveCameraFromLevelWorld(PCamera* camera) = 0;
  // Inside the camera's render: the queues' passes, then the queues are emptied.
  virtual void RenderLevelQueues(PCamera* camera) = 0;
  // Inside the camera's render: one shape drawn with the pass, under the lights of the level's
  // world that its lighting kind takes in the level's queues.
  virtual void RenderShape(PCamera* camera, PShape* shape, void* pass) = 0;
};
inline IMenuLayerRender& MenuLayerRender() { return PInstalled<IMenuLayerRender>::Get(); }
inline void InstallMenuLayerRender(IMenuLayerRender* render) {
  PInstalled<IMenuLayerRender>::Install(render);
}

// The default IMenuLayerRender, in place while no provider is installed: nothing is drawn.
class PNullMenuLayerRender : public IMenuLayerRender {
 public:
  void AddCameraToLevelWorld(PCamera* camera) override {}
  void RemoveCameraFromLevelWorld(PCamera* camera) override {}
  void RenderLevelQueues(PCamera* camera) override {}
  void RenderShape(PCamera* camera, PShape* shape, void* pass) override {}
};
