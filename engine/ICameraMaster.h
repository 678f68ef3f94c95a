#pragma once
#include "core/PInstalled.h"

class PCamera;

class PNullCameraMaster;

// The camera master and its cameras.
class ICameraMaster {
 public:
  using Null = PNullCameraMaster;  // the default while no provider is installed
  virtual ~ICameraMaster() = default;
  virtual void SetDefaults(int argument) = 0;
  virtual void CreateDefaultCamera() = 0;  // "defaultCam" on "defaultCamTrans"
  virtual void FinalCleanup() = 0;         // default camera and frame buffers
  virtual PCamera* GetCurrentCamera() = 0;
  virtual void SetCurrentCamera(PCamera* camera) = 0;
  virtual PCamera* MakeDefaultCameraCurrent() = 0;  // answers the default camera
  // The camera master keeps no clear suppression and no running timer: the defaults (never
  // suppressed, nothing to count down) are the behaviour, and no provider overrides them.
  virtual bool ClearSuppressed() = 0;
  virtual void CountDownRunningTimer(float dt) = 0;
  virtual void LookAtTarget(PCamera* camera) = 0;
  virtual void OrthoNormalizeFrames(PCamera* camera) = 0;
  virtual void ClearWithBackground(PCamera* camera) = 0;
  // Hands the camera's background colour to the post effects in place of a clear.
  virtual void KeepBackgroundForPostEffects(PCamera* camera) = 0;
  virtual int BloomDebugMode() = 0;                     // the render settings' bloom level, 0-2
  virtual void SetViewSize(int width, int height) = 0;  // the view size; makes the frame buffers
  // The debug camera's needs: the default camera ("defaultCam"), making a camera current or
  // not, its target-position switch, the camera requested while the debug camera held the
  // view (made current again and forgotten), and the pose of the default camera's object
  // ("defaultCamTrans": quaternion x, y, z, w and position).
  virtual PCamera* GetDefaultCamera() = 0;
  virtual void SetCameraIsCurrent(PCamera* camera, int current) = 0;
  virtual void SetCameraUseTargetPosition(PCamera* camera, int use) = 0;
  virtual void RestoreRequestedCamera() = 0;
  virtual void SetDefaultCameraPose(const float quaternion[4], const float position[3]) = 0;
};
inline ICameraMaster& CameraMaster() { return PInstalled<ICameraMaster>::Get(); }
inline void InstallCameraMaster(ICameraMaster* master) {
  PInstalled<ICameraMaster>::Install(master);
}

// The default ICameraMaster, in place while no provider is installed.
class PNullCameraMaster : public ICameraMaster {
 public:
  void SetDefaults(int argument) override {}
  void CreateDefaultCamera() override {}
  void FinalCleanup() override {}
  PCamera* GetCurrentCamera() override { return nullptr; }
  void SetCurrentCamera(PCamera* camera) override {}
  PCamera* MakeDefaultCameraCurrent() override { return nullptr; }
  bool ClearSuppressed() override { return false; }
  void CountDownRunningTimer(float dt) override {}
  void LookAtTarget(PCamera* camera) override {}
  void OrthoNormalizeFrames(PCamera* camera) override {}
  void ClearWithBackground(PCamera* camera) override {}
  void KeepBackgroundForPostEffects(PCamera* camera) override {}
  int BloomDebugMode() override { return 0; }
  void SetViewSize(int width, int height) override {}
  PCamera* GetDefaultCamera() override { return nullptr; }
  void SetCameraIsCurrent(PCamera* camera, int current) override {}
  void SetCameraUseTargetPosition(PCamera* camera, int use) override {}
  void RestoreRequestedCamera() override {}
  void SetDefaultCameraPose(const float quaternion[4], const float position[3]) override {}
};
