#include "game/world/POstrelCameras.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(POstrelCursor, PCursor, "OstrelCursor");

PNODE_PLAIN_DEFINE(POstrelActionCursor, POstrelCursor, "OstrelActionCursor");

PNODE_DESCRIPTION(POstrelCamera) {
  using T = POstrelCamera;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_cameraMoveSpeed, &T::m_cameraMoveSpeed>("CameraMoveSpeed").Listed(0),
      Attr::Float<&T::m_cameraRotateSpeed, &T::m_cameraRotateSpeed>("CameraRotateSpeed").Listed(1),
      Attr::Float<&T::m_cameraZoomSpeed, &T::m_cameraZoomSpeed>("CameraZoomSpeed").Listed(2),
      Attr::Float<&T::m_cameraMaxZoom, &T::m_cameraMaxZoom>("CameraMaxZoom").Listed(3),
      Attr::Float<&T::m_cameraMinZoom, &T::m_cameraMinZoom>("CameraMinZoom").Listed(4),
      Attr::Bool<&T::m_cameraInvertX, &T::m_cameraInvertX>("CameraInvertX").Listed(5),
      Attr::Bool<&T::m_cameraInvertY, &T::m_cameraInvertY>("CameraInvertY").Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelCamera",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelCamera);

PNode* POstrelCamera::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PActionCamera) {
  using T = PActionCamera;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_cameraID, &T::m_cameraID>("CameraID").Listed(0),
      Attr::String<&T::m_cameraName, &T::m_cameraName>("CameraName").Listed(1),
      Attr::Int<&T::m_target, &T::m_target>("Target").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionCamera",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionCamera);

PNode* PActionCamera::Clone(PNode* target) { return PCloneFromRows<PStateMachine>(*this, target); }

PNODE_DESCRIPTION(PActionCameraTarget) {
  using T = PActionCameraTarget;
  // The name is the camera's: a name set or read back is dropped.
  static void DropName(T&, const char*) {}
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_cameraID, &T::m_cameraID>("CameraID").Listed(0),
      Attr::String<&T::GetCameraName, &DropName>("CameraName").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionCameraTarget",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionCameraTarget);

PNode* PActionCameraTarget::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

const char* PActionCameraTarget::GetCameraName() const { return ""; }

PNODE_DESCRIPTION(PActionCameraCanvas) {
  using T = PActionCameraCanvas;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_cameraID, &T::m_cameraID>("CameraID").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionCameraCanvas",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionCameraCanvas);

PNode* PActionCameraCanvas::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_PLAIN_DEFINE(PXRayHelper, PBehaviour, "XRayHelper");
