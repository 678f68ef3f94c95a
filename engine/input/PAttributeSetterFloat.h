#pragma once
#include "anim/PAniControllerBase.h"
#include "engine/input/PAttributeSetterTarget.h"
#include "engine/input/PAttributeSetterValues.h"

// Interpolates a float attribute of a node of its group linearly from StartValue to
// EndValue over its current time.
class PAttributeSetterFloat : public PAniControllerBase, public PAttributeSetterValues<float> {
  PNODE_CLASS(PAttributeSetterFloat, PAniControllerBase)

 public:
  PAttributeSetterFloat() : PAttributeSetterValues(0.0f, 1.0f) {}

  // A setter of this class with the same name when none is given; the behaviour's clone,
  // then the four attributes.
  PNode* Clone(PNode* target) override;
  // The base's pass, then the target is found and takes StartValue.
  void PreInitOnce(PDNode* group) override;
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
  PAttributeSetterTarget m_target;
};
