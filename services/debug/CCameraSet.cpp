/*
 * Drives a set of debug cameras by keyboard, pad or a followed target, and keeps them in the
 * settings. The move methods change the current camera's position and target; UpdateView then
 * derives direction, yaw, pitch and up from them and sends the view and projection matrices to the
 * device. UpdateControl calls UpdateView itself after a move, while UpdateFollow leaves that to
 * its caller. Save and Load turn cameras into lines of text, both the fixed array and the linked
 * list of replay cameras that the set owns.
 */
#include "services/debug/CCameraSet.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "services/input/CDI.h"
#include "core/CIniFile.h"
#include "core/PFiniteValues.h"
#include "core/PGeometry.h"
#include "core/PMatrix.h"
#include "core/PRenderMath.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderShell.h"

namespace {
constexpr float kPi = 3.14159265358979f;
// Multiplies degrees into radians: 90 * kDegrees is about 1.5708.
constexpr float kDegrees = kPi / 180.0f;

PVec3 Xyz(const PVec4& v) { return PVec3{v.x, v.y, v.z}; }
PVec4 Point(float x, float y, float z) { return PVec4{x, y, z, 1.0f}; }

void Normalise(float& x, float& y, float& z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero vector stays zero instead of being divided by its length, so callers with no direction
  // get no movement.
  if (length > 0.0f) {
    x /= length;
    y /= length;
    z /= length;
  }
}

// Rotation about the vertical axis, as a row vector times MatrixRotationY.
void RotateY(float& x, float& z, float angle) {
  // A quarter turn takes +z to +x. Both results are computed before either is stored, since each
  // needs the old x and z.
  const float c = std::cos(angle), s = std::sin(angle);
  const float nx = x * c + z * s;
  const float nz = -x * s + z * c;
  x = nx;
  z = nz;
}

// Rotation about the x axis, as a row vector times a rotation with up (0, c, s).
void RotateX(float& y, float& z, float angle) {
  // A quarter turn takes +y to +z.
  const float c = std::cos(angle), s = std::sin(angle);
  const float ny = y * c - z * s;
  const float nz = y * s + z * c;
  y = ny;
  z = nz;
}

// Turns about the vertical axis as the camera set counts angles: a positive angle turns a
// view along +z toward -x (the opposite sense of RotateY).
void RotateVertical(float& x, float& z, float angle) { RotateY(x, z, -angle); }

// Rotation about the z axis, as a row vector times MatrixRotateZ.
void RotateZ(float& x, float& y, float angle) {
  // A quarter turn takes +y to +x, and +x to -y.
  const float c = std::cos(angle), s = std::sin(angle);
  const float nx = x * c + y * s;
  const float ny = -x * s + y * c;
  x = nx;
  y = ny;
}

void MoveBy(PVec4& v, float x, float y, float z) {
  v.x += x;
  v.y += y;
  v.z += z;
}

bool KeyDown(const uint8_t* keys, int code) { return (keys[code] & 0x80) != 0; }
}  // namespace

// ResetCamera writes through m_current, so the loop points it at each camera in turn and sets it
// back to the first at the end. The follow settings are filled in here because ResetCamera leaves
// them alone.
CCameraSet::CCameraSet(CIniFile* settings, CDI* input) : m_settings(settings), m_input(input) {
  for (Camera& camera : m_cameras) {
    m_current = &camera;
    ResetCamera();
    camera.followMode = 0;
    camera.followDistance = 10.0f;
    camera.lookOffset[0] = camera.lookOffset[1] = camera.lookOffset[2] = 0.0f;
    camera.orbitAngle = 0.0f;
    camera.distanceScale = 1.0f;
  }
  m_current = &m_cameras[0];
}

CCameraSet::~CCameraSet() { ReleaseReplayCameras(); }

// Restores the free camera's values and unlocks it, but keeps the follow settings and the list
// link. Direction, pitch and yaw are only placeholders until the next UpdateView works them out.
// The fov is in radians: 1.0471976 is 60 degrees.
void CCameraSet::ResetCamera() {
  Camera& c = *m_current;
  c.position = Point(0, 10, -100);
  c.target = Point(0, 0, 0);
  c.up = Point(0, 1, 0);
  c.direction = Point(0, 0, 0);
  c.nearClip = 1.0f;
  c.farClip = 1000.0f;
  c.fov = 1.0471976f;
  c.pitch = 0.0f;
  c.yaw = 0.0f;
  c.roll = 0.0f;
  c.speed = 1.0f;
  c.locked = 0;
}

