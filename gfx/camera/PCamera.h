#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "core/PVector.h"
#include "scene/nodes/PShape.h"

class PNode;
class PObject;
class RwCamera;
class RwFrame;

// The scene's camera: a shape on an object that owns one Rw camera on a frame of its own,
// turned by pi about Y under the object's frame, so the camera looks along the opposite of
// the object's at axis. It adds the lens (focal length of a 35 mm film model, field of view,
// view window), an optional look-at target, depth of field and a background colour, the
// conversions between screen pixels and world points and the fitting of a shadow camera's
// projection. The camera master lists every initialised camera. Main thread only.
class PCamera : public PShape {
  PNODE_CLASS(PCamera, PShape)

 public:
  static constexpr float kMinFieldOfView = 0.01745329f;
  static constexpr float kMaxFieldOfView = 1.5707964f;
  static constexpr float kMinMotionBlur = 0.06f;

  PCamera();
  ~PCamera() override;

  // The shape's clean-up, then the camera leaves the master's list and its Rw camera and
  // frame are released.
  void FinalCleanup() override;
  int WriteToStream(PStream* stream) override;
  // The shape's read; then the camera neither tracks a target nor holds a request.
  int ReadFromStream(PStream* stream) override;
  const char* DumpInto(PString& text) override;
  // A camera is never copied as a shape.
  PNode* Clone(PNode* target, PDNode* group) override { return nullptr; }
  // Creates the Rw camera and its frame once; clip distances 0.1 and 5000; joins the master.
  void InitForObject(PObject* object) override;

  // --- Lens ---
  // 0 is ignored; the field of view follows, within 1 to 90 degrees.
  void SetFocalLength(float focalLength);
  float GetFocalLength() const { return m_focalLength; }
  void SetFieldOfView(float angle);
  float GetFieldOfView() const { return m_fieldOfView; }
  void SetAspectFactor(float factor) { m_aspectFactor = factor; }
  float GetViewWindowWidth() const { return m_viewWindowWidth; }
  float GetViewWindowHeight() const { return m_viewWindowHeight; }
  void ReadViewWindow();
  int GetViewWidth() const;
  int GetViewHeight() const;

  // --- Position and target ---
  void SetPosition(const PVec3& position);
  void SetPositionAlt(const PVec3& position);
  void SetTargetPosition(const PVec3& target);
  // Null while the camera does not track its target.
  const PVec3* GetTargetPosition() const;
  void SetUseTargetPosition(int use) { m_useTarget = use; }
  int GetUseTargetPosition() const { return m_useTarget; }
  const PVec3& GetUpVector() const { return m_up; }
  void SetUpVector(const PVec3& up) { m_up = up; }
  void GetLookAtPoint(PVec3& out) const;
  // Turns the object towards the target (see the .cpp).
  void LookAtTarget();
  void OrthoNormalizeFrames();

  // --- Screen and world ---
  void ScreenToWorld(const PVec2& screen, float depth, PVec3& out) const;
  // 0 for a point behind the camera (out unchanged).
  int WorldToScreen(const PVec3& point, PVec2& out) const;
  int WorldToView(const PVec3& point, PVec2& out) const;

  // --- Current camera and depth of field ---
  void SetIsCurrent(int current);
  int GetIsCurrent() const;
  int GetRequestFlag() const { return m_requested; }
  void ApplyDepthOfField();
  void SetDepthOfField(int on);
  int GetDepthOfField() const { return m_depthOfField; }
  void SetFocalDistance(float value);
  float GetFocalDistance() const { return m_focalDistance; }
  void SetFocalRange(float value);
  float GetFocalRange() const { return m_focalRange; }
  void SetFocalFrameBlur(float value);
  float GetFocalFrameBlur() const { return m_focalFrameBlur; }
  void SetFocalDepthBlur(float value);
  float GetFocalDepthBlur() const { return m_focalDepthBlur; }
  void SetMotionBlur(float value);
  float GetMotionBlur() const { return m_motionBlur; }
  void SetUseFrameFilterTexture(int on) { m_useFrameFilterTexture = on; }
  int GetUseFrameFilterTexture() const { return m_useFrameFilterTexture; }
  // Each component x 255, truncated, low 8 bits.
  void SetBackgroundColor(PVec4 colour);
  // The bytes / 255 in a static value (overwritten by the next call).
  const PVec4& GetBackgroundColor() const;
  const std::uint8_t* GetBackgroundBytes() const { return m_background; }
  void ClearBackground();

  // --- Shadow fitting ---
  void GetFrustumCorners(PVec3 out[8], float nearDistance, float farDistance) const;
  void FitShadowProjection(const PVec3 corners[8]);
  void FitShadowProjectionOrtho(const PVec3 corners[8], const PMatrix* ignored);

  // --- World bookkeeping ---
  void SetWorld(PNode* world) { m_world = world; }
  PNode* GetWorld() const { return m_world; }
  void ClearWorld() { m_world = nullptr; }

  RwCamera* GetRwCamera() const { return m_rwCamera; }
  RwFrame* GetRwFrame() const { return m_rwFrame; }

 private:
  // Leaves the master's list; the Rw camera and the frame go.
  void ReleaseRwCamera();
  void ViewSize(int* width, int* height) const;
  void ApplyCropAndSet(const PMatrix& view, const PMatrix& viewProjection,
                       const PMatrix& projection, const PVec3 corners[8], bool clamp);
  void ApplyDepthOfFieldIfCurrent();

  float m_aspectFactor = 1.0f;
  float m_focalLength = 35.0f;
  float m_fieldOfView = 1.0471976f;
  float m_viewWindowWidth = 0.0f;
  float m_viewWindowHeight = 0.0f;
  PVec3 m_up{0.0f, 1.0f, 0.0f};
  std::int32_t m_useTarget = 1;
  PVec3 m_target{0.0f, 0.0f, 0.0f};
  std::int32_t m_requested = 0;
  float m_motionBlur = 0.06f;
  std::int32_t m_useFrameFilterTexture = 0;
  RwCamera* m_rwCamera = nullptr;
  RwFrame* m_rwFrame = nullptr;
  PNode* m_world = nullptr;
  std::int32_t m_depthOfField = 0;
  float m_focalDistance = 30.0f;
  float m_focalRange = 20.0f;
  float m_focalFrameBlur = 2.0f;
  float m_focalDepthBlur = 1.0f;
  std::uint8_t m_background[4] = {0, 0, 0, 255};
};

PCamera* CreatePCamera(const char* name);
