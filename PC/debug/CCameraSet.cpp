/*
 * Keeps a fixed array of debug cameras and a linked list of replay cameras, with m_current
 * pointing at the one being edited. UpdateControl turns keyboard and pad input into calls of the
 * movement methods, which change position and target but leave the derived values alone.
 * UpdateView then computes direction, yaw, pitch and up from those two points and sends the view
 * and projection matrices to the device, so it has to follow a change before the change shows.
 * Save and Load carry the cameras through the settings as text lines.
 */
#include "PC/debug/CCameraSet.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "PC/input/CDI.h"
#include "core/CIniFile.h"
#include "core/PMatrix.h"
#include "core/PRenderMath.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderShell.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

PVec3 Xyz(const PVec4& v) { return PVec3{v.x, v.y, v.z}; }
PVec4 Point(float x, float y, float z) { return PVec4{x, y, z, 1.0f}; }

// A zero vector stays zero, so a camera sitting on its target yields no movement instead of a
// division by zero.
void Normalise(float& x, float& y, float& z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length > 0.0f) {
    x /= length;
    y /= length;
    z /= length;
  }
}

// Rotation about the vertical axis, as a row vector times MatrixRotationY.
void RotateY(float& x, float& z, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float nx = x * c + z * s;
  const float nz = -x * s + z * c;
  x = nx;
  z = nz;
}

// Rotation about the x axis, as a row vector times a rotation with up (0, c, s).
void RotateX(float& y, float& z, float angle) {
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

// The top bit of a key's byte marks it as held.
bool KeyDown(const uint8_t* keys, int code) { return (keys[code] & 0x80) != 0; }
}  // namespace

// ResetCamera works on m_current, so the loop points it at each camera in turn before settling on
// camera 0. The follow, offset and orbit fields are set here because ResetCamera does not touch
// them.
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

void CCameraSet::ResetCamera() {
  Camera& c = *m_current;
  c.position = Point(0, 10, -100);
  c.target = Point(0, 0, 0);
  c.up = Point(0, 1, 0);
  c.direction = Point(0, 0, 0);
  c.nearClip = 1.0f;
  c.farClip = 1000.0f;
  // 60 degrees in radians.
  c.fov = 1.0471976f;
  c.pitch = 0.0f;
  c.yaw = 0.0f;
  c.roll = 0.0f;
  c.speed = 1.0f;
  c.locked = 0;
}

// An index out of range is ignored. The matrices still belong to the previous camera until
// UpdateView runs.
void CCameraSet::SetCurrent(int index) {
  if (index >= 0 && index < kCameraCount) {
    m_current = &m_cameras[index];
    m_activeIndex = index;
  }
}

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

