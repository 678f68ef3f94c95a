/*
 * Passes a scene pass's light requests on to the PWorld its camera was added to. The constructor
 * looks that world up once; without one, the light calls do nothing.
 */
#include "scene/world/PSceneCamera.h"

#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "render/rw/RpWorld.h"
#include "scene/world/PWorld.h"

PSceneCamera::PSceneCamera(PCamera* camera) {
  PNode* world = camera != nullptr ? camera->GetWorld() : nullptr;
  // The type is checked before the cast because the node is held as a plain PNode; a node of
  // another type leaves m_world null.
  if (world != nullptr && world->IsOfType(PWorld::s_typeId)) {
    m_world = static_cast<PWorld*>(world);
  }
}

void PSceneCamera::DisableLights() {
  if (m_world != nullptr) {
    m_world->DisableLights();
  }
}

void PSceneCamera::EnableLights() {
  if (m_world != nullptr) {
    m_world->EnableLights();
  }
}

void PSceneCamera::EnableRwWorldLights(bool on) {
  if (RpWorld* world = m_world != nullptr ? m_world->GetRpWorld() : nullptr) {
    RpWorld::EnableLights(world, on ? 1 : 0);
  }
}

void PSceneCamera::SetAmbientIntensity(float intensity) {
  if (PAmbientLight* ambient = m_world != nullptr ? m_world->GetWorldAmbientLight() : nullptr) {
    ambient->SetIntensity(intensity);
  }
}
