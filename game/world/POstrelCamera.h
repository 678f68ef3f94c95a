#pragma once
#include "core/PBaseArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "render/paths/PSmoothDampValue.h"
#include "render/paths/PSmoothDampVector.h"
#include "game/world/PUFOCharacter.h"
#include "scene/nodes/PNodeHandleArray.h"

class PBoundingBox;
class PCamera;
class PController;
class POCharRef;
class POstrelCursor;
class PPositionedCharacter;

// The camera of a mission level: it orbits the player camera ("playerCameraTransform" of
// "commonMissionLayer") around a point on the ground that the move axes push, turns it with
// the rotate axis and changes its distance with the zoom axis, a pointer drag or a touch pan;
// damped followers smooth every change. It keeps the focal length in step with the zoom,
// follows an object an item controller hands it, keeps the ground point inside the walkable
// rectangle, shakes the pad by distance and lists the level's UFO barriers. One lives at a
// time (GetOstrelCamera). Main thread only.
class POstrelCamera : public PStateMachine {
  PNODE_CLASS(POstrelCamera, PStateMachine)

 public:
  static constexpr const char* kLayerName = "commonMissionLayer";
  static constexpr const char* kCameraObjectName = "playerCameraTransform";
  // The level location's state of item control, and the level's debug camera.
  static constexpr int kControlItemState = 14;
  static constexpr const char* kDebugCameraName = "DebugCamera";
  // Controller axes: the move axes, the rotate axis and the zoom axis.
  static constexpr int kAxisMoveX = 8;
  static constexpr int kAxisMoveY = 9;
  static constexpr int kAxisRotate = 10;
  static constexpr int kAxisZoom = 11;
  // The pointer button that drags the view, and the button that slows the ground point.
  static constexpr int kDragButton = 17;
  static constexpr int kSlowButton = 96;
  static constexpr float kLookAtHeight = 2.5f;

  POstrelCamera();
  ~POstrelCamera() override;

  PNode* Clone(PNode* target) override;
  // Binds the camera object, the walkable rectangle and the inversion of the settings, and
  // listens to the level location's state changes.
  void InitOnce(PDNode* group) override;
  // The machine's; then Update while CanUpdate holds.
  void FrameMove(float dt) override;
  // A state change of an action level location that lets the camera move re-seats the
  // ground point under the camera object's look-at point.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // False while the debug camera runs, the level location keeps the camera still or the
  // inventory's radial menu is up.
  bool CanUpdate();
  // Input (unless paused, or in item control without force), the focal length, then one
  // step of every follower.
  void Update(float dt, bool force);
  // The pointer drag and the zoom axis alone (an item controller's orbit, not forced).
  void HandleControlInput(float dt);
  // The camera takes over the current engine camera's view (as at the end of item control).
  void TakeOverEngineCamera() { TakeOverCurrentCamera(); }
  // Re-seats the camera on the current engine camera and makes the camera object current.
  void Reset();
  // Clamped into the zoom range; a change of at most 0.1 does nothing.
  void SetZoomTarget(float zoom);
  void SetRotationTarget(float yaw);
  void UpdateFocalLengthTarget();
  // Controller vibration for an event at the position: full at 10 or less from the camera's
  // target, none at 100.
  void VibrateByDistance(const PVec3& position, float strength, float duration);
  // The char ref of the first listed barrier whose char ref's name begins with the prefix.
  POCharRef* FindBarrierCharRef(const char* prefix);
  void AddBarrier(PUFOBarrier* barrier);
  int GetBarrierCount() const { return m_barriers.GetCount(); }

  PCamera* GetCameraObject() const;
  void SetCameraObject(PCamera* camera);
  PPositionedCharacter* GetFollowObject() const { return m_follow; }
  void SetFollowObject(PPositionedCharacter* follow) { m_follow = follow; }
  // Only the x and z bounds are used; null: no clamping.
  void SetWalkableRectangle(const PBoundingBox* box) { m_walkable = box; }
  const PBoundingBox* GetWalkableRectangle() const { return m_walkable; }

