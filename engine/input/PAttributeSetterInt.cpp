/*
 * Drives an integer attribute of another node in steps from the controller's time. PreInitOnce
 * binds the target and applies the start value; SetCurrentTime then computes a value with ValueAt,
 * keeps it in m_value and hands it to the target through Apply.
 */
#include "engine/input/PAttributeSetterInt.h"

#include <cmath>
#include <limits>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAttributeSetterInt) {
  static constexpr PAttrRow kRows[] = {
      Attr::String<&PAttributeSetterInt::m_targetName, &PAttributeSetterInt::m_targetName>(
          "TargetName")
          .Listed(0),
      Attr::String<&PAttributeSetterInt::m_targetAttributeName,
                   &PAttributeSetterInt::m_targetAttributeName>("TargetAttributeName")
          .Listed(1),
      Attr::Int<&PAttributeSetterInt::m_first, &PAttributeSetterInt::m_first>("StartValue")
          .Listed(2),
      Attr::Int<&PAttributeSetterInt::m_second, &PAttributeSetterInt::m_second>("EndValue")
          .Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterInt",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterInt);

PNode* PAttributeSetterInt::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PAttributeSetterInt& from, PAttributeSetterInt& to) {
    from.CopyValuesTo(to);
  });
}

void PAttributeSetterInt::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  if (!m_target.Bind(group, m_targetName.c_str(), m_targetAttributeName.c_str(), ATTRTYPE_INT,
                     ATTRTYPE_BOOL, GetName())) {
    return;
  }
  m_value = m_first;
  Apply();
}

int PAttributeSetterInt::ValueAt(float time) const {
  // Doubles keep the difference of two distant ints from overflowing. The + 1 gives the end value
  // its own share of the time: from 0 to 3 the span is 4.
  const double span = double(m_second) - double(m_first) + 1.0;
  // The small offset keeps time 1 inside the last step: from 0 to 3 it gives trunc(3.999996) = 3,
  // where an exact 1 would give 4.
  double value = double(m_first) + std::trunc(span * (double(time) - 0.000001));
  // This test has to precede the clamp, since fmax drops a NaN and would return the smallest int.
  if (std::isnan(value)) {
    return m_first;
  }
  // Converting a double outside the int range is undefined, so the value is limited before the
  // cast.
  value = std::fmin(std::fmax(value, double(std::numeric_limits<int>::min())),
                    double(std::numeric_limits<int>::max()));
  return int(value);
}

void PAttributeSetterInt::SetCurrentTime(float time) {
  PAniControllerBase::SetCurrentTime(time);
  if (!m_target.IsBound()) {
    return;
  }
  m_value = ValueAt(time);
  Apply();
}

void PAttributeSetterInt::Apply() { m_target.Set(&m_value); }
