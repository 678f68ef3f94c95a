#pragma once
#include "anim/PAniControllerBase.h"
#include "engine/input/PAttributeSetterTarget.h"
#include "engine/input/PAttributeSetterValues.h"

// Sets a float attribute of a node of its group once, at set-up, to a random value from Min
// up to Max in steps of 1/10000 of the range.
class PAttributeSetterRandomFloat : public PAniControllerBase,
                                    public PAttributeSetterValues<float> {
  PNODE_CLASS(PAttributeSetterRandomFloat, PAniControllerBase)

 public:
  PAttributeSetterRandomFloat() : PAttributeSetterValues(0.0f, 1.0f) {}

  // A setter of this class with the same name when none is given; the behaviour's clone,
  // then the four attributes.
  PNode* Clone(PNode* target) override;
  // The base's pass, then the target is bound and takes the random value.
  void PreInitOnce(PDNode* group) override;

  float GetMin() const { return m_first; }
  void SetMin(float value) { m_first = value; }
  float GetMax() const { return m_second; }
  void SetMax(float value) { m_second = value; }
  // The value drawn at the last set-up.
  float GetValue() const { return m_value; }

 private:
  PAttributeSetterTarget m_target;
  float m_value = 0.0f;
};