// An index out of range is ignored. The device keeps the previous camera's matrices until
// UpdateView runs.
void CCameraSet::SetCurrent(int index) {
  if (index >= 0 && index < kCameraCount) {
    m_current = &m_cameras[index];
    m_activeIndex = index;
  }
}

// Writes 21 values in the order Parse reads them, with followMode, the 15th, as the only integer;
// a change here needs the same change there. Four decimals are kept, so a fov of 1.0471976 comes
// back as 1.0472. Direction, yaw and pitch are left out because UpdateView derives them.
void CCameraSet::Format(const Camera& c, char* buffer, int size) {
  std::snprintf(buffer, size_t(size),
                "%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %d %.4f "
                "%.4f %.4f %.4f %.4f %.4f",
                double(c.position.x), double(c.position.y), double(c.position.z),
                double(c.target.x), double(c.target.y), double(c.target.z), double(c.up.x),
                double(c.up.y), double(c.up.z), double(c.nearClip), double(c.farClip),
                double(c.fov), double(c.roll), double(c.speed), c.followMode,
                double(c.followDistance), double(c.lookOffset[0]), double(c.lookOffset[1]),
                double(c.lookOffset[2]), double(c.orbitAngle), double(c.distanceScale));
}

bool CCameraSet::Parse(const char* text, Camera& camera) {
  // Works on a copy, so a refused line leaves the caller's camera as it was. The copy also carries
  // over the fields the text does not hold, such as locked.
  Camera c = camera;
  const int read = std::sscanf(
      text, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %d %f %f %f %f %f %f", &c.position.x,
      &c.position.y, &c.position.z, &c.target.x, &c.target.y, &c.target.z, &c.up.x, &c.up.y,
      &c.up.z, &c.nearClip, &c.farClip, &c.fov, &c.roll, &c.speed, &c.followMode, &c.followDistance,
      &c.lookOffset[0], &c.lookOffset[1], &c.lookOffset[2], &c.orbitAngle, &c.distanceScale);
  // All 21 values must convert; a line that stops after 20 is refused. The count alone is not
  // enough, since %f also accepts "nan" and "inf", hence the check that follows.
  if (read != 21) {
    return false;
  }
  // A camera with a value that is not a finite number is refused whole.
  const float values[] = {c.position.x,    c.position.y,    c.position.z,     c.target.x,
                          c.target.y,      c.target.z,      c.up.x,           c.up.y,
                          c.up.z,          c.nearClip,      c.farClip,        c.fov,
                          c.roll,          c.speed,         c.followDistance, c.lookOffset[0],
                          c.lookOffset[1], c.lookOffset[2], c.orbitAngle,     c.distanceScale};
  if (!FiniteOrRefused("settings", "debug camera", values, std::size(values))) {
    return false;
  }
  c.next = camera.next;
  camera = c;
  return true;
}

void CCameraSet::Save() {
  if (m_settings == nullptr) {
    return;
  }
  char key[32];
  char value[512];
  for (int i = 0; i < kCameraCount; ++i) {
    std::snprintf(key, sizeof(key), "Camera%d", i);
    Format(m_cameras[i], value, sizeof(value));
    m_settings->SetValue(kSection, key, value);
  }
  std::snprintf(value, sizeof(value), "%.6f %.6f %.6f %.6f %.6f %.6f", double(m_springs[0]),
                double(m_springs[1]), double(m_springs[2]), double(m_springs[3]),
                double(m_springs[4]), double(m_springs[5]));
  m_settings->SetValue(kSection, "Springs", value);
  for (int i = 0; i < kCameraCount; ++i) {
    // When m_current is none of the fixed cameras, nothing matches and the stored "Active" value
    // stays as it was.
    if (m_current == &m_cameras[i]) {
      m_settings->SetInt(kSection, "Active", i);
    }
  }
  int count = 0;
  for (Camera* c = m_replayFirst; c != nullptr; c = c->next, ++count) {
    std::snprintf(key, sizeof(key), "RepCam%04d", count);
    Format(*c, value, sizeof(value));
    m_settings->SetValue(kSection, key, value);
  }
  // Written after the walk, when the count is known. Load reads only this many entries, so
  // leftover RepCam keys from a longer list are not read.
  m_settings->SetInt(kSection, "NumRepCams", count);
}

