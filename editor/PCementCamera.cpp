/*
 * Moves an orbiting view over the ground from the active controller's axes and ties the shadow
 * strength to the zoom. InitOnce binds the camera and the shadow and places the view; afterwards
 * FrameMove calls UpdateView, which updates zoom, yaw and target and derives the eye from them.
 * The axes are the ones PCementControllerMapping::Map writes, so the view follows what that method
 * last stored. The zoom is the central value: distance, height, speed-up and shadow all depend on
 * it.
 */
#include "editor/PCementCamera.h"

#include <algorithm>
#include <cmath>

#include "core/PMath.h"
#include "core/PMatrix.h"
#include "editor/PCementControllerMapping.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugMaster.h"
#include "render/device/DeviceState.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenuHelper.h"

PNODE_DESCRIPTION(PCementCamera) {
  using T = PCementCamera;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_moveSpeed, &T::m_moveSpeed>("CameraMoveSpeed").Listed(2),
      Attr::Float<&T::m_rotateSpeed, &T::m_rotateSpeed>("CameraRotateSpeed").Listed(3),
      Attr::Float<&T::m_zoomSpeed, &T::m_zoomSpeed>("CameraZoomSpeed").Listed(4),
      Attr::Float<&T::m_maxZoom, &T::m_maxZoom>("CameraMaxZoom").Listed(5),
      Attr::Float<&T::m_minZoom, &T::m_minZoom>("CameraMinZoom").Listed(6),
      Attr::Bool<&T::m_invertX, &T::m_invertX>("CameraInvertX").Listed(7),
      Attr::Bool<&T::m_invertY, &T::m_invertY>("CameraInvertY").Listed(8),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementCamera", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementCamera);

PCementCamera::PCementCamera() { s_instance = this; }

PCementCamera::~PCementCamera() {
  // A camera made later has taken over the pointer, and the end of an earlier one must not clear
  // it.
  if (s_instance == this) {
    s_instance = nullptr;
  }
}

PNode* PCementCamera::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

namespace {

// Whether an overlay (the radial menu) holds the input.
bool InputCaptured() {
  PSettings* settings = GetSettings();
  return settings != nullptr && settings->GetModal() != 0;
}

}  // namespace

void PCementCamera::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // Replaces the value that the CameraMaxZoom attribute or the initialiser gave, so with the
  // default minimum the range is 7 to 100 from here on.
  m_maxZoom = kMaxZoom;
  PDNode* object = nullptr;
  if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    object = static_cast<PGroup*>(group)->GetObjectByName(kCameraObject);
  }
  PShape* shape = object != nullptr && object->IsOfType(PObject::s_typeId)
                      ? static_cast<PObject*>(object)->GetShape()
                      : nullptr;
  m_camera = shape != nullptr && shape->IsOfType(PCamera::s_typeId) ? static_cast<PCamera*>(shape)
                                                                    : nullptr;
  PLevel* level = GetCurrentLevel();
  PGroup* common = level != nullptr ? level->GetLayerByName("commonLayer") : nullptr;
  PBehaviour* shadow = common != nullptr ? common->GetBehaviourByName("shadow") : nullptr;
  m_shadow = shadow != nullptr && shadow->IsOfType(PShadow::s_typeId)
                 ? static_cast<PShadow*>(shadow)
                 : nullptr;
  if (shadow != nullptr) {
    shadow->SetActive(0);
  }
  SetActive(1);
  if (PCamera* camera = m_camera.Get()) {
    camera->SetIsCurrent(1);
  }
  m_zoom = m_maxZoom;
  if (!InputCaptured()) {
    // With dt 0 the forced call adds nothing to zoom or yaw; it clamps the zoom and places the
    // eye.
    UpdateView(0.0f, true);
  }
}

