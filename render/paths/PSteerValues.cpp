/*
 * Moves floats toward a target step by step, stopping on the target instead of passing it. One
 * type uses a constant rate; the other builds up a velocity that SetTarget drops when it points
 * the wrong way.
 */
#include "core/PMath.h"
#include "render/paths/PMtargetValue.h"
#include "render/paths/PSteerHelper.h"

int PMtargetValue::Update(float dt) {
  if (m_value < m_target) {
    m_value += dt * m_rate;
    if (m_value > m_target) {
      m_value = m_target;
    }
    return 0;
  }
  if (m_value > m_target) {
    m_value -= dt * m_rate;
    if (m_value < m_target) {
      m_value = m_target;
    }
    return 0;
  }
  return 1;
}

void PSteerHelper::SetTarget(float x) {
  m_target = x;
  if ((m_value <= x && m_velocity < 0.0f) || (m_value > x && m_velocity > 0.0f)) {
    m_velocity = 0.0f;
  }
}

void PSteerHelper::Update(float dt) {
  const float diff = m_value - m_target;
  // At distance 0.25 only a quarter of velocity x dt is applied; from 1 upward the whole step
  // counts.
  const float slow = RemapClamped(diff < 0.0f ? -diff : diff, 0.0f, 1.0f, 0.0f, 1.0f);
  if (m_target > m_value) {
    // Moving up the velocity is clamped before the step.
    m_velocity += m_acceleration * dt;
    // From rest with dt 0.1 the velocity 0.5 is raised to 3 before it is used.
    ClampInPlace(m_velocity, m_minSpeed, m_maxSpeed);
    if (m_velocity != 0.0f) {
      m_value += m_velocity * dt * slow;
      if (m_value > m_target) {
        m_value = m_target;
        m_velocity = 0.0f;
      }
    }
  } else {
    // Moving down only after it.
    m_velocity -= m_acceleration * dt;
    // Also reached at the target itself, where slow is 0 and the value stays put.
    if (m_velocity != 0.0f) {
      m_value += m_velocity * dt * slow;
      if (m_value < m_target) {
        m_value = m_target;
        m_velocity = 0.0f;
      }
    }
    ClampInPlace(m_velocity, -m_maxSpeed, -m_minSpeed);
  }
  ClampInPlace(m_value, m_minValue, m_maxValue);
}
