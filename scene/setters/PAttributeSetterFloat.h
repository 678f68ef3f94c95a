#pragma once
#include "scene/setters/PAttributeSetterOf.h"

// Interpolates a float attribute of a node of its group linearly from StartValue to
// EndValue over its current time.
class PAttributeSetterFloat : public PAttributeSetterOf<PAttributeSetterFloat, float> {
  PNODE_CLASS(PAttributeSetterFloat, PAniControllerBase)

 public:
  PAttributeSetterFloat() : PAttributeSetterOf(0.0f, 1.0f) {}

  // Stores the time, then the target takes StartValue + (EndValue - StartValue) * t.
  void SetCurrentTime(float time) override;
  // The target takes the value at once.
  void SetValue(float value);

  float GetStartValue() const { return m_first; }
  void SetStartValue(float value) { m_first = value; }
  float GetEndValue() const { return m_second; }
  void SetEndValue(float value) { m_second = value; }
  PNode* GetTargetNode() const { return m_target.GetNode(); }

 private:
  void Start() override;
};
