/*
 * Turns stick, button and mouse input into an orbit around a centre and writes the resulting pose
 * to the default camera. FrameMove reads the stick and zoom buttons, then the mouse, and
 * ApplyToCamera comes last so that the pose shows this frame's input. ApplyToCamera also computes
 * the world-space pan offset, which UpdateMouse adds to the centre at the release one frame later.
 * The drag start and the zoom speed are shared by all instances.
 */
#include "engine/debug/PDebugCamera.h"

#include <cmath>
#include <new>

#include "services/input/PControllerMaster.h"
#include "core/PMath.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "engine/ICameraMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PEditorMaster.h"

PNODE_DESCRIPTION(PDebugCamera) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PDebugCamera::m_moveSpeed, &PDebugCamera::m_moveSpeed>("MoveSpeed"),
      Script::Action<&PDebugCamera::FrameHighlightedObjects>("FrameHighlightedObjects"),
      Script::FieldGet<&PDebugCamera::m_moveSpeed>("GetMoveSpeed"),
      Script::FieldSet<&PDebugCamera::m_moveSpeed>("SetMoveSpeed"),
  };
  static constexpr PClassDescription kDescription{.typeName = "DebugCamera", .rows = kRows};
};
PNODE_DEFINE(PDebugCamera);

namespace {
float g_dragStartX = 0.0f;
float g_dragStartY = 0.0f;
float g_zoomSpeed = 1.0f;
constexpr float kPi = 3.14159265358979f;
}  // namespace

