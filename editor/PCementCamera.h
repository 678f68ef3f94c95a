#pragma once
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "gfx/camera/PCamera.h"
#include "gfx/queues/PShaderParam.h"

// The level editor's camera: an orbit around a target on the ground that the editor's
// controller mapping moves, turns and zooms, driving the camera of the group's object
// "playerCamera" and fading the editor's shadow with the zoom. The most recently made camera
// is the process-wide editor camera. Main thread only.
//
// Block after the state machine's: move, rotate and zoom speed, maximum and minimum zoom
// (float32 each), invert x, invert y (int32 each).
class PCementCamera : public PStateMachine {
  PNODE_CLASS(PCementCamera, PStateMachine)

 public:
  PCementCamera();
  // Clears the process-wide editor camera when it is this one.
  ~PCementCamera() override;

  // The state machine's copy, then the seven values.
  PNode* Clone(PNode* target) override;

  // The state machine's; the zoom range's top becomes kMaxZoom, the camera shape of the group's
  // object "playerCamera" is bound, the shadow "shadow" of "commonLayer" is switched off, and
  // the view is reset: the camera current at the widest zoom, placed unless input is captured.
  void InitOnce(PDNode* group) override;
  // The state machine's; while no menu is up the camera is current and, unless an overlay
  // holds the input, the view follows the active controller; the shadow fades with the zoom.
  void FrameMove(float dt) override;

  // The view moved by dt of the controller's values (force: zoom and turn applied even at
  // rest): zoom in its range, yaw, the target on the ground, the eye above and behind it,
  // looking at a point above the target.
  void UpdateView(float dt, bool force);
  // The shadow strength of a zoom: 0.75 in the nearer half of the range, falling to 0 over the
  // next 15 %.
  float ShadowStrengthAt(float zoom) const;

  static constexpr float kMaxZoom = 100.0f;
  static constexpr float kLookAtHeight = 2.5f;
  static constexpr float kEyeBehind = 5.0f;
  static constexpr float kFullShadow = 0.75f;
  static constexpr const char* kCameraObject = "playerCamera";
  float GetZoom() const { return m_zoom; }
  float GetYaw() const { return m_yaw; }
  float GetSpeedFactor() const { return m_speedFactor; }
  float GetShadowStrength() const { return m_shadowStrength; }
  const PVec3& GetEye() const { return m_eye; }
  const PVec3& GetTarget() const { return m_target; }
  PCamera* GetCameraShape() const { return m_camera.Get(); }

  float GetMoveSpeed() const { return m_moveSpeed; }
  float GetRotateSpeed() const { return m_rotateSpeed; }
  float GetZoomSpeed() const { return m_zoomSpeed; }
  float GetMaxZoom() const { return m_maxZoom; }
  float GetMinZoom() const { return m_minZoom; }
  int GetInvertX() const { return m_invertX; }
  int GetInvertY() const { return m_invertY; }

  // The process-wide editor camera, or null.
  static PCementCamera* GetInstance() { return s_instance; }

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
  float m_shadowStrength = 0.0f;
  PVec3 m_eye{};
  PVec3 m_target{};
  PNodeHandle<PCamera> m_camera;
  PNodeHandle<PShadow> m_shadow;
  static inline PCementCamera* s_instance = nullptr;
};