void CCameraSet::Load() {
  if (m_settings == nullptr) {
    return;
  }
  char key[32];
  char value[512];
  for (int i = 0; i < kCameraCount; ++i) {
    std::snprintf(key, sizeof(key), "Camera%d", i);
    // A missing, empty or refused entry leaves that camera with the values it had.
    if (m_settings->FindKey(kSection, key) != nullptr &&
        m_settings->GetString(kSection, key, "", value, sizeof(value)) > 0) {
      Parse(value, m_cameras[i]);
    }
  }
  if (m_settings->FindKey(kSection, "Springs") != nullptr &&
      m_settings->GetString(kSection, "Springs", "", value, sizeof(value)) > 0) {
    // Read into a local array first, so the six spring constants change together or not at all.
    float s[6];
    if (std::sscanf(value, "%f %f %f %f %f %f", &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]) == 6 &&
        FiniteOrRefused("settings", "debug camera springs", s, 6)) {
      for (int i = 0; i < 6; ++i) {
        m_springs[i] = s[i];
      }
    }
  }
  m_activeIndex = m_settings->GetInt(kSection, "Active", 0);
  m_current = m_activeIndex >= 0 && m_activeIndex < kCameraCount ? &m_cameras[m_activeIndex]
                                                                 : &m_cameras[0];
  // Needed after parsing because the text holds no direction, yaw or pitch; this also puts the
  // chosen camera on the device.
  UpdateView();
  const int count = m_settings->GetInt(kSection, "NumRepCams", 0);
  for (int i = 0; i < count; ++i) {
    auto* camera = new (std::nothrow) Camera{};
    // Running out of memory ends the load, and the replay cameras appended so far stay in the
    // list.
    if (camera == nullptr) {
      return;
    }
    *camera = Camera{PVec4{}, PVec4{}, PVec4{}, PVec4{}, 0, 0,         0, 0, 0,
                     0,       0,       0,       0,       0, {0, 0, 0}, 0, 0, nullptr};
    std::snprintf(key, sizeof(key), "RepCam%04d", i);
    if (m_settings->FindKey(kSection, key) != nullptr &&
        m_settings->GetString(kSection, key, "", value, sizeof(value)) > 0) {
      Parse(value, *camera);
    }
    // Appended even if its entry was missing or refused, as a zeroed camera, so that the position
    // within this load still matches the number in the key.
    AppendReplay(camera);
  }
}

// Takes ownership of the camera, which ReleaseReplayCameras later deletes. m_replayLast saves
// walking the list for each append.
void CCameraSet::AppendReplay(Camera* camera) {
  camera->next = nullptr;
  if (m_replayLast != nullptr) {
    m_replayLast->next = camera;
  } else {
    m_replayFirst = camera;
  }
  m_replayLast = camera;
}

int CCameraSet::GetReplayCount() const {
  int n = 0;
  for (Camera* c = m_replayFirst; c != nullptr; c = c->next) {
    ++n;
  }
  return n;
}

// Index 0 is the first camera. With two cameras in the list, index 2 steps off the end and gives
// null; a negative index skips the loop and gives null through the last test.
CCameraSet::Camera* CCameraSet::GetReplayCamera(int index) const {
  Camera* c = m_replayFirst;
  for (; c != nullptr && index > 0; --index) {
    c = c->next;
  }
  return index == 0 ? c : nullptr;
}

void CCameraSet::ReleaseReplayCameras() {
  for (Camera* c = m_replayFirst; c != nullptr;) {
    Camera* next = c->next;
    // The current camera may be one of those being deleted, so m_current falls back to the first
    // fixed camera rather than dangle.
    if (m_current == c) {
      m_current = &m_cameras[0];
    }
    delete c;
    c = next;
  }
  m_replayFirst = m_replayLast = nullptr;
}

