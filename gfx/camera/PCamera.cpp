/*
 * Ties one Rw camera and its frame to a scene object and turns the lens, target, depth of field
 * and background values into what the renderer reads. InitForObject has to run first: without the
 * Rw camera or its frame, the screen conversions and the shadow fitting return early. SetIsCurrent
 * passes the request to the camera master, while the depth of field setters reach the device state
 * only when the master names this camera as current. Both shadow fits measure eight world-space
 * corners through the camera's view matrix and end in ApplyCropAndSet, which stores the resulting
 * matrices in the Rw camera.
 */
#include "gfx/camera/PCamera.h"

#include <cmath>
#include <cstdio>

#include "core/PQuat.h"
#include "core/PRenderMath.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/camera/PCameraMaster.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderShell.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PObject.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kQuarterPi = 0.7853982f;

// The format must take exactly three doubles. Text beyond 159 characters is cut, because snprintf
// stops at the end of the buffer.
void AppendF(PString& text, const char* format, double a, double b, double c) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c);
  text += line;
}
}  // namespace

PNODE_DESCRIPTION(PCamera) {
  using C = PCamera;
  static void SetUseFilter(C & c, int on) { c.SetUseFrameFilterTexture(on); }
  // The focal length is bound to scripts under two spellings, SetFocalLength and SetfocalLength,
  // each with its getter, so removing either pair breaks the scripts that use it.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&C::GetFocalLength, &C::SetFocalLength>("focalLength").Listed(0),
      Attr::Bool<&C::GetIsCurrent, &C::SetIsCurrent>("IsCurrent").Listed(1),
      Attr::Bool<&C::GetUseFrameFilterTexture, &SetUseFilter>("UseFrameFilterTexture").Listed(2),
      Attr::Float<&C::GetMotionBlur, &C::SetMotionBlur>("MotionBlur").Listed(3),
      Attr::Bool<&C::GetDepthOfField, &C::SetDepthOfField>("DepthOfField").Listed(4),
      Attr::Float<&C::GetFocalDistance, &C::SetFocalDistance>("FocalDistance").Listed(5),
      Attr::Float<&C::GetFocalRange, &C::SetFocalRange>("FocalRange").Listed(6),
      Attr::Float<&C::GetFocalFrameBlur, &C::SetFocalFrameBlur>("FocalFrameBlur").Listed(7),
      Attr::Float<&C::GetFocalDepthBlur, &C::SetFocalDepthBlur>("FocalDepthBlur").Listed(8),
      Attr::Color<&C::GetBackgroundColor, &C::SetBackgroundColor>("BackgroundColor").Listed(9),
      Script::Method<&C::GetDepthOfField>("GetDepthOfField"),
      Script::Action<&C::SetDepthOfField>("SetDepthOfField"),
      Script::Method<&C::GetFocalDistance>("GetFocalDistance"),
      Script::Action<&C::SetFocalDistance>("SetFocalDistance"),
      Script::Method<&C::GetFocalRange>("GetFocalRange"),
      Script::Action<&C::SetFocalRange>("SetFocalRange"),
      Script::Method<&C::GetFocalFrameBlur>("GetFocalFrameBlur"),
      Script::Action<&C::SetFocalFrameBlur>("SetFocalFrameBlur"),
      Script::Method<&C::GetFocalDepthBlur>("GetFocalDepthBlur"),
      Script::Action<&C::SetFocalDepthBlur>("SetFocalDepthBlur"),
      Script::Method<&C::GetBackgroundColor>("GetBackgroundColor"),
      Script::Action<&C::SetBackgroundColor>("SetBackgroundColor"),
      Script::Method<&C::GetUseFrameFilterTexture>("GetUseFrameFilterTexture"),
      Script::Action<&SetUseFilter>("SetUseFrameFilterTexture"),
      Script::Method<&C::GetIsCurrent>("GetIsCurrent"),
      Script::Action<&C::SetIsCurrent>("SetIsCurrent"),
      Script::Method<&C::GetMotionBlur>("GetMotionBlur"),
      Script::Action<&C::SetMotionBlur>("SetMotionBlur"),
      Script::Action<&C::SetFocalLength>("SetFocalLength"),
      Script::Method<&C::GetFocalLength>("GetFocalLength"),
      Script::Action<&C::SetFocalLength>("SetfocalLength"),
      Script::Method<&C::GetFocalLength>("GetfocalLength"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Camera", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PCamera);

PCamera* CreatePCamera(const char* name) { return PCamera::CreateNamed(name); }

// Going through the setter replaces the initial field of view of 1.047 with about 0.659 radians
// and fills the view window, which starts at zero.
PCamera::PCamera() { SetFocalLength(35.0f); }

// A camera deleted without its clean-up leaves the master's list as well.
PCamera::~PCamera() { ReleaseRwCamera(); }

void PCamera::FinalCleanup() {
  PShape::FinalCleanup();
  ReleaseRwCamera();
}

// Runs from FinalCleanup and again from the destructor, so each pointer is cleared once released
// and the second pass finds nothing to free. The Rw camera lets go of the frame before the frame
// is destroyed.
void PCamera::ReleaseRwCamera() {
  GetCameraMaster()->RemoveCamera(this);
  if (m_rwCamera != nullptr) {
    RwShape::SetFrame(m_rwCamera, nullptr);
    RwCamera::Release(m_rwCamera);
    m_rwCamera = nullptr;
  }
  if (m_rwFrame != nullptr) {
    RwFrame::Destroy(m_rwFrame);
    m_rwFrame = nullptr;
  }
}

int PCamera::WriteToStream(PStream* stream) {
  PShape::WriteToStream(stream);
  return 1;
}

int PCamera::ReadFromStream(PStream* stream) {
  PShape::ReadFromStream(stream);
  // Set after the shape's read, so they override anything that read put there. A newly constructed
  // camera, by contrast, starts with tracking on and the origin as its target.
  m_useTarget = 0;
  m_requested = 0;
  return 1;
}

void PCamera::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  // A repeated call keeps the first Rw camera and frame, and the frame stays where it was
  // attached. The clip planes, the master's list and the request flag are handled on each call.
  if (m_rwCamera == nullptr) {
    m_rwCamera = RwCamera::Create();
    m_rwFrame = RwFrame::Create();
    if (m_rwFrame != nullptr) {
      PMatrix turn;
      // This half turn makes the view direction the object's at axis negated. GetLookAtPoint and
      // LookAtTarget both depend on it.
      MatrixRotationY(turn, kPi);
      RwFrame::Transform(m_rwFrame, turn, 0);
      if (object != nullptr && object->GetFrame() != nullptr) {
        RwFrame::AddChild(object->GetFrame(), m_rwFrame);
      }
    }
    if (m_rwCamera != nullptr) {
      RwShape::SetFrame(m_rwCamera, m_rwFrame);
    }
  }
  if (m_rwCamera != nullptr) {
    RwCamera::SetNearClipPlane(m_rwCamera, 0.1f);
    RwCamera::SetFarClipPlane(m_rwCamera, 5000.0f);
  }
  GetCameraMaster()->AddCamera(this);
  m_requested = 0;
}

// --- Lens ---

void PCamera::SetFocalLength(float focalLength) {
  if (focalLength == 0.0f) {
    return;
  }
  m_focalLength = focalLength;
  const float t = 0.7085f / (focalLength * 0.03937f);
  m_viewWindowHeight = t * 0.665f;
  m_viewWindowWidth = m_aspectFactor * t * 0.665f;
  SetFieldOfView(2.0f * std::atan(m_viewWindowHeight));
}

void PCamera::SetFieldOfView(float angle) {
  // The test is negated so that NaN, which fails every comparison, also ends at the minimum.
  if (!(angle >= kMinFieldOfView)) {
    angle = kMinFieldOfView;
  }
  if (angle > kMaxFieldOfView) {
    angle = kMaxFieldOfView;
  }
  m_fieldOfView = angle;
}

// Replaces the window computed by SetFocalLength with the Rw camera's own; focal length and field
// of view stay as they are.
void PCamera::ReadViewWindow() {
  if (m_rwCamera != nullptr) {
    const float* window = RwCamera::GetViewWindow(m_rwCamera);
    m_viewWindowWidth = window[0];
    m_viewWindowHeight = window[1];
  }
}

void PCamera::ViewSize(int* width, int* height) const {
  const float* viewport = m_rwCamera != nullptr ? RwCamera::GetViewport(m_rwCamera) : nullptr;
  // A viewport with a negative width is passed over in favour of the screen size.
  if (viewport != nullptr && viewport[2] >= 0.0f) {
    *width = int(viewport[2]);
    *height = int(viewport[3]);
    return;
  }
  GetScreenSize(width, height);
}

int PCamera::GetViewWidth() const {
  int width = 0;
  int height = 0;
  ViewSize(&width, &height);
  return width;
}

int PCamera::GetViewHeight() const {
  int width = 0;
  int height = 0;
  ViewSize(&width, &height);
  return height;
}

// --- Position and target ---

void PCamera::SetPosition(const PVec3& position) {
  if (GetOwnerObject() != nullptr) {
    GetOwnerObject()->SetPosition(position);
  }
}

void PCamera::SetPositionAlt(const PVec3& position) {
  if (GetOwnerObject() != nullptr) {
    GetOwnerObject()->SetTranslation(position);
  }
}

void PCamera::SetTargetPosition(const PVec3& target) {
  m_target = target;
  m_useTarget = 1;
}

// The pointer leads into this camera, so a later SetTargetPosition changes what the caller sees
// through it.
const PVec3* PCamera::GetTargetPosition() const { return m_useTarget != 0 ? &m_target : nullptr; }

void PCamera::GetLookAtPoint(PVec3& out) const {
  if (m_useTarget != 0) {
    out = m_target;
    return;
  }
  PObject* object = GetOwnerObject();
  if (object == nullptr) {
    return;
  }
  const PMatrix& world = object->GetWorldMatrix();
  // The camera looks along minus at, hence the subtraction. With neither a target nor an object,
  // out keeps its old value.
  Vec3Sub(out, world.GetPos(), world.GetAt());
}

// Builds a rotation whose at axis points from the target to the object, since the camera looks the
// opposite way. With the object at (0, 0, 10), the target at the origin and up (0, 1, 0), at is
// (0, 0, 1), right is (1, 0, 0) and the rotation is the identity.
void PCamera::LookAtTarget() {
  PObject* object = GetOwnerObject();
  if (m_useTarget == 0 || object == nullptr) {
    return;
  }
  PVec3 d;
  Vec3Sub(d, object->GetPosition(), m_target);
  // Within 0.1 units of the target there is no dependable direction, so the object keeps its
  // rotation.
  if (Vec3LengthSquared(d) < 0.01f) {
    return;
  }
  PVec3 at;
  Vec3Normalize(at, d);
  // When up is almost parallel to at, their cross product is close to zero and yields no right
  // axis. Fixed axes take over, and m_up itself is overwritten, so a caller's own up vector is
  // gone until it is set again.
  if (FAbs(Vec3Dot(m_up, at)) > 0.9999f) {
    at = PVec3{1.0f, 0.0f, 0.0f};
    m_up = PVec3{0.0f, 1.0f, 0.0f};
  }
  PVec3 right;
  Vec3Cross(right, m_up, at);
  PVec3 up;
  Vec3Cross(up, at, right);
  PMatrix m;
  MatrixIdentity(m);
  PVec3& r = *reinterpret_cast<PVec3*>(&m.m[0]);
  Vec3Normalize(r, right);
  Vec3Normalize(m.GetUp(), up);
  Vec3Normalize(m.GetAt(), at);
  object->SetRotationMatrix(m);
}

void PCamera::OrthoNormalizeFrames() {
  if (GetOwnerObject() != nullptr && GetOwnerObject()->GetFrame() != nullptr) {
    RwFrame::OrthoNormalize(GetOwnerObject()->GetFrame());
  }
  if (m_rwFrame != nullptr) {
    RwFrame::OrthoNormalize(m_rwFrame);
  }
}

// --- Screen and world ---

void PCamera::ScreenToWorld(const PVec2& screen, float depth, PVec3& out) const {
  if (m_rwCamera == nullptr || m_rwFrame == nullptr) {
    return;
  }
  int width = 0;
  int height = 0;
  ViewSize(&width, &height);
  const float* window = RwCamera::GetViewWindow(m_rwCamera);
  PVec3 v{-(screen.x / (float(width) * 0.5f) - 1.0f) * depth,
          -(screen.y / (float(height) * 0.5f) - 1.0f) * depth, depth};
  v.x *= window[0];
  v.y *= window[1];
  Vec3TransformPoint(out, v, RwFrame::GetWorldMatrix(m_rwFrame));
}

// Gives the point in view units, -1 to 1 across the visible window with y upwards. The
// camera-space point (-5, 0, 10) becomes (-10, 0, 10) once divided by a window width of 0.5, and
// then x = -10 / -10 = 1, the right edge.
int PCamera::WorldToView(const PVec3& point, PVec2& out) const {
  if (m_rwCamera == nullptr || m_rwFrame == nullptr) {
    return 0;
  }
  PMatrix inverse;
  MatrixInvertAffine(inverse, RwFrame::GetWorldMatrix(m_rwFrame));
  PVec3 c;
  Vec3TransformPoint(c, point, inverse);
  const float* window = RwCamera::GetViewWindow(m_rwCamera);
  c.x /= window[0];
  c.y /= window[1];
  if (c.z < 0.0f) {
    return 0;
  }
  out.x = c.x / -c.z;
  out.y = -(c.y / -c.z);
  return 1;
}

// Spreads the view range -1 to 1 over the pixels: a view x of 1 in an 800 pixel wide view gives (1
// + 1) * 800 / 2 = 800, the pixel ScreenToWorld started from in its example.
int PCamera::WorldToScreen(const PVec3& point, PVec2& out) const {
  PVec2 view;
  if (WorldToView(point, view) == 0) {
    return 0;
  }
  int width = 0;
  int height = 0;
  ViewSize(&width, &height);
  // WorldToView negates y; screen y takes the unnegated value.
  out.x = (view.x + 1.0f) * float(width) / 2.0f;
  out.y = (-view.y + 1.0f) * float(height) / 2.0f;
  return 1;
}

// --- Current camera and depth of field ---

void PCamera::SetIsCurrent(int current) {
  // The flag holds the last request, not its outcome. The master may turn a request down while the
  // debug camera has the view, and repeating it then stops here until the flag is lowered, as
  // RestoreRememberedCamera does.
  if (current == m_requested) {
    return;
  }
  m_requested = current;
  // Zero only lowers the flag and does not call the master. The master relies on this when it
  // calls SetIsCurrent(0) on the outgoing camera in the middle of a switch.
  if (current != 0) {
    GetCameraMaster()->SetCurrentCamera(this, 0);
    ApplyDepthOfField();
  }
}

int PCamera::GetIsCurrent() const { return GetCameraMaster()->GetCurrentCamera() == this; }

// Depth of field is the part of state.blur worth 2: switching on turns 0 into 2 and 1 into 3,
// switching off reverses that, and the other part is preserved. Repeating a call leaves blur as it
// is. The focal values go to the settings only while depth of field is on.
void PCamera::ApplyDepthOfField() {
  tagDEVICESTATE state;
  GetDeviceState(&state);
  if (m_depthOfField != 0) {
    if (state.blur == 0) {
      state.blur = 2;
    } else if (state.blur == 1) {
      state.blur = 3;
    }
    PSettings* settings = GetSettings();
    if (settings != nullptr) {
      settings->SetFocalDistance(m_focalDistance);
      settings->SetFocalRange(m_focalRange);
      settings->SetFocalFrameBlur(m_focalFrameBlur);
      settings->SetFocalDepthBlur(m_focalDepthBlur);
    }
  } else if (state.blur == 3) {
    state.blur = 1;
  } else if (state.blur == 2) {
    state.blur = 0;
  }
  SetDeviceState(&state);
}

// The depth of field setters end here, so a camera that is not current just stores its values;
// SetIsCurrent applies them later.
void PCamera::ApplyDepthOfFieldIfCurrent() {
  if (GetIsCurrent() != 0) {
    ApplyDepthOfField();
  }
}

void PCamera::SetDepthOfField(int on) {
  m_depthOfField = on;
  ApplyDepthOfFieldIfCurrent();
}

void PCamera::SetFocalDistance(float value) {
  m_focalDistance = value;
  ApplyDepthOfFieldIfCurrent();
}

void PCamera::SetFocalRange(float value) {
  m_focalRange = value;
  ApplyDepthOfFieldIfCurrent();
}

void PCamera::SetFocalFrameBlur(float value) {
  m_focalFrameBlur = value;
  ApplyDepthOfFieldIfCurrent();
}

void PCamera::SetFocalDepthBlur(float value) {
  m_focalDepthBlur = value;
  ApplyDepthOfFieldIfCurrent();
}

void PCamera::SetMotionBlur(float value) {
  m_motionBlur = value < kMinMotionBlur ? kMinMotionBlur : value;
}

// Components are meant to lie in 0 to 1: 0.5 gives 127.5 and is stored as 127, while 1.1 gives 280
// and wraps to 24 instead of stopping at 255.
void PCamera::SetBackgroundColor(PVec4 colour) {
  const float parts[4] = {colour.x, colour.y, colour.z, colour.w};
  for (int i = 0; i < 4; ++i) {
    // NaN, infinite and huge values become 0, because converting a float that does not fit the
    // integer type is undefined.
    const float scaled = parts[i] * 255.0f;
    // Truncated towards zero; out-of-range values keep their low 8 bits.
    const long long whole =
        std::isfinite(scaled) && std::fabs(scaled) < 1e15f ? (long long)scaled : 0;
    m_background[i] = std::uint8_t(whole & 0xFF);
  }
}

// The static is shared by all cameras, so copy the result before asking another one. Precision is
// limited to steps of 1 / 255: a component set to 0.5 comes back as about 0.498.
const PVec4& PCamera::GetBackgroundColor() const {
  static PVec4 colour;
  colour = PVec4{m_background[0] / 255.0f, m_background[1] / 255.0f, m_background[2] / 255.0f,
                 m_background[3] / 255.0f};
  return colour;
}

void PCamera::ClearBackground() {
  if (m_rwCamera != nullptr) {
    RwCamera::Clear(m_rwCamera, m_background, RwCamera::kClearBoth);
  }
}

// --- Shadow fitting ---

void PCamera::GetFrustumCorners(PVec3 out[8], float nearDistance, float farDistance) const {
  if (m_rwFrame == nullptr) {
    return;
  }
  const PMatrix& m = RwFrame::GetWorldMatrix(m_rwFrame);
  PVec3 dir;
  Vec3Normalize(dir, m.GetAt());
  const PVec3 up = m.GetUp();
  // Right and up are rebuilt from the direction, so the corners form true rectangles even if the
  // frame's axes have drifted or carry a scale.
  PVec3 cross;
  Vec3Cross(cross, up, dir);
  PVec3 right;
  Vec3Normalize(right, cross);
  PVec3 u;
  Vec3Cross(u, dir, right);
  const float tn = std::tan(m_fieldOfView / 2.0f);
  int width = 0;
  int height = 0;
  // The aspect comes from the whole screen, not from the camera's viewport as in ViewSize.
  GetScreenSize(&width, &height);
  const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
  const float distances[2] = {nearDistance, farDistance};
  for (int k = 0; k < 2; ++k) {
    const float hn = distances[k] * tn;
    const float wn = aspect * hn;
    PVec3 centre;
    PVec3 step;
    Vec3Add(centre, m.GetPos(), Vec3Scale(step, dir, distances[k]));
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
      PVec3 a;
      PVec3 b;
      Vec3Scale(a, right, signs[i][0] * wn);
      Vec3Scale(b, u, signs[i][1] * hn);
      PVec3& corner = out[k * 4 + i];
      Vec3Add(corner, centre, a);
      Vec3Add(corner, corner, b);
    }
  }
}

