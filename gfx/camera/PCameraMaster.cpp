/*
 * Decides which camera shows the scene and gives it the rasters it draws into. Cameras join the
 * list in InitForObject and leave when their Rw camera is released. A request arrives at
 * SetCurrentCamera directly or through PCamera::SetIsCurrent; one for a camera other than the
 * default is remembered unless forced, and waits while the level's debug camera holds the view.
 * The blender makes its camera current and moves it towards a target camera frame by frame. The
 * two adapters at the end pass the engine's calls and the debug texts' projection to the one
 * master.
 */
#include "gfx/camera/PCameraMaster.h"

#include <cstdio>
#include <cstring>

#include "engine/ICameraMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/debug/PDebugMaster.h"
#include "gfx/camera/PCamera.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderFrame.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/TextureList.h"
#include "render/rw/RwTexture.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwRaster.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PCameraMaster) {
  // Scripts can read the current camera here but not set it; they switch cameras through the
  // camera's own SetIsCurrent.
  static constexpr PClassRow kRows[] = {
      Attr::Node<&PCameraMaster::GetCurrentCamera>("CurrentCamera"),
      Script::Method<&PCameraMaster::GetCurrentCamera>("GetCurrentCamera"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CameraMaster", .rows = kRows, .chain = kChainEnd, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PCameraMaster);

PNODE_DESCRIPTION(PCameraBlender) {
  using B = PCameraBlender;
  // The target camera is readable only, because StartBlend has to record the starting pose
  // together with it.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&B::GetSpeed, &B::SetSpeed>("Speed").Listed(1),
      Attr::Node<&B::GetCamera>("Camera"),
      Attr::Node<&B::GetTargetCamera>("TargetCamera"),
      Script::Action<&B::SetCamera>("SetCamera"),
      Script::Method<&B::GetCamera>("GetCamera"),
      Script::Method<&B::GetTargetCamera>("GetTargetCamera"),
      Script::Method<&B::GetSpeed>("GetSpeed"),
      Script::Action<&B::SetSpeed>("SetSpeed"),
  };
  static constexpr PClassDescription kDescription{.typeName = "CameraBlender", .rows = kRows};
};
PNODE_DEFINE(PCameraBlender);

namespace {
// The current level's debug camera holds the view.
bool DebugCameraActive() {
  PLevel* level = LevelMaster().CurrentLevel();
  return level != nullptr && LevelMaster().DebugCameraActive(level);
}
}  // namespace

// The one master of the process, built on the first call, so other static objects may ask for it
// at any time during start-up.
PCameraMaster* GetCameraMaster() {
  static PCameraMaster master;
  return &master;
}

PCameraMaster* CreatePCameraMaster(const char* name) { return PCameraMaster::CreateNamed(name); }

const char* PCameraMaster::DumpInto(PString& text) {
  char scratch[32];
  std::snprintf(scratch, sizeof scratch, "PCameraMaster");
  return text.c_str();
}

// An unforced request for the default camera skips both the remembering and the debug camera
// check. Any other request stops while the debug camera is active, even a forced one; force only
// keeps it from being remembered. An unforced null also replaces the remembered camera, as long as
// a default camera exists. Depth of field is not applied here but in PCamera::SetIsCurrent.
void PCameraMaster::SetCurrentCamera(PCamera* camera, int force) {
  const bool defaultRequest = camera != nullptr && camera == m_defaultCamera && force == 0;
  if (!defaultRequest) {
    if (camera != m_defaultCamera && force == 0 && camera != m_remembered) {
      m_remembered = camera;
    }
    if (DebugCameraActive()) {
      return;
    }
  }
  if (camera == nullptr) {
    if (m_current != nullptr) {
      PCamera* old = m_current;
      old->SetIsCurrent(0);
    }
    m_current = nullptr;
    return;
  }
  // A camera that InitForObject has not yet given an Rw camera cannot take over, and the previous
  // one stays current.
  if (camera == m_current || camera->GetRwCamera() == nullptr) {
    return;
  }
  // Lowers the old camera's request flag, so that its next SetIsCurrent(1) is not taken for a
  // repeat and ignored.
  if (m_current != nullptr) {
    m_current->SetIsCurrent(0);
  }
  m_current = camera;
  // The texture camera keeps its own rasters; the others share the frame and depth buffers. These
  // may still be null here, in which case CreateFrameBuffers attaches them later.
  if (camera != m_textureCamera) {
    RwCamera::SetRaster(camera->GetRwCamera(), m_frameBuffer);
    RwCamera::SetZRaster(camera->GetRwCamera(), m_depthBuffer);
  }
}

// Adding a camera twice returns its existing index, so repeated InitForObject calls leave one
// entry.
int PCameraMaster::AddCamera(PCamera* camera) {
  const int index = m_cameras.IndexOf(camera);
  if (index >= 0) {
    return index;
  }
  m_cameras.Add(camera);
  return m_cameras.GetCount() - 1;
}

// No other camera steps in: when the current one leaves, m_current stays null until the next
// accepted request.
void PCameraMaster::RemoveCamera(PCamera* camera) {
  m_cameras.Remove(camera);
  if (camera == m_current) {
    m_current = nullptr;
  }
  if (camera == m_remembered) {
    m_remembered = nullptr;
  }
}

PCamera* PCameraMaster::FindCamera(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  PCamera* found = m_cameras.FindByName(name);
  if (found != nullptr) {
    return found;
  }
  // Falls back to the shape's name, so asking for "cam1" also finds a camera called "cam1Shape".
  PString shapeName(name);
  shapeName += "Shape";
  return m_cameras.FindByName(shapeName.c_str());
}

void PCameraMaster::RestoreRememberedCamera() {
  PCamera* camera = m_remembered;
  if (camera == nullptr) {
    return;
  }
  // The camera's flag may still be up from the request that was held back, and SetIsCurrent(1)
  // alone would then do nothing.
  camera->SetIsCurrent(0);
  camera->SetIsCurrent(1);
  // Cleared last, because SetCurrentCamera would otherwise remember the camera again. A request
  // refused at this point is forgotten too, so call this once the debug camera has given up the
  // view.
  m_remembered = nullptr;
}

void PCameraMaster::CreateDefaultCamera() {
  if (m_defaultObject != nullptr) {
    return;
  }
  m_defaultCamera = CreatePCamera("defaultCam");
  // Tracking is on in a new camera, and LookAtTarget would turn this one towards the origin.
  m_defaultCamera->SetUseTargetPosition(0);
  m_defaultObject = PObject::CreateNamed("defaultCamTrans");
  m_defaultObject->SetShape(m_defaultCamera);
  // Must come before the switch below, since SetCurrentCamera ignores a camera without an Rw
  // camera.
  m_defaultObject->InitOnce(nullptr);
  if (m_current == nullptr) {
    SetCurrentCamera(m_defaultCamera, 0);
  }
}

// The size counts only when a buffer is created. Later calls keep the existing buffers whatever
// the size, until Shutdown has released them.
void PCameraMaster::CreateFrameBuffers(int width, int height) {
  if (m_frameBuffer == nullptr) {
    m_frameBuffer = RwRaster::Create(width, height, 0, RwRaster::kTypeCamera);
  }
  if (m_depthBuffer == nullptr) {
    m_depthBuffer = RwRaster::Create(width, height, 0, RwRaster::kTypeZBuffer);
  }
  // Covers a camera that became current before the buffers existed and so received null rasters.
  if (m_current != nullptr && m_current->GetRwCamera() != nullptr) {
    RwCamera::SetRaster(m_current->GetRwCamera(), m_frameBuffer);
    RwCamera::SetZRaster(m_current->GetRwCamera(), m_depthBuffer);
  }
}

void PCameraMaster::ShowRaster() { PresentFrame(); }

void PCameraMaster::Shutdown() {
  // Goes first, so that the default camera has left the list before the loop below walks it.
  if (m_defaultObject != nullptr) {
    m_defaultObject->FinalCleanup();
    delete m_defaultObject;
  }
  m_defaultObject = nullptr;
  m_defaultCamera = nullptr;
  // Detaches the rasters from every listed camera before they are released, so that none is left
  // pointing at a freed one. The list itself stays.
  for (PCamera* camera : m_cameras) {
    if (camera != nullptr && camera->GetRwCamera() != nullptr) {
      RwCamera::SetRaster(camera->GetRwCamera(), nullptr);
      RwCamera::SetZRaster(camera->GetRwCamera(), nullptr);
    }
  }
  if (m_frameBuffer != nullptr) {
    RwRaster::Release(m_frameBuffer);
  }
  if (m_depthBuffer != nullptr) {
    RwRaster::Release(m_depthBuffer);
  }
  if (m_screenCopy != nullptr) {
    RwRaster::Release(m_screenCopy);
  }
  m_frameBuffer = nullptr;
  m_depthBuffer = nullptr;
  m_screenCopy = nullptr;
}

// Copies the lower left width x height pixels of the framebuffer being read into a raster the
// master owns. Callers must not release it; the next call overwrites it, or replaces it if the
// size differs. Null means an empty size or no GL texture to copy into.
RwRaster* PCameraMaster::CopyScreen(int width, int height) {
  if (width <= 0 || height <= 0) {
    return nullptr;
  }
  // glCopyTexSubImage2D writes into existing storage and cannot resize it, so another size needs a
  // new raster.
  if (m_screenCopy != nullptr &&
      (RwRaster::GetWidth(m_screenCopy) != width || RwRaster::GetHeight(m_screenCopy) != height)) {
    RwRaster::Release(m_screenCopy);
    m_screenCopy = nullptr;
  }
  if (m_screenCopy == nullptr) {
    m_screenCopy = RwRaster::Create(width, height, 0, RwRaster::kTypeCameraTexture);
  }
  RwTexture* texture = m_screenCopy != nullptr ? m_screenCopy->GetTexture() : nullptr;
  tagITEXINFO* target = texture != nullptr ? RwTexture::GetDeviceTexture(texture) : nullptr;
  if (target == nullptr || target->glName == 0) {
    return nullptr;
  }
  // The copy goes to whichever texture is bound, so the binding has to come first.
  BindTextureForUpload(GL_TEXTURE_2D, target->glName);
  g_GL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  return m_screenCopy;
}

void PCameraMaster::Reset() {
  // Needs the camera list to detach the rasters, so the list is cleared only afterwards.
  Shutdown();
  m_cameras.Clear();
  m_current = nullptr;
  m_remembered = nullptr;
  m_deviceHandle = 0;
}

// --- Camera blender ---

PCameraBlender* CreatePCameraBlender(const char* name) { return PCameraBlender::CreateNamed(name); }

PNode* PCameraBlender::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PCameraBlender&, PCameraBlender&) {});
}

