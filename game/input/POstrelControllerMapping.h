#pragma once
#include "services/input/PControllerMapping.h"
#include "core/PVector.h"
#include "render/paths/PSmoothDampValue.h"
#include "render/paths/PSmoothDampVector.h"

class POstrelMappingWorld;
class PControllerMaster;

// The game's controller mapping: keys, pointer buttons, pad buttons, sticks and touch become
// the game's actions (buttons 19-96) and axes (1, 8-13) of the controller, by the input
// control kind (0 pad, 1 keyboard and mouse, 2 touch). In touch mode two fingers of the touch
// master pinch and twist the game camera directly. The game master owns one; it is the
// process-wide game mapping while it exists.
class POstrelControllerMapping : public PControllerMapping {
 public:
  enum GestureMode { kUndecided = 0, kPinch = 1, kTwist = 2 };
  static constexpr float kPinchThreshold = 0.1f;
  static constexpr float kTwistThreshold = 0.07853982f;
  static constexpr int kGestureHoldFrames = 5;

  // world: the game's side (not owned); null means none of it exists.
  explicit POstrelControllerMapping(POstrelMappingWorld* world = nullptr);
  ~POstrelControllerMapping() override;

  void Map(PController* controller, float dt) override;

  void SetWorld(POstrelMappingWorld* world) { m_world = world; }
  void SetDirectionLatch(int latch) { m_directionLatch = latch; }
  int GetDirectionLatch() const { return m_directionLatch; }
  void SetPendingTouchAction(int action) { m_pendingTouchAction = action; }
  int GetPendingTouchAction() const { return m_pendingTouchAction; }
  void SetTouchZoomOffset(float offset) { m_touchZoomOffset = offset; }
  float GetTouchZoomOffset() const { return m_touchZoomOffset; }
  int GetGestureMode() const { return m_gestureMode; }
  int GetGestureFrames() const { return m_gestureFrames; }
  float GetZoomVelocity() const { return m_zoomVelocity.value; }
  float GetYawVelocity() const { return m_yawVelocity.value; }

 private:
  void TouchActions(PController* c);
  void KeyActions(PController* c);
  void FirstColumnActions(PController* c);
  void EdgeScroll(PController* c, int kind, float* x, float* y);
  void DirectionActions(PController* c, float* x, float* y);
  void TwoFingerCamera(float dt);
  void ResetGesture();
  void PadRules(PController* c);
  void CommonTail(PController* c, int kind, float dt);

  POstrelMappingWorld* m_world;
  int m_directionLatch = 0;
  int m_gestureActive = 0;
  int m_strokeIds[2] = {-1, -1};
  float m_baseZoom = 0.0f;
  float m_baseYaw = 0.0f;
  float m_previousTwist = 0.0f;
  PVec3 m_startPoints[2] = {};
  PSmoothDampVector m_smoothVector{1e-6f, 0.05f, 0.01f};
  PSmoothDampValue m_yawVelocity{1e-6f, 0.2f, 0.01f};
  PSmoothDampValue m_zoomVelocity{1e-6f, 0.1f, 0.01f};
  int m_gestureFrames = 0;
  int m_gestureMode = kUndecided;
  int m_pendingTouchAction = 0;
  float m_touchZoomOffset = 0.0f;
};

// The process-wide game mapping, or null.
POstrelControllerMapping* GetGameMapping();

// The process-wide camera d-pad switch: in the pad kind the d-pad turns and zooms the camera.
extern int g_CameraDPadSwitch;
