/*
 * Builds and takes down the loading screen's world, light and camera links with null-checked calls
 * to PWorld. A light has to go through RemoveLight before ReleaseLight, because the world lists it
 * by pointer and does not own it.
 */
#include "scene/world/PWorldLoadingScreenScene.h"

#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "scene/world/PWorld.h"

PWorld* PWorldLoadingScreenScene::CreateWorld() {
  PWorld* world = PWorld::Create("loadingScreenWorld");
  if (world != nullptr) {
    world->Init();
  }
  return world;
}

void PWorldLoadingScreenScene::ReleaseWorld(PWorld* world) {
  if (world != nullptr) {
    // FinalCleanup unlinks the cameras and empties the light list; delete alone would leave
    // cameras pointing at a freed world.
    world->FinalCleanup();
    delete world;
  }
}

PAmbientLight* PWorldLoadingScreenScene::CreateAmbientLight(const char* name, float intensity) {
  PAmbientLight* light = CreatePAmbientLight(name);
  if (light != nullptr) {
    light->InitForObject(nullptr);
    light->SetIntensity(intensity);
  }
  return light;
}

void PWorldLoadingScreenScene::ReleaseLight(PAmbientLight* light) {
  if (light != nullptr) {
    light->FinalCleanup();
    delete light;
  }
}

void PWorldLoadingScreenScene::AddLight(PWorld* world, PAmbientLight* light) {
  if (world != nullptr && light != nullptr) {
    world->AddLight(light);
  }
}

void PWorldLoadingScreenScene::RemoveLight(PWorld* world, PAmbientLight* light) {
  if (world != nullptr && light != nullptr) {
    world->RemoveLight(light);
  }
}

void PWorldLoadingScreenScene::AddCamera(PWorld* world, PCamera* camera) {
  if (world != nullptr && camera != nullptr) {
    world->AddCamera(camera);
  }
}

void PWorldLoadingScreenScene::RemoveCamera(PWorld* world, PCamera* camera) {
  if (world != nullptr && camera != nullptr) {
    world->RemoveCamera(camera);
  }
}

namespace {
// One object serves all callers: the provider function returns the same reference on each call.
PWorldLoadingScreenScene g_scene;
}  // namespace

ILoadingScreenScene& WorldLoadingScreenSceneProvider() { return g_scene; }