// Records the camera's present pose and focal length as the fixed start of the blend. Over 2
// seconds the speed is 0.5, so frames of 0.1 add 0.05 each and the blend takes about 20 of them. A
// null target leaves FrameMove with nothing to do.
void PCameraBlender::StartBlend(PCamera* target, float seconds) {
  if (m_camera == nullptr) {
    return;
  }
  if (m_camera->GetIsCurrent() == 0) {
    m_camera->SetIsCurrent(1);
  }
  m_target = target;
  PObject* object = m_camera->GetOwnerObject();
  if (object != nullptr) {
    m_startRotation = object->GetQuaternion();
    m_startPosition = object->GetWorldMatrix().GetPos();
  }
  m_startFocalLength = m_camera->GetFocalLength();
  // Avoids dividing by a duration near zero. With the factor already 1 and the speed 0, this
  // single FrameMove lands on the target whatever its time step.
  if (seconds <= 0.001f) {
    m_speed = 0.0f;
    m_factor = 1.0f;
    FrameMove(0.1f);
  } else {
    m_speed = 1.0f / seconds;
    m_factor = 0.0f;
  }
}

void PCameraBlender::FrameMove(float dt) {
  if (m_target == nullptr || m_camera == nullptr) {
    return;
  }
  PObject* targetObject = m_target->GetOwnerObject();
  PObject* object = m_camera->GetOwnerObject();
  if (targetObject == nullptr || object == nullptr) {
    return;
  }
  // The target is read on each call, so a moving target is followed. The blend does not end by
  // itself: at factor 1 the camera goes on copying the target's pose.
  const PQuat targetRotation = targetObject->GetQuaternion();
  const PVec3 targetPosition = targetObject->GetWorldMatrix().GetPos();
  const float targetFocal = m_target->GetFocalLength();
  m_factor += m_speed * dt;
  if (m_factor > 1.0f) {
    m_factor = 1.0f;
  }
  PVec3 delta;
  // Interpolates from the recorded start, not from the present pose, which keeps the motion even.
  // From x = 0 to 10 at factor 0.25 the camera is at 2.5.
  Vec3Sub(delta, targetPosition, m_startPosition);
  PVec3 position;
  Vec3Add(position, m_startPosition, Vec3Scale(delta, delta, m_factor));
  PQuat rotation;
  QuatSlerp(rotation, m_startRotation, targetRotation, m_factor);
  const float focal = m_startFocalLength + (targetFocal - m_startFocalLength) * m_factor;
  // With tracking left on, LookAtTarget would replace the blended rotation.
  m_camera->SetUseTargetPosition(0);
  object->SetPosition(position);
  object->SetQuaternion(rotation);
  m_camera->SetFocalLength(focal);
}

