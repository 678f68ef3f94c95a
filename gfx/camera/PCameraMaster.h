#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNode.h"

class PCamera;
class PObject;
class RwRaster;

// The one register of cameras: every initialised camera in order of registration, the
// current camera the module renders through, the default camera "defaultCam" on its object
// "defaultCamTrans" used when no other camera is current, the camera last requested while
// the debug camera held the view, and the shared colour and depth rasters of all cameras.
// Reached through GetCameraMaster. Main thread only.
class PCameraMaster : public PNode {
  PNODE_CLASS(PCameraMaster, PNode)

 public:
  PCameraMaster() = default;
  ~PCameraMaster() override = default;
  // Formats "PCameraMaster" into a temporary and leaves the output unchanged.
  const char* DumpInto(PString& text) override;

  PCamera* GetCurrentCamera() const { return m_current; }
  // See the .cpp: the default camera is always taken without the force flag; other requests
  // are remembered and refused while the level's debug camera is active.
  void SetCurrentCamera(PCamera* camera, int force);
  // Appends unless listed; the camera's index.
  int AddCamera(PCamera* camera);
  // The first equal entry leaves; the current and the remembered camera are forgotten.
  void RemoveCamera(PCamera* camera);
  // Exactly the name, else the name followed by "Shape"; null when neither.
  PCamera* FindCamera(const char* name) const;
  void RestoreRememberedCamera();
  PCamera* GetRememberedCamera() const { return m_remembered; }
  void CreateDefaultCamera();
  PCamera* GetDefaultCamera() const { return m_defaultCamera; }
  PObject* GetDefaultCameraObject() const { return m_defaultObject; }
  void CreateFrameBuffers(int width, int height);
  RwRaster* GetFrameBufferRaster() const { return m_frameBuffer; }
  RwRaster* GetZBufferRaster() const { return m_depthBuffer; }
  PCamera* GetTextureCamera() const { return m_textureCamera; }
  // The shared screen-copy raster the warp effect draws from: null until CopyScreen made it.
  RwRaster* GetScreenCopyRaster() const { return m_screenCopy; }
  // Copies the lower-left width x height pixels of the frame being drawn into the screen-copy
  // raster, which is made (or made anew) at that size first; the raster, or null for an empty
  // size or when no texture could be made.
  RwRaster* CopyScreen(int width, int height);
  void ShowRaster();
  void SetDeviceHandle(int handle) { m_deviceHandle = handle; }
  int GetDeviceHandle() const { return m_deviceHandle; }
  // The default camera's object goes (and with it the camera); the rasters, the screen copy
  // among them, are released.
  void Shutdown();
  // Shutdown, and no camera is listed, current or remembered (a fresh master).
  void Reset();
  int GetCameraCount() const { return m_cameras.GetCount(); }
  PCamera* GetCamera(int index) const { return m_cameras.GetAt(index); }

 private:
  PObject* m_defaultObject = nullptr;
  PCamera* m_defaultCamera = nullptr;
  PBaseArray<PCamera> m_cameras;
  PCamera* m_current = nullptr;
  PCamera* m_remembered = nullptr;
  RwRaster* m_frameBuffer = nullptr;
  RwRaster* m_depthBuffer = nullptr;
  RwRaster* m_screenCopy = nullptr;
  PCamera* m_textureCamera = nullptr;
  std::int32_t m_deviceHandle = 0;
};

// The global camera master.
PCameraMaster* GetCameraMaster();
PCameraMaster* CreatePCameraMaster(const char* name);
// The camera master behind the engine's camera hooks and the debug texts' projection.
class ICameraMaster;
class IDebugTextProjection;
ICameraMaster& CameraMasterProvider();
IDebugTextProjection& DebugTextProjectionProvider();

// A behaviour that moves one camera (the driven camera) from its pose and focal length to
// those of a target camera over a time: position and focal length linearly, orientation by
// spherical interpolation. After the blend it keeps following the target.
class PCameraBlender : public PBehaviour {
  PNODE_CLASS(PCameraBlender, PBehaviour)

 public:
  PCameraBlender() = default;
  ~PCameraBlender() override = default;
  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;

  void SetCamera(PCamera* camera) { m_camera = camera; }
  PCamera* GetCamera() const { return m_camera; }
  PCamera* GetTargetCamera() const { return m_target; }
  float GetSpeed() const { return m_speed; }
  void SetSpeed(float speed) { m_speed = speed; }
  float GetBlendFactor() const { return m_factor; }
  // Time 0.001 s or less jumps at once.
  void StartBlend(PCamera* target, float seconds);
  // Between the local positions of the two camera objects; 0 without a target.
  float GetDistance() const;

 private:
  PCamera* m_camera = nullptr;
  PCamera* m_target = nullptr;
  PQuat m_startRotation{0.0f, 0.0f, 0.0f, 1.0f};
  PVec3 m_startPosition{0.0f, 0.0f, 0.0f};
  float m_startFocalLength = 0.0f;
  float m_factor = 0.0f;
  float m_speed = 0.0f;
};

PCameraBlender* CreatePCameraBlender(const char* name);
