/*
 * Looks up the Rw world behind a camera once, at construction, and switches that world's lights
 * for the render queues; the world stays null without a camera or an Rw camera.
 */
#include "scene/render/PSceneCamera.h"

#include "gfx/camera/PCamera.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RwCamera.h"

PSceneCamera::PSceneCamera(PCamera* camera) {
  RwCamera* rwCamera = camera != nullptr ? camera->GetRwCamera() : nullptr;
  m_world = rwCamera != nullptr ? RwCamera::GetWorld(rwCamera) : nullptr;
}

void PSceneCamera::DisableLights() { RpWorld::EnableLights(m_world, 0); }

void PSceneCamera::EnableLights() { RpWorld::EnableLights(m_world, 1); }

void PSceneCamera::EnableRwWorldLights(bool on) { RpWorld::EnableLights(m_world, on ? 1 : 0); }
