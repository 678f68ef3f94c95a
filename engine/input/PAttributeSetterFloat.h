#pragma once
#include "anim/PAniControllerBase.h"
#include "core/PString.h"
#include "engine/input/PAttributeSetterTarget.h"

// Interpolates a float attribute of a node of its group linearly from StartValue to
// EndValue over its current time.
class PAttributeSetterFloat : public PAniControllerBase {
  PNODE_CLASS(PAttributeSetterFloat, PAniControllerBase)

 public:
  // A setter of this class with the same name when none is given; the behaviour's clone,
  // then the four attributes.
  PNode* Clone(PNode* target) override;
  // The base's pass, then the target is found and takes StartValue.
  void PreInitOnce(PDNode* group) override;
  // Stores the time, then the target takes StartValue + (EndValue - StartValue) * t.
  void SetCurrentTime(float time) override;
  // The target takes the value at once.
  void SetValue(float value);

  const char* GetTargetName() const { return m_targetName.c_str(); }
  void SetTargetName(const char* name) { m_targetName = name; }
  const char* GetTargetAttributeName() const { return m_targetAttributeName.c_str(); }
  void SetTargetAttributeName(const char* name) { m_targetAttributeName = name; }
  float GetStartValue() const { return m_startValue; }
  void SetStartValue(float value) { m_startValue = value; }
  float GetEndValue() const { return m_endValue; }
  void SetEndValue(float value) { m_endValue = value; }
  PNode* GetTargetNode() const { return m_target.GetNode(); }

 private:
  PString m_targetName;
  PString m_targetAttributeName;
  float m_startValue = 0.0f;
  float m_endValue = 1.0f;
  PAttributeSetterTarget m_target;
};
