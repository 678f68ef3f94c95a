#pragma once

// A float moving toward its target at a constant rate (change per second, kept positive).
class PMtargetValue {
 public:
  PMtargetValue() = default;
  virtual ~PMtargetValue() = default;

  void SetTarget(float x) { m_target = x; }
  // value = x, and the target too when withTarget is set.
  void SetValue(float x, int withTarget) {
    m_value = x;
    if (withTarget != 0) {
      m_target = x;
    }
  }
  void SetRate(float x) { m_rate = x < 0.0f ? -x : x; }
  float GetValue() const { return m_value; }
  float GetTarget() const { return m_target; }
  float GetRate() const { return m_rate; }
  // Moves dt x rate toward the target without passing it. 1 only when the value already
  // equalled the target before the step, 0 otherwise (also on the step that reaches it).
  int Update(float dt);

 private:
  float m_target = 0.0f;
  float m_value = 0.0f;
  float m_rate = 1.0f;
};
