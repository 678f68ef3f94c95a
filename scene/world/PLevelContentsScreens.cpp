// The level contents' side of the screen layers: the screen camera "cameraScreen" found in the
// screen layers, and the screen pass that draws their char refs over the 3D scene.
#include <cstring>

#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLight.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "gfx/queues/PRenderSettings.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwCamera.h"
#include "scene/level/PLevel.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/world/PSceneCamera.h"
#include "scene/world/PWorld.h"
#include "scene/world/PLevelContents.h"
#include "ui/PTextMaster.h"

namespace {

// The view window of the screen camera: its stored width stretched by the screen's aspect.
void ApplyScreenWindow(PCamera* camera) {
  RwCamera* rw = camera->GetRwCamera();
  if (rw == nullptr) {
    return;
  }
  // Only the width is scaled: a width of 1.0 at an aspect of 1.5 gives a window 1.5 wide, with the
  // height passed on unchanged.
  const float window[2] = {camera->GetViewWindowWidth() * GetSettings()->GetScreenAspectRatio(),
                           camera->GetViewWindowHeight()};
  RwCamera::SetViewWindow(rw, window);
}

}  // namespace

IRenderQueueContainer* PLevelContents::GetScreenRenderQueues(PLevel& level) {
  return level.GetRenderQueueContainer();
}

// Both the state's and the screens' camera are cleared before the search, so a setup that finds no
// camera leaves none behind from an earlier one. The layers are initialised in a full pass of
// their own before any is searched.
void PLevelContents::SetupScreens(PLevel& level) {
  LevelState& state = Get(level);
  state.screenCamera = nullptr;
  PLevelScreens* screens = level.GetLevelScreens();
  if (screens == nullptr) {
    return;
  }
  screens->SetScreenCamera(nullptr);
  // The screen layers' initialisation, between their pre- and post-initialisation passes.
  for (PScreenGroupRef* ref : screens->GetRefs()) {
    if (ref != nullptr) {
      ref->InitOnce(nullptr);
    }
  }
  // The first "cameraScreen" in ref order is the screen camera; it takes the clip planes of
  // the current camera. It joins the screen world for each screen pass, so the layer's
  // clean-up, which releases it, finds it out of the world.
  for (PScreenGroupRef* ref : screens->GetRefs()) {
    PLayer* layer = ref != nullptr ? ref->GetLayer() : nullptr;
    auto* object =
        layer != nullptr ? dynamic_cast<PObject*>(layer->GetObjectByName(kScreenCamera)) : nullptr;
    auto* camera = object != nullptr ? dynamic_cast<PCamera*>(object->GetShape()) : nullptr;
    // A missing layer, a missing object or a shape that isn't a PCamera moves the search on to the
    // next ref.
    if (camera == nullptr) {
      continue;
    }
    state.screenCamera = camera;
    screens->SetScreenCamera(camera);
    // A camera object that sits inside a char ref has that char ref hidden.
    if (auto* holder = dynamic_cast<PObject*>(object->GetParent());
        holder != nullptr && holder->AsCharRef() != nullptr) {
      holder->SetVisible(0);
    }
    PCamera* current = GetCameraMaster()->GetCurrentCamera();
    RwCamera* from = current != nullptr ? current->GetRwCamera() : nullptr;
    // The planes are copied only between two different cameras that both exist; otherwise the
    // screen camera keeps its own.
    if (RwCamera* to = camera->GetRwCamera(); from != nullptr && to != nullptr && from != to) {
      RwCamera::SetNearClipPlane(to, RwCamera::GetNearClipPlane(from));
      RwCamera::SetFarClipPlane(to, RwCamera::GetFarClipPlane(from));
    }
    ApplyScreenWindow(camera);
    break;
  }
  // The screen's own ambient light, dark: the screen layer's looks are unlit.
  if (state.screenAmbient == nullptr) {
    state.screenAmbient = CreatePAmbientLight("screenAmbientLight");
    state.screenAmbient->InitForObject(nullptr);
  }
  // Set on every setup, so a light kept from an earlier one is made dark too.
  state.screenAmbient->SetIntensity(0.0f);
  GetScreenWorld(level)->AddLight(state.screenAmbient);
}

// The screens object is told of the world only when it is made; later calls return the same
// pointer until CleanupScreens deletes it.
PWorld* PLevelContents::GetScreenWorld(PLevel& level) {
  LevelState& state = Get(level);
  if (state.screenWorld == nullptr) {
    state.screenWorld = PWorld::Create("screenWorld");
    state.screenWorld->Init();
    if (PLevelScreens* screens = level.GetLevelScreens()) {
      screens->SetScreenWorld(state.screenWorld);
    }
  }
  return state.screenWorld;
}