// The height difference is left out, so the camera moves level and at the same rate however
// steeply it looks. Position and target shift together, which keeps the view direction. Looking
// straight down there is no level direction, and the camera stays put.
void CCameraSet::MoveForward(float a) {
  Camera& c = *m_current;
  float dx = c.target.x - c.position.x, dy = 0.0f, dz = c.target.z - c.position.z;
  Normalise(dx, dy, dz);
  const float k = c.speed * a;
  MoveBy(c.position, k * dx, 0, k * dz);
  MoveBy(c.target, k * dx, 0, k * dz);
}

void CCameraSet::Strafe(float a) {
  Camera& c = *m_current;
  const float dx = c.target.x - c.position.x, dz = c.target.z - c.position.z;
  // The sideways vector already carries the sign of a, which is why the step below uses its
  // absolute value. Looking along +z, a positive a moves the camera toward +x.
  float x = a >= 0.0f ? dz : -dz, y = 0.0f, z = a >= 0.0f ? -dx : dx;
  Normalise(x, y, z);
  const float k = c.speed * std::fabs(a);
  MoveBy(c.position, k * x, 0, k * z);
  MoveBy(c.target, k * x, 0, k * z);
}

namespace {
// Turns moved about the vertical axis through pivot by angle.
void TurnAbout(PVec4& moved, const PVec4& pivot, float angle) {
  float x = moved.x - pivot.x, z = moved.z - pivot.z;
  RotateVertical(x, z, angle);
  moved.x = pivot.x + x;
  moved.z = pivot.z + z;
}
}  // namespace

// Swings the target around a fixed position. The minus sign makes a positive a turn a view along
// +z toward +x, the same side Strafe takes; at speed 1 an a of 10 turns it 10 degrees.
void CCameraSet::Turn(float a) {
  Camera& c = *m_current;
  TurnAbout(c.target, c.position, -c.speed * a * kDegrees);
}

// The counterpart of Turn: the position swings around a fixed target, keeping its height and
// distance.
void CCameraSet::Orbit(float a) {
  Camera& c = *m_current;
  TurnAbout(c.position, c.target, -c.speed * a * kDegrees);
}

void CCameraSet::Pitch(float a) {
  Camera& c = *m_current;
  float x = c.position.x - c.target.x, y = c.position.y - c.target.y, z = c.position.z - c.target.z;
  // Undoing the yaw brings the offset into the plane x = 0, where the pitch is a plain turn about
  // the x axis; the yaw is then put back. This relies on c.yaw as last stored by UpdateView. From
  // an offset of (0, 0, -100), an a of 10 at speed 1 gives about (0, -17.4, -98.5), so a positive
  // a lowers the camera.
  RotateVertical(x, z, -c.yaw);
  RotateX(y, z, -c.speed * a * kDegrees);
  RotateVertical(x, z, c.yaw);
  c.position = Point(c.target.x + x, c.target.y + y, c.target.z + z);
}

void CCameraSet::Dolly(float a) {
  Camera& c = *m_current;
  float x = c.position.x - c.target.x, y = c.position.y - c.target.y, z = c.position.z - c.target.z;
  Normalise(x, y, z);
  // The vector points from the target to the camera, so the minus sign makes a positive a move
  // closer: from 100 away, an a of 1 at speed 1 leaves 99.
  const float k = -c.speed * a;
  MoveBy(c.position, k * x, k * y, k * z);
}

void CCameraSet::Raise(float a) {
  Camera& c = *m_current;
  MoveBy(c.position, 0, c.speed * a, 0);
  MoveBy(c.target, 0, c.speed * a, 0);
}

// Starting again during a shake restarts its time from 0. UpdateFollow advances that time by its
// own f, so duration is in the same unit.
void CCameraSet::StartShake(float duration, float amplitude) {
  m_shakeActive = 1;
  m_shakeElapsed = 0.0f;
  m_shakeDuration = duration;
  m_shakeAmplitude = amplitude;
}