namespace {
// (p, 1) x M as four values.
void Project(const PVec3& p, const PMatrix& M, float out[4]) {
  for (int c = 0; c < 4; ++c) {
    out[c] = p.x * M.m[c] + p.y * M.m[4 + c] + p.z * M.m[8 + c] + M.m[12 + c];
  }
}
}  // namespace

// Finds the bounds of the projected corners and builds a crop whose scale and offset take those
// bounds to -1 to 1. For x from 0 to 0.5, sx is 2 / 0.5 = 4 and the offset -0.5 * 0.5 * 4 = -1, so
// 0 maps to -1 and 0.5 to 1. Callers must have checked m_rwCamera.
void PCamera::ApplyCropAndSet(const PMatrix& view, const PMatrix& viewProjection,
                              const PMatrix& projection, const PVec3 corners[8], bool clamp) {
  float minX = 3.4028235e38f;
  float maxX = -3.4028235e38f;
  float minY = 3.4028235e38f;
  float maxY = -3.4028235e38f;
  for (int i = 0; i < 8; ++i) {
    float h[4];
    Project(corners[i], viewProjection, h);
    const float px = h[0] / h[3];
    const float py = h[1] / h[3];
    minX = px < minX ? px : minX;
    maxX = px > maxX ? px : maxX;
    minY = py < minY ? py : minY;
    maxY = py > maxY ? py : maxY;
  }
  if (clamp) {
    auto limit = [](float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); };
    minX = limit(minX);
    maxX = limit(maxX);
    minY = limit(minY);
    maxY = limit(maxY);
  }
  const float sx = 2.0f / (maxX - minX);
  const float sy = 2.0f / (maxY - minY);
  PMatrix crop;
  MatrixIdentity(crop);
  crop.m[0] = sx;
  crop.m[5] = sy;
  crop.m[12] = -0.5f * (minX + maxX) * sx;
  crop.m[13] = -0.5f * (minY + maxY) * sy;
  // A point goes through the crop first, then the projection.
  PMatrix final;
  MatrixMultiply4x4(projection, crop, final);
  RwCamera::SetMatrices(m_rwCamera, view, final);
}