// Takes the light out of the world while both still exist, then deletes the light, then the world.
// The pointers end up null, so a later SetupScreens makes a new pair.
void PLevelContents::CleanupScreens(PLevel& level) {
  LevelState* state = Find(&level);
  if (state == nullptr) {
    return;
  }
  PWorld* world = state->screenWorld;
  state->screenCamera = nullptr;
  if (state->screenAmbient != nullptr && world != nullptr) {
    world->RemoveLight(state->screenAmbient);
  }
  DeleteAmbientLight(state->screenAmbient);
  if (world != nullptr) {
    world->FinalCleanup();
    delete world;
    state->screenWorld = nullptr;
  }
  // The screens object holds its own pointers to the camera and the deleted world, so these are
  // cleared as well.
  if (PLevelScreens* screens = level.GetLevelScreens()) {
    screens->SetScreenCamera(nullptr);
    screens->SetScreenWorld(nullptr);
  }
}

PCamera* PLevelContents::GetScreenCamera(PLevel& level) {
  LevelState* state = Find(&level);
  return state != nullptr ? state->screenCamera.Get() : nullptr;
}

// Works in two stages: the visible screen layers first hand over their char refs, then the level's
// queues are drawn in one pass through the screen camera, with the texts last.
void PLevelContents::RenderScreens(PLevel& level) {
  PCamera* camera = GetScreenCamera(level);
  PRenderSettings* settings = level.GetRenderSettings();
  PLevelScreens* screens = level.GetLevelScreens();
  // Missing render settings count as 2D rendering being on; only a render2D of 0 turns it off.
  if (camera == nullptr || screens == nullptr || (settings != nullptr && settings->render2D == 0)) {
    return;
  }
  RwCamera* rw = camera->GetRwCamera();
  if (rw == nullptr) {
    return;
  }
  camera->LookAtTarget();
  camera->OrthoNormalizeFrames();
  // Applied again for each pass, so a changed screen aspect shows without a new setup.
  ApplyScreenWindow(camera);
  for (PScreenGroupRef* ref : screens->GetRefs()) {
    PLayer* layer = ref != nullptr ? ref->GetLayer() : nullptr;
    // The type check is what makes the static_cast below valid.
    if (layer != nullptr && layer->IsOfType(PScreenGroup::s_typeId) && layer->GetVisible() != 0) {
      static_cast<PScreenGroup*>(layer)->RenderCharRefs(camera);
    }
  }
  PRenderQueueContainer* queues = level.GetRenderQueueContainer();
  PWorld* world = GetScreenWorld(level);
  // The camera belongs to the screen world only from here to RemoveCamera below, which both
  // branches reach.
  world->AddCamera(camera);
  // Only depth is cleared: the 3D picture stays, but its depth values can't hide the screen
  // shapes.
  g_GL.glClear(GL_DEPTH_BUFFER_BIT);
  if (RwCamera::BeginRender(rw) != nullptr) {
    PSceneCamera view(camera);
    SetDepthTestCached(1);
    SetFaceCulling(2);
    queues->RenderScreens(&view);
    // Depth test and write are set again so the texts don't depend on the state the queues left.
    SetDepthTestCached(1);
    SetDepthWriteCached(1);
    if (PTextMaster* texts = GetTextMaster()) {
      texts->RenderTexts(camera);
    }
    RwCamera::EndRender(rw);
  } else {
    // The pass couldn't begin, so the queues are emptied instead of drawn.
    queues->Clear();
  }
  world->RemoveCamera(camera);
  screens->ClearScreenCharRefs();
}

// A null camera, one that isn't a PCamera, one without an RwCamera or one with a zero or negative
// view size gives false and leaves both outputs untouched. A view of 1280 by 720 gives a viewSize
// of (1280, 720).
bool PLevelContents::GetDrawTransform(PNode* camera, PMatrix& viewProjection, PVec2& viewSize) {
  auto* view = dynamic_cast<PCamera*>(camera);
  RwCamera* rw = view != nullptr ? view->GetRwCamera() : nullptr;
  if (rw == nullptr || view->GetViewWidth() <= 0 || view->GetViewHeight() <= 0) {
    return false;
  }
  viewProjection = RwCamera::GetViewProjection(rw);
  viewSize = PVec2{float(view->GetViewWidth()), float(view->GetViewHeight())};
  return true;
}
