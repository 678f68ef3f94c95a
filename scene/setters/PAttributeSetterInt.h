#pragma once
#include "scene/setters/PAttributeSetterOf.h"

// Steps an integer attribute of a node of its group from StartValue to EndValue as its
// current time runs from 0 to 1, every integer for an equal share of the time.
class PAttributeSetterInt : public PAttributeSetterOf<PAttributeSetterInt, int> {
  PNODE_CLASS(PAttributeSetterInt, PAniControllerBase)

 public:
  PAttributeSetterInt() : PAttributeSetterOf(0, 1) {}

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
  void Start() override;
  void Apply();

  int m_value = 0;  // what the target takes
};
