#pragma once
#include <cstdint>

#include "core/PMatrix.h"
#include "core/PVector.h"

class CDI;
class CIniFile;

// The application's own viewing cameras, independent of the scene's camera nodes: eight
// numbered free cameras (one current) flown with the keyboard or a pad, a list of replay
// cameras, and all of them saved as text in the section "Cameras" of the engine settings
// table. Main thread only.
class CCameraSet {
 public:
  struct Camera {
    PVec4 position = {0, 10, -100, 1};
    PVec4 target = {0, 0, 0, 1};
    PVec4 up = {0, 1, 0, 1};
    PVec4 direction = {0, 0, 0, 1};  // position - target, normalised
    float nearClip = 1.0f;
    float farClip = 1000.0f;
    float fov = 1.0471976f;
    float pitch = 0.0f;
    float yaw = 0.0f;  // 0 to 2 pi
    float roll = 0.0f;
    float speed = 1.0f;
    int32_t locked = 0;
    int32_t followMode = 0;
    float followDistance = 10.0f;
    float lookOffset[3] = {0, 0, 0};  // forward, height, sideways
    float orbitAngle = 0.0f;
    float distanceScale = 1.0f;
    Camera* next = nullptr;  // the replay list
  };

  // What the follow camera follows: position, a vector whose y is the heading in radians,
  // two scale factors (mode 6) and the orientation (mode 8).
  struct FollowTarget {
    PVec3 position = {0, 0, 0};
    PVec3 heading = {0, 0, 0};
    float scale[2] = {1, 1};
    PMatrix orientation = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  };

  static constexpr int kCameraCount = 8;
  static constexpr const char* kSection = "Cameras";

  // settings: the engine settings table; input: the hub; either may be null.
  CCameraSet(CIniFile* settings, CDI* input);
  ~CCameraSet();
  CCameraSet(const CCameraSet&) = delete;
  CCameraSet& operator=(const CCameraSet&) = delete;

  // The reset values, position to locked, on the current camera.
  void ResetCamera();
  void Save();
  // Missing keys leave their records alone; replay cameras are appended.
  void Load();
  // One frame of manual control with the frame-time factor f (1 per frame at 30 Hz).
  void UpdateControl(float f);
  // Direction, yaw, pitch and up; the view and projection matrices to the render device.
  void UpdateView();
  void MoveForward(float a);
  void Strafe(float a);
  void Turn(float a);
  void Pitch(float a);
  void Dolly(float a);
  void Raise(float a);
  void Orbit(float a);
  // One frame of the follow camera on the current camera: yaw offset a, pitch angle b, the
  // frame-time factor f.
  void UpdateFollow(const FollowTarget& target, float a, float b, float f);
  void StartShake(float duration, float amplitude);
  void SetLookPoint(const PVec4& point) { m_lookPoint = point; }
  void SetCut(int flag) { m_cut = flag; }
  void ReleaseReplayCameras();

  Camera& GetCamera(int index) { return m_cameras[index]; }
  Camera* GetCurrent() { return m_current; }
  // index 0-7, or -1 for a camera outside the eight (a replay camera).
  void SetCurrent(int index);
  void SetCurrentCamera(Camera* camera) { m_current = camera; }
  int GetActiveIndex() const { return m_activeIndex; }
  int GetReplayCount() const;
  Camera* GetReplayCamera(int index) const;
  void SetControlEnabled(int flag) { m_controlEnabled = flag; }
  void SetOrbitLocked(int flag) { m_orbitLocked = flag; }
  void SetKeyboardCaptured(bool captured) { m_keyboardCaptured = captured; }
  const float* GetSprings() const { return m_springs; }

  // The 21 numbers of a record as the "Cameras" section stores them; Parse answers false
  // (record untouched) unless all 21 are read.
  static void Format(const Camera& camera, char* buffer, int size);
  static bool Parse(const char* text, Camera& camera);

 private:
  void AppendReplay(Camera* camera);

  Camera m_cameras[kCameraCount];
  int m_controlEnabled = 0;
  int m_activeIndex = 0;
  Camera* m_replayFirst = nullptr;
  Camera* m_replayLast = nullptr;
  int m_cut = 1;
  int m_orbitLocked = 0;
  int m_shakeActive = 0;
  float m_shakeElapsed = 0.0f;
  float m_shakeDuration = 0.0f;
  float m_shakeAmplitude = 1.0f;
  float m_springs[6] = {0.095f, 0.01f, 0.000001f, 0.04f, 0.015f, 0.000001f};
  PVec4 m_lookPoint = {0, 0, 0, 1};
  // The follow camera's memory: the target's last position and heading vector, the
  // springs' previous desired points.
  PVec3 m_lastTargetPosition = {0, 0, 0};
  PVec3 m_lastTargetHeading = {0, 0, 0};
  PVec3 m_previousLook = {0, 0, 0};
  PVec3 m_previousDesired = {0, 0, 0};
  Camera* m_current = nullptr;
  CIniFile* m_settings;
  CDI* m_input;
  bool m_keyboardCaptured = false;
};
