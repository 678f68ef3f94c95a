#pragma once
#include "scene/setters/PAttributeSetterOf.h"

// Sets a float attribute of a node of its group once, at set-up, to a random value from Min
// up to Max in steps of 1/10000 of the range.
class PAttributeSetterRandomFloat : public PAttributeSetterOf<PAttributeSetterRandomFloat, float> {
  PNODE_CLASS(PAttributeSetterRandomFloat, PAniControllerBase)

 public:
  PAttributeSetterRandomFloat() : PAttributeSetterOf(0.0f, 1.0f) {}

  float GetMin() const { return m_first; }
  void SetMin(float value) { m_first = value; }
  float GetMax() const { return m_second; }
  void SetMax(float value) { m_second = value; }
  // The value drawn at the last set-up.
  float GetValue() const { return m_value; }

 private:
  void Start() override;
  float m_value = 0.0f;
};