// Zero also means that a camera or its object is absent, so it does not prove that the target has
// been reached.
float PCameraBlender::GetDistance() const {
  if (m_target == nullptr || m_camera == nullptr || m_target->GetOwnerObject() == nullptr ||
      m_camera->GetOwnerObject() == nullptr) {
    return 0.0f;
  }
  PVec3 d;
  Vec3Sub(d, m_target->GetOwnerObject()->GetPosition(), m_camera->GetOwnerObject()->GetPosition());
  return Vec3Length(d);
}

// --- The engine's and the shell's view of the camera master ---

namespace {
class CameraMasterService : public PNullCameraMaster {
 public:
  void SetDefaults(int argument) override { GetCameraMaster()->SetDeviceHandle(argument); }
  void CreateDefaultCamera() override { GetCameraMaster()->CreateDefaultCamera(); }
  void FinalCleanup() override { GetCameraMaster()->Shutdown(); }
  PCamera* GetCurrentCamera() override { return GetCameraMaster()->GetCurrentCamera(); }
  void SetCurrentCamera(PCamera* camera) override {
    GetCameraMaster()->SetCurrentCamera(camera, 0);
  }
  PCamera* MakeDefaultCameraCurrent() override {
    PCamera* camera = GetCameraMaster()->GetDefaultCamera();
    if (camera != nullptr) {
      camera->SetIsCurrent(1);
    }
    return camera;
  }
  // This and the next three calls use the pointer unchecked, so the caller must pass a camera;
  // SetCameraIsCurrent and SetCameraUseTargetPosition accept null.
  void LookAtTarget(PCamera* camera) override { camera->LookAtTarget(); }
  void OrthoNormalizeFrames(PCamera* camera) override { camera->OrthoNormalizeFrames(); }
  void ClearWithBackground(PCamera* camera) override { camera->ClearBackground(); }
  void KeepBackgroundForPostEffects(PCamera* camera) override {
    // The reference leads to a static shared by all cameras, so the components are copied out at
    // once.
    const PVec4& colour = camera->GetBackgroundColor();
    g_DeviceFog.clearColour[0] = colour.x;
    g_DeviceFog.clearColour[1] = colour.y;
    g_DeviceFog.clearColour[2] = colour.z;
    g_DeviceFog.clearColour[3] = colour.w;
  }
  int BloomDebugMode() override { return g_DeviceState.bloom; }
  void SetViewSize(int width, int height) override {
    GetCameraMaster()->CreateFrameBuffers(width, height);
  }
  PCamera* GetDefaultCamera() override { return GetCameraMaster()->GetDefaultCamera(); }
  void SetCameraIsCurrent(PCamera* camera, int current) override {
    if (camera != nullptr) {
      camera->SetIsCurrent(current);
    }
  }
  void SetCameraUseTargetPosition(PCamera* camera, int use) override {
    if (camera != nullptr) {
      camera->SetUseTargetPosition(use);
    }
  }
  void RestoreRequestedCamera() override { GetCameraMaster()->RestoreRememberedCamera(); }
  void SetDefaultCameraPose(const float quaternion[4], const float position[3]) override {
    // The object exists only between CreateDefaultCamera and Shutdown; outside that span the pose
    // is dropped.
    PObject* object = GetCameraMaster()->GetDefaultCameraObject();
    if (object == nullptr) {
      return;
    }
    object->SetQuaternion(PQuat{quaternion[0], quaternion[1], quaternion[2], quaternion[3]});
    object->SetPosition(PVec3{position[0], position[1], position[2]});
  }
};
CameraMasterService g_cameraService;

// World positions of debug screen texts through the current camera. The level's screen camera
// belongs to the level contents, which do not have one yet: those texts stay at (0, 0).
class DebugTextCameraProjection : public IDebugTextProjection {
 public:
  void WorldToScreen(const float world[3], bool useLevelCamera, float screen[2]) override {
    screen[0] = 0.0f;
    screen[1] = 0.0f;
    PCamera* camera = useLevelCamera ? nullptr : GetCameraMaster()->GetCurrentCamera();
    if (camera == nullptr) {
      return;
    }
    // A point behind the camera leaves out untouched, so its text lands at (0, 0) and the return
    // value need not be checked.
    PVec2 out{0.0f, 0.0f};
    camera->WorldToScreen(PVec3{world[0], world[1], world[2]}, out);
    screen[0] = out.x;
    screen[1] = out.y;
  }
};
DebugTextCameraProjection g_debugTextProjection;
}  // namespace

ICameraMaster& CameraMasterProvider() { return g_cameraService; }
IDebugTextProjection& DebugTextProjectionProvider() { return g_debugTextProjection; }
