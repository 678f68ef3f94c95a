#pragma once
#include "anim/PAniControllerBase.h"
#include "core/PString.h"
#include "engine/input/PAttributeSetterTarget.h"

// Sets a float attribute of a node of its group once, at set-up, to a random value from Min
// up to Max in steps of 1/10000 of the range.
class PAttributeSetterRandomFloat : public PAniControllerBase {
  PNODE_CLASS(PAttributeSetterRandomFloat, PAniControllerBase)

 public:
  // A setter of this class with the same name when none is given; the behaviour's clone,
  // then the four attributes.
  PNode* Clone(PNode* target) override;
  // The base's pass, then the target is bound and takes the random value.
  void PreInitOnce(PDNode* group) override;

  const char* GetTargetName() const { return m_targetName.c_str(); }
  void SetTargetName(const char* name) { m_targetName = name; }
  const char* GetTargetAttributeName() const { return m_targetAttributeName.c_str(); }
  void SetTargetAttributeName(const char* name) { m_targetAttributeName = name; }
  float GetMin() const { return m_min; }
  void SetMin(float value) { m_min = value; }
  float GetMax() const { return m_max; }
  void SetMax(float value) { m_max = value; }
  // The value drawn at the last set-up.
  float GetValue() const { return m_value; }

 private:
  PString m_targetName;
  PString m_targetAttributeName;
  float m_min = 0.0f;
  float m_max = 1.0f;
  PAttributeSetterTarget m_target;
  float m_value = 0.0f;
};
