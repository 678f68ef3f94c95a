#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PXRayHelper.h"
#include "engine/PNodePlain.h"

// The game's camera and cursors, the action cameras with their targets and canvases, and the
// x-ray helper.

// A camera that follows the action onto a render target, linked by CameraID.
class PActionCamera : public PStateMachine {
  PNODE_CLASS(PActionCamera, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PActionCamera>;
  int m_cameraID = 0;
  PString m_cameraName;
  int m_target = 0;
};

// What an action camera of the same CameraID looks at.
class PActionCameraTarget : public PStateMachine {
  PNODE_CLASS(PActionCameraTarget, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  // The name of the action camera with the same id ("" when none).
  const char* GetCameraName() const;

 private:
  friend struct PNodeDescriptionOf<PActionCameraTarget>;
  int m_cameraID = 1;
};

// A surface that shows an action camera's picture.
class PActionCameraCanvas : public PStateMachine {
  PNODE_CLASS(PActionCameraCanvas, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PActionCameraCanvas>;
  int m_cameraID = 1;
};
