#include "editor/PCementCamera.h"

#include <algorithm>
#include <cmath>

#include "core/PMath.h"
#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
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

PNode* PCementCamera::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

void PCementCamera::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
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
  if (shadow != nullptr) {
    shadow->SetActive(0);
  }
  SetActive(1);
  if (PCamera* camera = m_camera.Get()) {
    camera->SetIsCurrent(1);
  }
  m_zoom = m_maxZoom;
  UpdateView(0.0f, true);
}

void PCementCamera::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  PLevel* level = GetCurrentLevel();
  PNode* helper = level != nullptr ? level->GetLevelMenuHelper() : nullptr;
  const bool menuUp = helper != nullptr && helper->IsOfType(PMenuHelper::s_typeId) &&
                      static_cast<PMenuHelper*>(helper)->IsFinished() == 0;
  if (!menuUp) {
    if (PCamera* camera = m_camera.Get()) {
      camera->SetIsCurrent(1);
    }
    UpdateView(dt, false);
  }
}

void PCementCamera::SetInput(float moveX, float moveZ, float turn, float zoom) {
  m_input[0] = moveX;
  m_input[1] = moveZ;
  m_input[2] = turn;
  m_input[3] = zoom;
}

void PCementCamera::UpdateView(float dt, bool force) {
  const float moveX = m_input[0], moveZ = m_input[1], turn = m_input[2], zoom = m_input[3];
  if (zoom != 0.0f || force) {
    m_zoom += dt * zoom * m_zoomSpeed * (m_invertY != 0 ? 1.0f : -1.0f);
    m_zoom = std::clamp(m_zoom, m_minZoom, m_maxZoom);
  }
  const float f = m_zoom / m_maxZoom;
  if (turn != 0.0f || force) {
    m_yaw -= turn * m_rotateSpeed * dt * (m_invertX != 0 ? 1.0f : -1.0f);
  }
  if (std::sqrt(moveX * moveX + moveZ * moveZ) > 0.9f) {
    m_speedFactor *= f + 1.0f;
  } else {
    m_speedFactor -= 1.0f;
  }
  m_speedFactor = std::clamp(m_speedFactor, 1.0f, 2.0f);
  PMatrix turnY;
  MatrixRotationY(turnY, m_yaw);
  const PVec3 step{m_speedFactor * moveX * m_moveSpeed * dt, 0.0f,
                   m_speedFactor * moveZ * m_moveSpeed * dt};
  PVec3 turned;
  Vec3TransformVector(turned, step, turnY);
  m_target = PVec3{m_target.x + turned.x, m_target.y + turned.y, m_target.z + turned.z};
  const PVec3 lookAt{m_target.x, m_target.y + 2.5f, m_target.z};
  const float h = RemapClamped(m_zoom, 0.0f, m_maxZoom, 0.3f, 2.0f);
  PVec3 offset;
  Vec3TransformVector(offset, PVec3{0.0f, m_zoom * h, m_zoom + 5.0f}, turnY);
  m_eye = PVec3{m_target.x + offset.x, m_target.y + offset.y, m_target.z + offset.z};
  if (PCamera* camera = m_camera.Get()) {
    camera->SetPositionAlt(m_eye);
    camera->SetTargetPosition(lookAt);
    camera->LookAtTarget();
  }
}

PNODE_DESCRIPTION(PCementCursor) {
  static constexpr PClassDescription kDescription{.typeName = "CementCursor", .scratchGets = true};
};
PNODE_DEFINE(PCementCursor);

PNode* PCementCursor::Clone(PNode* target) { return PCloneFromRows<PCursor>(*this, target); }
