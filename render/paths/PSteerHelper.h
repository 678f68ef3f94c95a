#pragma once

// A steering value accelerating toward its target within fixed limits; it slows down within
// 1 of the target and never leaves [minimum value, maximum value].
class PSteerHelper {
 public:
  PSteerHelper() = default;
  virtual ~PSteerHelper() = default;

  // A velocity pointing away from the new target is dropped.
  void SetTarget(float x);
  float GetValue() const { return m_value; }
  void SetValue(float x) { m_value = x; }
  float GetTarget() const { return m_target; }
  float GetVelocity() const { return m_velocity; }
  void Update(float dt);

 private:
  float m_value = 0.0f;
  float m_minValue = -1.4f;
  float m_maxValue = 1.4f;
  float m_velocity = 0.0f;
  float m_maxSpeed = 6.0f;
  float m_minSpeed = 3.0f;
  float m_acceleration = 5.0f;
  float m_target = 0.0f;
};
