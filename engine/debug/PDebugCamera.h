#pragma once
#include "core/PVector.h"
#include "engine/PBehaviour.h"

// Flies the default camera around a centre for inspection: yaw, pitch and distance, turned,
// zoomed and panned with the mouse, the right stick and action buttons 51 and 52. A drag
// changes pending values beside the committed ones, added in at the release. Its group never
// moves it; the engine master does while the engine is frozen and the camera is active.
class PDebugCamera : public PBehaviour {
  PNODE_CLASS(PDebugCamera, PBehaviour)

 public:
  static constexpr float kPitchLimit = 1.5550884f;
  static constexpr float kMinDistance = 0.1f;

  PDebugCamera();
  static PDebugCamera* Create(const char* name);

  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;
  void SetActive(bool active) override;

  void UpdateStickAndZoom(float dt);
  void UpdateMouse(float dt);
  void ApplyToCamera(float dt);
  // Centre on the highlighted objects' merged box sphere, 3.5 radii away.
  void FrameHighlightedObjects();
  void CancelDrag() { m_dragging = 0; }

  float GetYaw() const { return m_yaw; }
  float GetPitch() const { return m_pitch; }
  float GetPendingYaw() const { return m_pendingYaw; }
  float GetPendingPitch() const { return m_pendingPitch; }
  float GetDistance() const { return m_distance; }
  void SetDistance(float d) { m_distance = d; }
  float GetPendingDistance() const { return m_pendingDistance; }
  float GetMoveSpeed() const { return m_moveSpeed; }
  void SetMoveSpeed(float speed) { m_moveSpeed = speed; }
  const PVec3& GetCentre() const { return m_centre; }
  const PVec3& GetPanOffset() const { return m_panOffset; }
  int IsDragging() const { return m_dragging; }

  // The process-wide zoom speed (1 at start).
  static float GetZoomSpeed();
  static void SetZoomSpeed(float speed);

 private:
  void ClearPending();

  float m_yaw = 0.0f;
  float m_pitch = 0.0f;
  float m_pendingYaw = 0.0f;
  float m_pendingPitch = 0.0f;
  float m_distance = 20.0f;
  float m_pendingDistance = 0.0f;
  float m_panX = 0.0f;
  float m_panY = 0.0f;
  float m_moveSpeed = 1.0f;
  PVec3 m_centre = {0, 0, 0};
  PVec3 m_panOffset = {0, 0, 0};
  int m_dragging = 0;
};

// The rotation about x in the layout of MatrixRotationY: right (1, 0, 0), up (0, c, s), at
// (0, -s, c).
struct PMatrix;
PMatrix& MatrixRotationX(PMatrix& M, float angle);