  PSmoothDampValue& GetRotation() { return m_rotation; }
  PSmoothDampValue& GetZoom() { return m_zoom; }
  PSmoothDampValue& GetFocalLength() { return m_focalLength; }
  PSmoothDampVector& GetGroundTarget() { return m_groundTarget; }
  PSmoothDampVector& GetPanInertia() { return m_panInertia; }
  float GetMoveFactor() const { return m_moveFactor; }
  void SetMoveFactor(float factor) { m_moveFactor = factor; }
  const PVec3& GetEyePosition() const { return m_eye; }
  bool IsZoomAnchorActive() const { return m_anchorActive; }
  bool IsTouchPanActive() const { return m_panActive; }
  // The point the camera object looks at (its target position), or the ground point.
  PVec3 GetTargetPosition() const;

  float GetCameraMoveSpeed() const { return m_cameraMoveSpeed; }
  void SetCameraMoveSpeed(float v) { m_cameraMoveSpeed = v; }
  float GetCameraRotateSpeed() const { return m_cameraRotateSpeed; }
  void SetCameraRotateSpeed(float v) { m_cameraRotateSpeed = v; }
  float GetCameraZoomSpeed() const { return m_cameraZoomSpeed; }
  void SetCameraZoomSpeed(float v) { m_cameraZoomSpeed = v; }
  float GetCameraMaxZoom() const { return m_cameraMaxZoom; }
  void SetCameraMaxZoom(float v) { m_cameraMaxZoom = v; }
  float GetCameraMinZoom() const { return m_cameraMinZoom; }
  void SetCameraMinZoom(float v) { m_cameraMinZoom = v; }
  int GetCameraInvertX() const { return m_cameraInvertX; }
  void SetCameraInvertX(int v) { m_cameraInvertX = v != 0 ? 1 : 0; }
  int GetCameraInvertY() const { return m_cameraInvertY; }
  void SetCameraInvertY(int v) { m_cameraInvertY = v != 0 ? 1 : 0; }

 private:
  friend struct PNodeDescriptionOf<POstrelCamera>;
  void HandleInput(float dt, bool force);
  void HandleDragInput(PController* controller);
  void HandleZoomInput(PController* controller, bool allowed, float dt, bool force);
  void HandleTouchPan(float dt);
  void PlaceCamera(float dt);
  void FollowZoomAnchor(float dt);
  void TakeOverCurrentCamera();
  void StepGroundTarget();
  void ClampToWalkable(PVec3& point) const;
  POstrelCursor* GetCursor() const;
  bool InItemControl() const;

  float m_cameraMoveSpeed = 14.0f;
  float m_cameraRotateSpeed = 2.0f;
  float m_cameraZoomSpeed = 20.0f;
  float m_cameraMaxZoom = 35.0f;
  float m_cameraMinZoom = 7.0f;
  int m_cameraInvertX = 0;
  int m_cameraInvertY = 1;

  PNodeHandle<PCamera> m_cameraObject;
  PNodeHandle<PDNode> m_listened;
  PSmoothDampValue m_rotation;
  PSmoothDampValue m_zoom;
  PSmoothDampValue m_focalLength;
  PSmoothDampVector m_groundTarget;
  PSmoothDampVector m_panInertia;
  float m_moveFactor = 1.0f;
  PPositionedCharacter* m_follow = nullptr;
  const PBoundingBox* m_walkable = nullptr;
  PVec3 m_eye{0.0f, 0.0f, 0.0f};
  PVec3 m_eyeChange{0.0f, 0.0f, 0.0f};
  float m_dragStart[2] = {0.0f, 0.0f};
  float m_dragRotation = 0.0f;
  float m_dragZoom = 0.0f;
  PNodeHandleArray<PUFOBarrier> m_barriers;
  bool m_anchorActive = false;
  float m_anchorElapsed = 0.0f;
  PVec3 m_anchorGround{0.0f, 0.0f, 0.0f};
  float m_anchorScreen[2] = {0.0f, 0.0f};
  bool m_panActive = false;
  PVec3 m_panStart{0.0f, 0.0f, 0.0f};
};

// The one gameplay camera, or null.
POstrelCamera* GetOstrelCamera();