// Reads into a copy and assigns it only when all 21 values convert, so a short or damaged line
// leaves the camera as it was.
bool CCameraSet::Parse(const char* text, Camera& camera) {
  Camera c = camera;
  const int read = std::sscanf(
      text, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %d %f %f %f %f %f %f", &c.position.x,
      &c.position.y, &c.position.z, &c.target.x, &c.target.y, &c.target.z, &c.up.x, &c.up.y,
      &c.up.z, &c.nearClip, &c.farClip, &c.fov, &c.roll, &c.speed, &c.followMode,
      &c.followDistance, &c.lookOffset[0], &c.lookOffset[1], &c.lookOffset[2], &c.orbitAngle,
      &c.distanceScale);
  if (read != 21) {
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
  // The index is found by address. When m_current is a replay camera nothing matches, and no
  // Active value is written.
  for (int i = 0; i < kCameraCount; ++i) {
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
  // Load reads only this many records, so keys left over from a longer list do no harm.
  m_settings->SetInt(kSection, "NumRepCams", count);
}

// Missing or malformed entries keep the present values. Replay cameras are appended to the list,
// so release the old ones before loading again.
void CCameraSet::Load() {
  if (m_settings == nullptr) {
    return;
  }
  char key[32];
  char value[512];
  for (int i = 0; i < kCameraCount; ++i) {
    std::snprintf(key, sizeof(key), "Camera%d", i);
    if (m_settings->FindKey(kSection, key) != nullptr &&
        m_settings->GetString(kSection, key, "", value, sizeof(value)) > 0) {
      Parse(value, m_cameras[i]);
    }
  }
  if (m_settings->FindKey(kSection, "Springs") != nullptr &&
      m_settings->GetString(kSection, "Springs", "", value, sizeof(value)) > 0) {
    float s[6];
    // The springs are replaced together: fewer than six numbers change none of them.
    if (std::sscanf(value, "%f %f %f %f %f %f", &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]) == 6) {
      for (int i = 0; i < 6; ++i) {
        m_springs[i] = s[i];
      }
    }
  }
  m_activeIndex = m_settings->GetInt(kSection, "Active", 0);
  m_current = m_activeIndex >= 0 && m_activeIndex < kCameraCount ? &m_cameras[m_activeIndex]
                                                                 : &m_cameras[0];
  UpdateView();
  const int count = m_settings->GetInt(kSection, "NumRepCams", 0);
  for (int i = 0; i < count; ++i) {
    auto* camera = new (std::nothrow) Camera{};
    if (camera == nullptr) {
      return;
    }
    *camera = Camera{PVec4{}, PVec4{}, PVec4{}, PVec4{}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     {0, 0, 0}, 0, 0, nullptr};
    std::snprintf(key, sizeof(key), "RepCam%04d", i);
    if (m_settings->FindKey(kSection, key) != nullptr &&
        m_settings->GetString(kSection, key, "", value, sizeof(value)) > 0) {
      Parse(value, *camera);
    }
    // A camera whose record is missing or malformed is still appended, all zero, so that list
    // position i keeps matching its numbered key.
    AppendReplay(camera);
  }
}

// Takes ownership: ReleaseReplayCameras deletes the camera. The tail pointer saves walking the
// list, and both ends must be null when the list is empty.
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

// Counts index down along the list. A negative index skips the loop and fails the final test; one
// past the end runs into the null link. Both give null.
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
    // If the current camera is about to be deleted, camera 0 takes over so that m_current does not
    // dangle.
    if (m_current == c) {
      m_current = &m_cameras[0];
    }
    delete c;
    c = next;
  }
  m_replayFirst = m_replayLast = nullptr;
}

// Drops the height difference before normalising, so looking up or down does not change the pace.
// Position and target shift together, which keeps the view direction; a camera looking straight
// down does not move.
void CCameraSet::MoveForward(float a) {
  Camera& c = *m_current;
  float dx = c.target.x - c.position.x, dy = 0.0f, dz = c.target.z - c.position.z;
  Normalise(dx, dy, dz);
  const float k = c.speed * a;
  MoveBy(c.position, k * dx, 0, k * dz);
  MoveBy(c.target, k * dx, 0, k * dz);
}

// The sideways vector is the flat view vector turned by 90 degrees: a view along +z gives +x for
// positive a. The sign of a picks the side and its magnitude the distance.
void CCameraSet::Strafe(float a) {
  Camera& c = *m_current;
  const float dx = c.target.x - c.position.x, dz = c.target.z - c.position.z;
  float x = a >= 0.0f ? dz : -dz, y = 0.0f, z = a >= 0.0f ? -dx : dx;
  Normalise(x, y, z);
  const float k = c.speed * std::fabs(a);
  MoveBy(c.position, k * x, 0, k * z);
  MoveBy(c.target, k * x, 0, k * z);
}

// Swings the target about the fixed position. With speed 1 and a = 90, a target 100 ahead along +z
// ends 100 away along +x.
void CCameraSet::Turn(float a) {
  Camera& c = *m_current;
  float x = c.target.x - c.position.x, z = c.target.z - c.position.z;
  RotateVertical(x, z, -c.speed * a * kDegrees);
  c.target.x = c.position.x + x;
  c.target.z = c.position.z + z;
}

// The counterpart of Turn: the position circles the fixed target, with height and distance kept.
void CCameraSet::Orbit(float a) {
  Camera& c = *m_current;
  float x = c.position.x - c.target.x, z = c.position.z - c.target.z;
  RotateVertical(x, z, -c.speed * a * kDegrees);
  c.position.x = c.target.x + x;
  c.position.z = c.target.z + z;
}