// Works in two passes: a projection reaching to 10000 measures how far away the corners are, then
// a second one ends just behind the farthest.
void PCamera::FitShadowProjection(const PVec3 corners[8]) {
  if (m_rwCamera == nullptr) {
    return;
  }
  const unsigned width = unsigned(g_RenderApp.shadowWidth);
  const unsigned height = unsigned(g_RenderApp.shadowHeight);
  const float aspect = height != 0 ? float(width) / float(height) : 1.0f;
  PMatrix projection;
  MatrixPerspective(projection, 1.0f, 10000.0f, kQuarterPi, aspect);
  // The result is dropped, so the call matters only for what it does to the camera before the view
  // matrix is read. The matrix is copied because SetMatrices later writes to the same camera.
  RwCamera::GetViewProjection(m_rwCamera);
  const PMatrix view = *RwCamera::GetViewMatrix(m_rwCamera);
  PMatrix viewProjection;
  MatrixMultiply4x4(projection, view, viewProjection);
  float maxW = -3.4028235e38f;
  for (int i = 0; i < 8; ++i) {
    float h[4];
    Project(corners[i], viewProjection, h);
    maxW = h[3] > maxW ? h[3] : maxW;
  }
  // In a perspective projection w is the distance along the view, so a farthest corner at 97.5
  // puts the far plane at 100.
  const float farDistance = 1.0f + maxW + 1.5f;
  PSettings* settings = GetSettings();
  if (settings != nullptr) {
    settings->SetNearClipPlane(1.0f);
    settings->SetFarClipPlane(farDistance);
  }
  // Assigned directly, so the focal length and view window still describe the earlier lens.
  m_fieldOfView = kQuarterPi;
  MatrixPerspective(projection, 1.0f, farDistance, kQuarterPi, aspect);
  // The first pass's viewProjection still serves for the bounds, since the far plane changes depth
  // but not x, y or w.
  ApplyCropAndSet(view, viewProjection, projection, corners, true);
}

