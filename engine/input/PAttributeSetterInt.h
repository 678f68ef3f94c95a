#pragma once
#include "anim/PAniControllerBase.h"
#include "core/PString.h"
#include "engine/input/PAttributeSetterTarget.h"

// Steps an integer attribute of a node of its group from StartValue to EndValue as its
// current time runs from 0 to 1, every integer for an equal share of the time.
class PAttributeSetterInt : public PAniControllerBase {
  PNODE_CLASS(PAttributeSetterInt, PAniControllerBase)

 public:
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

  const char* GetTargetName() const { return m_targetName.c_str(); }
  void SetTargetName(const char* name) { m_targetName = name; }
  const char* GetTargetAttributeName() const { return m_targetAttributeName.c_str(); }
  void SetTargetAttributeName(const char* name) { m_targetAttributeName = name; }
  int GetStartValue() const { return m_startValue; }
  void SetStartValue(int value) { m_startValue = value; }
  int GetEndValue() const { return m_endValue; }
  void SetEndValue(int value) { m_endValue = value; }

 private:
  void Apply();

  PString m_targetName;
  PString m_targetAttributeName;
  int m_startValue = 0;
  int m_endValue = 1;
  PAttributeSetterTarget m_target;
  int m_value = 0;  // what the target takes
};