float PCementCamera::ShadowStrengthAt(float zoom) const {
  // Closeness, 1 at the minimum zoom and 0 at the maximum. With the range 7 to 100, zoom 53.5
  // gives 0.5 and full shadow, zoom 60 gives about 0.43 and a strength of about 0.4, and from
  // about 67.5 outwards the shadow is gone.
  const float c = RemapClamped(zoom, m_minZoom, m_maxZoom, 1.0f, 0.0f);
  return c >= 0.5f ? kFullShadow : RemapClamped(c, 0.5f, 0.35f, kFullShadow, 0.0f);
}

void PCementCamera::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (!PCementControllerMapping::IsMenuUp()) {
    if (PCamera* camera = m_camera.Get()) {
      camera->SetIsCurrent(1);
    }
    if (!InputCaptured()) {
      UpdateView(dt, false);
    }
  }
  // Outside the menu test, so the shadow values are written even while a menu stops the view.
  m_shadowStrength = ShadowStrengthAt(m_zoom);
  if (PShadow* shadow = m_shadow.Get()) {
    shadow->m_intensity = m_shadowStrength;
  }
  g_DeviceState.shadowStrength = m_shadowStrength;
  if (PDebugMaster* debug = GetDebugMaster()) {
    debug->PrintAt(100, 100, "%.02f", m_shadowStrength);
  }
}

void PCementCamera::UpdateView(float dt, bool force) {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  const auto axis = [controller](int index) {
    return controller != nullptr ? controller->GetAxis(index) : 0.0f;
  };
  const float moveX = axis(PCementControllerMapping::kAxisMoveX);
  const float moveZ = axis(PCementControllerMapping::kAxisMoveZ);
  const float turn = axis(PCementControllerMapping::kAxisTurn);
  const float zoom = axis(PCementControllerMapping::kAxisZoom);
  if (zoom != 0.0f || force) {
    m_zoom += dt * zoom * m_zoomSpeed * (m_invertY != 0 ? 1.0f : -1.0f);
    m_zoom = std::clamp(m_zoom, m_minZoom, m_maxZoom);
  }
  const float f = m_zoom / m_maxZoom;
  if (turn != 0.0f || force) {
    m_yaw -= turn * m_rotateSpeed * dt * (m_invertX != 0 ? 1.0f : -1.0f);
  }
  // The factor grows per call, not per second: at the widest zoom it doubles to the limit of 2 at
  // once, at zoom 7 it grows by 7 % a call and needs 11 calls. Below the threshold one call brings
  // it back to 1.
  if (std::sqrt(moveX * moveX + moveZ * moveZ) > 0.9f) {
    m_speedFactor *= f + 1.0f;
  } else {
    m_speedFactor -= 1.0f;
  }
  m_speedFactor = std::clamp(m_speedFactor, 1.0f, 2.0f);
  PMatrix turnY;
  // The same rotation serves the step and the eye offset, so movement stays relative to the view
  // whatever the yaw.
  MatrixRotationY(turnY, m_yaw);
  const PVec3 step{m_speedFactor * moveX * m_moveSpeed * dt, 0.0f,
                   m_speedFactor * moveZ * m_moveSpeed * dt};
  PVec3 turned;
  Vec3TransformVector(turned, step, turnY);
  m_target = PVec3{m_target.x + turned.x, m_target.y + turned.y, m_target.z + turned.z};
  const PVec3 lookAt{m_target.x, m_target.y + kLookAtHeight, m_target.z};
  // Makes the view steeper as it moves out: at zoom 100 the eye is 200 up and 105 behind the
  // target, at zoom 7 about 2.9 up and 12 behind.
  const float h = RemapClamped(m_zoom, 0.0f, m_maxZoom, 0.3f, 2.0f);
  PVec3 offset;
  Vec3TransformVector(offset, PVec3{0.0f, m_zoom * h, m_zoom + kEyeBehind}, turnY);
  m_eye = PVec3{m_target.x + offset.x, m_target.y + offset.y, m_target.z + offset.z};
  if (PCamera* camera = m_camera.Get()) {
    camera->SetPositionAlt(m_eye);
    camera->SetTargetPosition(lookAt);
    camera->LookAtTarget();
  }
}