void PCamera::FitShadowProjectionOrtho(const PVec3 corners[8], const PMatrix* ignored) {
  if (m_rwCamera == nullptr) {
    return;
  }
  RwCamera::GetViewProjection(m_rwCamera);
  const PMatrix view = *RwCamera::GetViewMatrix(m_rwCamera);
  float minZ = 3.4028235e38f;
  float maxZ = -3.4028235e38f;
  for (int i = 0; i < 8; ++i) {
    PVec3 c;
    Vec3TransformPoint(c, corners[i], view);
    minZ = c.z < minZ ? c.z : minZ;
    maxZ = c.z > maxZ ? c.z : maxZ;
  }
  PMatrix projection;
  // Visible points have negative z in view space, so the signs are flipped: corners with z from
  // -50 to -10 give a depth range of 5 to 50, starting at half the distance of the nearest corner.
  MatrixOrtho(projection, -1.0f, 1.0f, -1.0f, 1.0f, -(maxZ * 0.5f), -minZ);
  PMatrix viewProjection;
  MatrixMultiply4x4(projection, view, viewProjection);
  // A width and height of -1 to 1 leave x and y in view units, so bounds such as -40 to 60 are
  // normal here and must not be clamped.
  ApplyCropAndSet(view, viewProjection, projection, corners, false);
}