void CCameraSet::Pitch(float a) {
  Camera& c = *m_current;
  float x = c.position.x - c.target.x, y = c.position.y - c.target.y,
        z = c.position.z - c.target.z;
  RotateVertical(x, z, -c.yaw);
  RotateX(y, z, -c.speed * a * kDegrees);
  RotateVertical(x, z, c.yaw);
  c.position = Point(c.target.x + x, c.target.y + y, c.target.z + z);
}

void CCameraSet::Dolly(float a) {
  Camera& c = *m_current;
  float x = c.position.x - c.target.x, y = c.position.y - c.target.y,
        z = c.position.z - c.target.z;
  Normalise(x, y, z);
  // The unit vector points from target to camera, hence the minus: positive a moves closer.
  const float k = -c.speed * a;
  MoveBy(c.position, k * x, k * y, k * z);
}

void CCameraSet::Raise(float a) {
  Camera& c = *m_current;
  MoveBy(c.position, 0, c.speed * a, 0);
  MoveBy(c.target, 0, c.speed * a, 0);
}

// Restarts the elapsed time, so a new shake replaces one still running.
void CCameraSet::StartShake(float duration, float amplitude) {
  m_shakeActive = 1;
  m_shakeElapsed = 0.0f;
  m_shakeDuration = duration;
  m_shakeAmplitude = amplitude;
}

// Direction points from the target back to the camera. Yaw is 0 when the camera stands on the -z
// side of its target, as after ResetCamera. The order matters: pitch is measured with the yaw
// taken out, and up is built from +y by pitch, roll and yaw in turn.
void CCameraSet::UpdateView() {
  Camera& c = *m_current;
  float dx = c.position.x - c.target.x, dy = c.position.y - c.target.y,
        dz = c.position.z - c.target.z;
  Normalise(dx, dy, dz);
  c.direction = Point(dx, dy, dz);
  c.yaw = std::atan2(dx, -dz);
  // Moves atan2's negative half up, so yaw runs from 0 to a full turn: a camera on the -x side
  // gives -90 degrees, stored as 270.
  if (c.yaw < 0.0f) {
    c.yaw += 2.0f * kPi;
  }
  float rx = dx, ry = dy, rz = dz;
  RotateVertical(rx, rz, -c.yaw);
  // With the yaw removed, height against -z is the elevation. The reset camera, 10 up and 100
  // back, gets about -0.0997 radians; a camera above its target has negative pitch.
  c.pitch = -std::atan2(ry, -rz);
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
    // at f = 1 the angle goes 0, 6, 12, 18, 24 and stops there.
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
      // A last step larger than the remaining angle lands on 0, which prevents swinging back and
      // forth around it.
      c.orbitAngle = c.orbitAngle > step ? c.orbitAngle - step : 0.0f;
    } else if (c.orbitAngle < 0.0f) {
      c.orbitAngle = c.orbitAngle < -step ? c.orbitAngle + step : 0.0f;
    }
  }
  // 2.
  if (m_controlEnabled == 0 || c.locked != 0 || m_input == nullptr) {
    return;
  }
  bool moved = false;
  // 3. Keyboard.
  if (!m_keyboardCaptured) {
    uint8_t* keys = m_input->GetKeyboardForUpdate();
    if (KeyDown(keys, 1)) {
      ResetCamera();
      // Uses up the key press in this buffer, so code reading the same buffer later does not see
      // it.
      keys[1] = 0;
      moved = true;
    }
    const bool control = KeyDown(keys, 29) || KeyDown(keys, 157);
    struct Binding {
      int key;
      void (CCameraSet::*move)(float);
      float sign;
    };
    // Every held key applies its own move, so moves combine within one update. Key 29 or 157
    // switches 203 and 205 from turning to strafing.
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
    if ((buttons & 1u) != 0) {
      ResetCamera();
      moved = true;
    }
    // An axis at exactly zero does not count as movement, so a resting pad causes no view update.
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
