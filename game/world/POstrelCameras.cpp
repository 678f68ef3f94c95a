#include "game/world/POstrelCameras.h"

#include "engine/PNodeDescription.h"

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