// --- Dump ---

const char* PCamera::DumpInto(PString& text) {
  PShape::DumpInto(text);
  char line[160];
  std::snprintf(line, sizeof line, "\nFrame:\t\t\t%d\n", g_RenderApp.frameCounter);
  text += line;
  text += "Cam:\t\t\t";
  text += GetName() != nullptr ? GetName() : "";
  text += "\n";
  PObject* object = GetOwnerObject();
  PVec3 position{0.0f, 0.0f, 0.0f};
  if (object != nullptr) {
    object->GetWorldPosition(position);
  }
  AppendF(text, "Position:\t\t%.8f %.8f %.8f\n", position.x, position.y, position.z);
  if (m_useTarget != 0) {
    AppendF(text, "Targetposition:\t%.8f %.8f %.8f\n", m_target.x, m_target.y, m_target.z);
  }
  std::snprintf(line, sizeof line, "Focus Length:\t%.8f\n", double(m_focalLength));
  text += line;
  std::snprintf(line, sizeof line, "FOV:\t\t\t%.8f\n", double(m_fieldOfView));
  text += line;
  // The axes are printed only when the camera's object has no parent or there is no object at all.
  if ((object == nullptr || object->GetParentObject() == nullptr) && m_rwFrame != nullptr) {
    const PMatrix& m = RwFrame::GetWorldMatrix(m_rwFrame);
    AppendF(text, "Matrix At:\t\t%.8f %.8f %.8f\n", m.m[8], m.m[9], m.m[10]);
    AppendF(text, "Matrix Right:\t%.8f %.8f %.8f\n", m.m[0], m.m[1], m.m[2]);
    AppendF(text, "Matrix Up:\t\t%.8f %.8f %.8f\n", m.m[4], m.m[5], m.m[6]);
  }
  text += "\n";
  return text.c_str();
}
