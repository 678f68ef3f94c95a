#include "editor/PCementCamera.h"

#include "engine/PNodeDescription.h"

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

PNODE_DESCRIPTION(PCementCursor) {
  static constexpr PClassDescription kDescription{.typeName = "CementCursor", .scratchGets = true};
};
PNODE_DEFINE(PCementCursor);

PNode* PCementCursor::Clone(PNode* target) { return PCloneFromRows<PCursor>(*this, target); }
