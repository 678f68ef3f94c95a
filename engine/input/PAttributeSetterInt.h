#pragma once
#include "anim/PAniControllerBase.h"
#include "engine/input/PAttributeSetterTarget.h"
#include "engine/input/PAttributeSetterValues.h"

// Steps an integer attribute of a node of its group from StartValue to EndValue as its
// current time runs from 0 to 1, every integer for an equal share of the time.
class PAttributeSetterInt : public PAniControllerBase, public PAttributeSetterValues<int> {
  PNODE_CLASS(PAttributeSetterInt, PAniControllerBase)

 public:
  PAttributeSetterInt() : PAttributeSetterValues(0, 1) {}

  // A setter of this class with the same name when none is given; the behaviour's clone,
  // then the four attributes.
  PNode* Clone(PNode* target) override;
  // The base's pass, then the target is bound and takes StartValue.
  void PreInitOnce(PDNode* group) override;
  // Stores the time, then the target takes StartValue + trunc((EndValue - StartValue + 1) *
  // (t - 0.000001)).
  void SetCurrentTime(float time) override;

  // The value for a time (kept inside the int range).
  int ValueAt(float time) const;

  int GetStartValue() const { return m_first; }
  void SetStartValue(int value) { m_first = value; }
  int GetEndValue() const { return m_second; }
  void SetEndValue(int value) { m_second = value; }

 private:
  void Apply();

  PAttributeSetterTarget m_target;
  int m_value = 0;  // what the target takes
};
