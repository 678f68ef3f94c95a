#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "gfx/camera/PCamera.h"
#include "ui/menu/PMenuCursor.h"

// The level editor's camera: a state machine with the speeds and zoom range of its free
// flight over the edited level and the inversion of its two axes. Main thread only.
//
// Block after the state machine's: move, rotate and zoom speed, maximum and minimum zoom
// (float32 each), invert x, invert y (int32 each).
class PCementCamera : public PStateMachine {
  PNODE_CLASS(PCementCamera, PStateMachine)

 public:
  PCementCamera() = default;

  // The state machine's copy, then the seven values.
  PNode* Clone(PNode* target) override;

  // The state machine's; the zoom range's top becomes kMaxZoom, the camera shape of the group's
  // object "playerCamera" is bound, the shadow "shadow" of "commonLayer" is switched off, and
  // the view is reset: the camera current at the widest zoom.
  void InitOnce(PDNode* group) override;
  // The state machine's; while no menu is up the camera is current and the view follows the
  // input (no overlay captures it yet).
  void FrameMove(float dt) override;

  // What the editor's controller mapping gives each frame: move x and z, turn and zoom, each
  // in -1..1 (the wheel may zoom further).
  void SetInput(float moveX, float moveZ, float turn, float zoom);
  // The view moved by dt of the input (force: zoom and turn applied even at rest): zoom in its
  // range, yaw, the target on the ground, the eye above and behind it, looking at the target.
  void UpdateView(float dt, bool force);

  static constexpr float kMaxZoom = 100.0f;
  static constexpr const char* kCameraObject = "playerCamera";
  float GetZoom() const { return m_zoom; }
  float GetYaw() const { return m_yaw; }
  float GetSpeedFactor() const { return m_speedFactor; }
  const PVec3& GetEye() const { return m_eye; }
  const PVec3& GetTarget() const { return m_target; }

  float GetMoveSpeed() const { return m_moveSpeed; }
  float GetRotateSpeed() const { return m_rotateSpeed; }
  float GetZoomSpeed() const { return m_zoomSpeed; }
  float GetMaxZoom() const { return m_maxZoom; }
  float GetMinZoom() const { return m_minZoom; }
  int GetInvertX() const { return m_invertX; }
  int GetInvertY() const { return m_invertY; }

 private:
  friend struct PNodeDescriptionOf<PCementCamera>;
  float m_moveSpeed = 14.0f;
  float m_rotateSpeed = 2.0f;
  float m_zoomSpeed = 20.0f;
  float m_maxZoom = 135.0f;
  float m_minZoom = 7.0f;
  int m_invertX = 1;
  int m_invertY = 1;
  float m_yaw = 0.0f;
  float m_zoom = 0.0f;
  float m_speedFactor = 1.0f;
  PVec3 m_eye{};
  PVec3 m_target{};
  float m_input[4] = {};
  PNodeHandle<PCamera> m_camera;
};

// The level editor's cursor: the engine cursor, with nothing of its own yet.
class PCementCursor : public PCursor {
  PNODE_CLASS(PCementCursor, PCursor)

 public:
  PCementCursor() = default;

  // Into the given cursor or a new one of the same name, then the cursor's copy.
  PNode* Clone(PNode* target) override;
};