PMatrix& MatrixRotationX(PMatrix& M, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  M = PMatrix{{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
  return M;
}

float PDebugCamera::GetZoomSpeed() { return g_zoomSpeed; }
void PDebugCamera::SetZoomSpeed(float speed) { g_zoomSpeed = speed; }

PDebugCamera::PDebugCamera() {
  ApplyToCamera(0.0f);
  PCamera* remembered = CameraMaster().GetCurrentCamera();
  PBehaviour::SetActive(false);
  CameraMaster().SetCameraIsCurrent(CameraMaster().GetDefaultCamera(), 0);
  CameraMaster().RestoreRequestedCamera();
  if (remembered != nullptr) {
    CameraMaster().SetCameraIsCurrent(remembered, 1);
  }
  SetFrameMoveMode(kFrameMoveNone);
}

PDebugCamera* PDebugCamera::Create(const char* name) {
  auto* camera = new (std::nothrow) PDebugCamera;
  if (camera != nullptr) {
    camera->SetName(name);
  }
  return camera;
}

PNode* PDebugCamera::Clone(PNode* target) {
  if (target == nullptr) {
    target = Create(GetName());
    if (target == nullptr) {
      return nullptr;
    }
  }
  return PBehaviour::Clone(target);
}

void PDebugCamera::FrameMove(float dt) {
  UpdateStickAndZoom(dt);
  UpdateMouse(dt);
  ApplyToCamera(dt);
}

// The default camera is current only while this one is active; switching off clears that first and
// then lets the camera master bring back the requested camera.
void PDebugCamera::SetActive(bool active) {
  PBehaviour::SetActive(active);
  PCamera* camera = CameraMaster().GetDefaultCamera();
  if (active) {
    CameraMaster().SetCameraIsCurrent(camera, 1);
    CameraMaster().SetCameraUseTargetPosition(camera, 0);
  } else {
    CameraMaster().SetCameraIsCurrent(camera, 0);
    CameraMaster().RestoreRequestedCamera();
  }
}

void PDebugCamera::ClearPending() {
  m_pendingYaw = 0.0f;
  m_pendingPitch = 0.0f;
  m_pendingDistance = 0.0f;
  m_panOffset = PVec3{0, 0, 0};
}

void PDebugCamera::UpdateStickAndZoom(float dt) {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master->GetActiveController();
  if (controller == nullptr) {
    return;
  }
  const float sx = controller->GetAxis(PController::kRightX);
  const float sy = controller->GetAxis(PController::kRightY);
  // The stick turns the view only while none of these four keys is held. At full deflection it
  // adds 2.5 radians per second to the pending angles.
  if ((sx != 0.0f || sy != 0.0f) && master->IsKeyDown(0xCB) == 0 && master->IsKeyDown(0xCD) == 0 &&
      master->IsKeyDown(0xC8) == 0 && master->IsKeyDown(0xD0) == 0) {
    m_pendingYaw += 2.5f * sx * dt;
    m_pendingPitch += 2.5f * sy * dt;
    ClampInPlace(m_pendingPitch, -kPitchLimit, kPitchLimit);
  }
  if (controller->IsButtonDown(51) != 0) {
    // The speed grows by 3 per second while the button is held: from 1 it reaches 4 after one
    // second, having moved the camera about 2.5 units. Button 51 wins when both are down, and
    // letting go of both restores 1.
    m_distance += g_zoomSpeed * dt;
    g_zoomSpeed += 3.0f * dt;
  } else if (controller->IsButtonDown(52) != 0) {
    m_distance -= g_zoomSpeed * dt;
    g_zoomSpeed += 3.0f * dt;
  } else {
    g_zoomSpeed = 1.0f;
  }
}

void PDebugCamera::UpdateMouse(float) {
  PController* c = GetControllerMaster()->GetActiveController();
  if (c == nullptr) {
    return;
  }
  const float* pointer = c->GetPointerPosition();
  // A second button pressed during a drag starts a new drag from the current pointer position and
  // drops the pending values.
  if (c->WasButtonPressed(16) != 0 || c->WasButtonPressed(17) != 0 ||
      c->WasButtonPressed(18) != 0) {
    g_dragStartX = pointer[0];
    g_dragStartY = pointer[1];
    m_dragging = 1;
    ClearPending();
  } else if (c->WasButtonReleased(16) != 0 || c->WasButtonReleased(17) != 0 ||
             c->WasButtonReleased(18) != 0) {
    m_yaw += m_pendingYaw;
    m_pitch += m_pendingPitch;
    // The same limits as in ApplyToCamera, so the committed view equals the one shown during the
    // drag.
    ClampInPlace(m_pitch, -kPitchLimit, kPitchLimit);
    m_distance += m_pendingDistance;
    if (m_distance < kMinDistance) {
      m_distance = kMinDistance;
    }
    m_centre =
        PVec3{m_centre.x + m_panOffset.x, m_centre.y + m_panOffset.y, m_centre.z + m_panOffset.z};
    m_dragging = 0;
    // The pan inputs must be zero before this frame's ApplyToCamera, which would otherwise rebuild
    // the offset from them and add it to a centre that already contains it.
    m_panX = 0.0f;
    m_panY = 0.0f;
    ClearPending();
  } else if (m_dragging != 0) {
    // The pending values are set from the whole distance since the drag start, not summed per
    // frame, so the time step plays no part. With move speed 1, a drag of 100 along x pans by 10,
    // changes the distance by -10 or turns the yaw by -0.8 radians.
    const float dx = pointer[0] - g_dragStartX;
    const float dy = pointer[1] - g_dragStartY;
    if (c->IsButtonDown(17) != 0) {
      m_panX = 0.1f * dx * m_moveSpeed;
      m_panY = 0.1f * dy * m_moveSpeed;
    } else if (c->IsButtonDown(18) != 0) {
      m_pendingDistance = -0.1f * dx * m_moveSpeed;
    } else if (c->IsButtonDown(16) != 0) {
      m_pendingYaw = -0.008f * dx;
      m_pendingPitch = 0.008f * dy;
    } else {
      m_dragging = 0;
    }
  }
}

void PDebugCamera::ApplyToCamera(float) {
  PCamera* camera = CameraMaster().GetDefaultCamera();
  if (camera == nullptr) {
    return;
  }
  CameraMaster().SetCameraIsCurrent(camera, 1);
  float p = m_pitch + m_pendingPitch;
  ClampInPlace(p, -kPitchLimit, kPitchLimit);
  const float y = m_yaw + m_pendingYaw;
  PMatrix ry, rx, m;
  MatrixMultiply4x4(MatrixRotationY(ry, y), MatrixRotationX(rx, p), m);
  float d = m_distance + m_pendingDistance;
  // The minimum is applied to the local sum only; m_distance keeps its value.
  if (d < kMinDistance) {
    d = kMinDistance;
  }
  PVec3 offset;
  // The camera stands behind the centre: with yaw and pitch 0 and distance 20 the offset is (0, 0,
  // -20). The pan is turned by the same matrix, so it follows the view's own axes.
  Vec3TransformVector(offset, PVec3{0, 0, -d}, m);
  Vec3TransformVector(m_panOffset, PVec3{m_panX, m_panY, 0}, m);
  PMatrix half, r;
  // The half turn goes into the orientation only; the offset and the pan use the matrix without
  // it.
  MatrixMultiply4x4(m, MatrixRotationY(half, kPi), r);
  PQuat q;
  QuatFromMatrix(q, r);
  const float quaternion[4] = {q.x, q.y, q.z, q.w};
  const float position[3] = {offset.x + m_centre.x + m_panOffset.x,
                             offset.y + m_centre.y + m_panOffset.y,
                             offset.z + m_centre.z + m_panOffset.z};
  CameraMaster().SetDefaultCameraPose(quaternion, position);
}

void PDebugCamera::FrameHighlightedObjects() {
  PEditorMaster* editor = GetEditorMaster();
  bool any = false;
  float lo[3] = {}, hi[3] = {};
  for (int i = 0; i < editor->GetHighlightedCount(); ++i) {
    PNode* node = editor->GetHighlighted(i);
    float bmin[3], bmax[3];
    if (node == nullptr || !LevelMaster().WorldBoundingBox(node, bmin, bmax)) {
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      // The first usable box sets the bounds and later ones widen them. Without any usable box the
      // camera stays as it is.
      lo[k] = any && lo[k] < bmin[k] ? lo[k] : bmin[k];
      hi[k] = any && hi[k] > bmax[k] ? hi[k] : bmax[k];
    }
    any = true;
  }
  if (!any) {
    return;
  }
  const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
  // Half the diagonal of the merged box: a box from (0, 0, 0) to (2, 2, 1) has diagonal 3, so the
  // radius is 1.5, the distance 5.25 and the move speed 1.5. Drags thus scale with the size of
  // what is framed.
  const float radius = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
  m_centre = PVec3{0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])};
  m_distance = 3.5f * radius;
  m_moveSpeed = radius;
}