void CCameraSet::UpdateView() {
  Camera& c = *m_current;
  // The direction runs from the target back to the camera, opposite to the line of sight.
  float dx = c.position.x - c.target.x, dy = c.position.y - c.target.y,
        dz = c.position.z - c.target.z;
  Normalise(dx, dy, dz);
  c.direction = Point(dx, dy, dz);
  // Yaw is 0 for a camera on the -z side looking along +z, and a quarter turn for one on the +x
  // side. Negative results are shifted by a full turn, so -90 degrees is stored as 270.
  c.yaw = std::atan2(dx, -dz);
  if (c.yaw < 0.0f) {
    c.yaw += 2.0f * kPi;
  }
  float rx = dx, ry = dy, rz = dz;
  // With the yaw taken out, the direction has no x part and the pitch follows from y and z alone.
  // A camera above its target gets a negative pitch: the reset position (0, 10, -100) gives about
  // -5.7 degrees.
  RotateVertical(rx, rz, -c.yaw);
  c.pitch = -std::atan2(ry, -rz);
  // Up is rebuilt from the vertical each time, so a value set by ResetCamera or Parse lasts only
  // until this call.
  float ux = 0.0f, uy = 1.0f, uz = 0.0f;
  RotateX(uy, uz, c.pitch);
  RotateZ(ux, uy, c.roll);
  RotateVertical(ux, uz, c.yaw);
  c.up = Point(ux, uy, uz);
  PMatrix view, projection;
  MatrixLookAt(view, Xyz(c.position), Xyz(c.target), Xyz(c.up), c.roll);
  MatrixPerspective(projection, c.nearClip, c.farClip, c.fov, g_RenderApp.aspect);
  SetViewMatrix(view.m);
  SetProjectionMatrix(projection.m);
}

void CCameraSet::UpdateControl(float f) {
  Camera& c = *m_current;
  const SPadState* pad = m_input != nullptr ? &m_input->GetMergedPad() : nullptr;
  const uint32_t buttons = pad != nullptr ? pad->buttons : 0;
  // 1. The orbit angle follows pad buttons 10 and 11, else returns to 0.
  if (m_orbitLocked == 0) {
    // Six degrees per unit of f. The limit of 22.5 degrees is tested before the step is added, so
    // with f = 1 the angle goes 6, 12, 18, 24 and stops there. Once both buttons are up it returns
    // at the same rate, and the last part step lands on 0 without swinging past.
    const float step = f * kPi / 30.0f;
    if ((buttons & (1u << 10)) != 0) {
      if (c.orbitAngle <= kPi / 8.0f) {
        c.orbitAngle += step;
      }
    } else if ((buttons & (1u << 11)) != 0) {
      if (c.orbitAngle >= -kPi / 8.0f) {
        c.orbitAngle -= step;
      }
    } else if (c.orbitAngle > 0.0f) {
      c.orbitAngle = c.orbitAngle > step ? c.orbitAngle - step : 0.0f;
    } else if (c.orbitAngle < 0.0f) {
      c.orbitAngle = c.orbitAngle < -step ? c.orbitAngle + step : 0.0f;
    }
  }
  // 2.
  if (m_controlEnabled == 0 || c.locked != 0 || m_input == nullptr) {
    // Leaving only here lets the orbit angle above keep following the pad for a locked camera or
    // with control switched off.
    return;
  }
  bool moved = false;
  // 3. Keyboard.
  if (!m_keyboardCaptured) {
    uint8_t* keys = m_input->GetKeyboardForUpdate();
    if (KeyDown(keys, 1)) {
      ResetCamera();
      // Clears the press in the buffer itself, so that later readers of this buffer do not see it.
      keys[1] = 0;
      moved = true;
    }
    const bool control = KeyDown(keys, 29) || KeyDown(keys, 157);
    struct Binding {
      int key;
      void (CCameraSet::*move)(float);
      float sign;
    };
    // Held keys act one after another in table order, each with its sign times f. Either control
    // key changes 203 and 205 from turning to strafing.
    const Binding bindings[] = {
        {200, &CCameraSet::MoveForward, 1.0f},
        {208, &CCameraSet::MoveForward, -1.0f},
        {203, control ? &CCameraSet::Strafe : &CCameraSet::Turn, -1.0f},
        {205, control ? &CCameraSet::Strafe : &CCameraSet::Turn, 1.0f},
        {201, &CCameraSet::Pitch, 1.0f},
        {209, &CCameraSet::Pitch, -1.0f},
        {13, &CCameraSet::Dolly, 1.0f},
        {12, &CCameraSet::Dolly, -1.0f},
    };
    for (const Binding& b : bindings) {
      if (KeyDown(keys, b.key)) {
        (this->*b.move)(b.sign * f);
        moved = true;
      }
    }
    if (KeyDown(keys, 199)) {
      c.fov -= c.speed * f * kDegrees;
      moved = true;
    }
    if (KeyDown(keys, 207)) {
      c.fov += c.speed * f * kDegrees;
      moved = true;
    }
  }
  // 4.
  m_input->ClearPointerMovement();
  // 5. Pad.
  if (pad != nullptr && pad->connected != 0) {
    // The reset comes before the sticks are read, so a stick held at the same time moves the
    // camera from its reset position, while keyboard moves from this call are lost.
    if ((buttons & 1u) != 0) {
      ResetCamera();
      moved = true;
    }
    const float axes[4] = {pad->leftX * f, pad->leftY * f, pad->rightX * f, pad->rightY * f};
    if (axes[0] != 0.0f) {
      Turn(axes[0]);
      moved = true;
    }
    if (axes[1] != 0.0f) {
      MoveForward(axes[1]);
      moved = true;
    }
    if (axes[2] != 0.0f) {
      Strafe(axes[2]);
      moved = true;
    }
    if (axes[3] != 0.0f) {
      Pitch(axes[3]);
      UpdateView();
      moved = true;
    }
  }
  // 6.
  if (moved) {
    UpdateView();
  }
}

