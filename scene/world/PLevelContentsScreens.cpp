// The level contents' side of the screen layers: the screen camera "cameraScreen" found in the
// screen layers, and the screen pass that draws their char refs over the 3D scene.
#include <cstring>

#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "gfx/queues/PRenderSettings.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwCamera.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/world/PLevelContents.h"
#include "ui/PTextMaster.h"

namespace {

// The screen pass's view: the screen layer has no world lights.
class ScreenView : public IRenderQueueCamera {
 public:
  bool HasWorld() override { return false; }
  void DisableLights() override {}
  void EnableLights() override {}
  void EnableRwWorldLights(bool) override {}
  void SetAmbientIntensity(float) override {}
};

// The view window of the screen camera: its stored width stretched by the screen's aspect.
void ApplyScreenWindow(PCamera* camera) {
  RwCamera* rw = camera->GetRwCamera();
  if (rw == nullptr) {
    return;
  }
  const float window[2] = {camera->GetViewWindowWidth() * GetSettings()->GetScreenAspectRatio(),
                           camera->GetViewWindowHeight()};
  RwCamera::SetViewWindow(rw, window);
}

}  // namespace

IRenderQueueContainer* PLevelContents::GetScreenRenderQueues(PLevel& level) {
  return level.GetRenderQueueContainer();
}

void PLevelContents::SetupScreens(PLevel& level) {
  LevelState& state = Get(level);
  state.screenCamera = nullptr;
  PLevelScreens* screens = level.GetLevelScreens();
  if (screens == nullptr) {
    return;
  }
  // The screen layers' initialisation, between their pre- and post-initialisation passes.
  for (PScreenGroupRef* ref : screens->GetRefs()) {
    if (ref != nullptr) {
      ref->InitOnce(nullptr);
    }
  }
  // The first "cameraScreen" in ref order is the screen camera.
  for (PScreenGroupRef* ref : screens->GetRefs()) {
    PLayer* layer = ref != nullptr ? ref->GetLayer() : nullptr;
    auto* object =
        layer != nullptr ? dynamic_cast<PObject*>(layer->GetObjectByName(kScreenCamera)) : nullptr;
    auto* camera = object != nullptr ? dynamic_cast<PCamera*>(object->GetShape()) : nullptr;
    if (camera != nullptr) {
      state.screenCamera = camera;
      ApplyScreenWindow(camera);
      return;
    }
  }
}

PCamera* PLevelContents::GetScreenCamera(PLevel& level) {
  LevelState* state = Find(&level);
  return state != nullptr ? state->screenCamera.Get() : nullptr;
}

void PLevelContents::RenderScreens(PLevel& level) {
  PCamera* camera = GetScreenCamera(level);
  PRenderSettings* settings = level.GetRenderSettings();
  PLevelScreens* screens = level.GetLevelScreens();
  if (camera == nullptr || screens == nullptr || (settings != nullptr && settings->render2D == 0)) {
    return;
  }
  RwCamera* rw = camera->GetRwCamera();
  if (rw == nullptr) {
    return;
  }
  camera->LookAtTarget();
  camera->OrthoNormalizeFrames();
  ApplyScreenWindow(camera);
  for (PScreenGroupRef* ref : screens->GetRefs()) {
    PLayer* layer = ref != nullptr ? ref->GetLayer() : nullptr;
    if (layer != nullptr && layer->IsOfType(PScreenGroup::s_typeId) && layer->GetVisible() != 0) {
      static_cast<PScreenGroup*>(layer)->RenderCharRefs(camera);
    }
  }
  PRenderQueueContainer* queues = level.GetRenderQueueContainer();
  g_GL.glClear(GL_DEPTH_BUFFER_BIT);
  if (RwCamera::BeginRender(rw) != nullptr) {
    ScreenView view;
    SetDepthTestCached(1);
    SetFaceCulling(2);
    queues->RenderScreens(&view);
    SetDepthTestCached(1);
    SetDepthWriteCached(1);
    if (PTextMaster* texts = GetTextMaster()) {
      texts->RenderTexts(camera);
    }
    RwCamera::EndRender(rw);
  } else {
    queues->Clear();
  }
  screens->ClearScreenCharRefs();
}