namespace {
// Left squared to save the root; the limit of 0.000001 used in UpdateFollow therefore stands for a
// distance of 0.001.
float DistanceSquared(const PVec3& a, const PVec3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

// One spring step of point toward desired; a first constant of 0 places it at once.
PVec3 Spring(const PVec3& point, const PVec3& previous, const PVec3& desired, float f,
             const float* constants) {
  if (constants[0] == 0.0f) {
    return desired;
  }
  PVec3 position = point, out;
  // Pulled toward the desired point (the spring's anchor), which came from previous.
  SpringStep(out, position, desired, previous, f, constants[0], constants[1], constants[2]);
  return out;
}

// The offset of a follow mode and whether the heading and pitch turn it.
struct FollowOffset {
  float x, y, z;
  bool turned;
};
// Only the proportions count, because UpdateFollow normalises the offset and scales it by the
// follow distance. {-100, 25, 0} at distance 10 puts the camera about 9.7 behind and 2.4 above the
// look point. Modes 5, 6, 8, 10 and 11 are handled before this is called; other unlisted modes,
// such as 1, take the default.
FollowOffset OffsetOfMode(int mode) {
  switch (mode) {
    case 0:
      return {-100, 25, 0, false};
    case 2:
      return {-100, 50, 0, true};
    case 3:
      return {-100, 115, 0, true};
    case 4:
      return {-100, 115, 0, false};
    case 7:
      return {-100, 0, 0, true};
    case 9:
      return {-100, 10, 0, true};
    default:
      return {-100, 25, 0, true};
  }
}
}  // namespace

// Moves the current camera after a target: a is added to the target's heading, b tilts the view
// and f is the time step. Only position and target are written, so UpdateView has to run
// afterwards for the picture to change.
void CCameraSet::UpdateFollow(const FollowTarget& t, float a, float b, float f) {
  Camera& c = *m_current;
  const int mode = c.followMode;
  // 1. A moved target restarts the orbit.
  if (mode != 0 && mode != 4 && mode != 5 && mode != 7 && mode != 10 && mode != 11) {
    // Compared with the last position and heading that passed this test, not with the previous
    // call, so a slow drift still counts once it adds up to more than 0.001.
    if (DistanceSquared(t.position, m_lastTargetPosition) > 0.000001f ||
        DistanceSquared(t.heading, m_lastTargetHeading) > 0.000001f) {
      m_lastTargetPosition = t.position;
      m_lastTargetHeading = t.heading;
      c.orbitAngle = 0.0f;
    }
  }
  // 2. The look point.
  const float h = t.heading.y + a;
  const PVec3 look = {t.position.x + c.lookOffset[0] * std::cos(h), t.position.y + c.lookOffset[1],
                      t.position.z + c.lookOffset[2] * std::sin(h)};
  PVec3 position, target;
  if (mode == 6 || mode == 8) {
    // 3. Eye modes: position and target directly.
    if (mode == 6) {
      // The eye sits at nine tenths of the product of the two scales: 1 and 2 put it 1.8 above the
      // target's position.
      position = {t.position.x, t.position.y + 0.9f * t.scale[0] * t.scale[1], t.position.z};
    } else {
      PVec3 local;
      // The eye offset is turned by the full orientation, so it leans with the target, unlike in
      // mode 6.
      Vec3TransformVector(local, PVec3{0.25f, 0.8f, 0.0f}, t.orientation);
      position = {t.position.x + local.x, t.position.y + local.y, t.position.z + local.z};
    }
    // Heading 0 looks along +x, which is also why the -100 in the offset table lies behind the
    // target. The look target is placed farClip away; b tilts the line first, with positive values
    // looking down, and h then turns it.
    float vx = c.farClip, vy = 0.0f, vz = 0.0f;
    RotateZ(vx, vy, b);
    RotateVertical(vx, vz, h);
    target = {position.x + vx, position.y + vy, position.z + vz};
  } else {
    float dx, dy, dz;
    if (mode == 5) {
      // The camera goes on the side of the look point where m_lookPoint lies, level with it, and
      // looks back at it.
      dx = m_lookPoint.x - look.x;
      dy = 0.0f;
      dz = m_lookPoint.z - look.z;
    } else if (mode == 10 || mode == 11) {
      // These modes start from where the camera already is, so it trails the target instead of
      // staying behind its heading. A held orbit angle is added again on each call, so the camera
      // keeps circling.
      float hx = c.position.x - look.x, hy = 0.0f, hz = c.position.z - look.z;
      Normalise(hx, hy, hz);
      dx = 100.0f * hx;
      dy = mode == 10 ? 25.0f : 50.0f;
      dz = 100.0f * hz;
      RotateVertical(dx, dz, c.orbitAngle);
    } else {
      const FollowOffset o = OffsetOfMode(mode);
      dx = o.x;
      dy = o.y;
      dz = o.z;
      if (o.turned) {
        RotateZ(dx, dy, b);
        RotateVertical(dx, dz, c.orbitAngle + h);
      } else {
        RotateVertical(dx, dz, c.orbitAngle);
      }
    }
    // 4. The desired position.
    Normalise(dx, dy, dz);
    const float distance = c.followDistance * c.distanceScale;
    position = {look.x + dx * distance, look.y + dy * distance, look.z + dz * distance};
    target = look;
  }
  // 5. Cut or spring.
  if (m_cut != 0) {
    // A cut counts for one call only: the camera jumps to the desired place, and the springs take
    // over from the next call.
    m_cut = 0;
    c.position = Point(position.x, position.y, position.z);
    c.target = Point(target.x, target.y, target.z);
  } else {
    // The first three constants drive the target and the last three the position, so either can be
    // made to follow at once by a 0 in its first constant.
    const PVec3 nextTarget = Spring(Xyz(c.target), m_previousLook, target, f, &m_springs[0]);
    const PVec3 nextPosition =
        Spring(Xyz(c.position), m_previousDesired, position, f, &m_springs[3]);
    c.target = Point(nextTarget.x, nextTarget.y, nextTarget.z);
    c.position = Point(nextPosition.x, nextPosition.y, nextPosition.z);
  }
  // Stored after the springs have used the old values, and after a cut too, so that the next step
  // measures from the new place and not from before the jump.
  m_previousLook = target;
  m_previousDesired = position;
  // 6. The shake: its direction is zero, so it only runs its time.
  if (m_shakeActive != 0) {
    m_shakeElapsed += f;
    if (m_shakeElapsed >= m_shakeDuration) {
      m_shakeActive = 0;
    } else {
      const float offset =
          std::sin(m_shakeElapsed) * (m_shakeDuration - m_shakeElapsed) * m_shakeAmplitude;
      const PVec3 direction = {0, 0, 0};
      MoveBy(c.position, offset * direction.x, offset * direction.y, offset * direction.z);
      MoveBy(c.target, offset * direction.x, offset * direction.y, offset * direction.z);
    }
  }
}
