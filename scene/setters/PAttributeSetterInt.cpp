/*
 * Turns a time into one of the integers from the start to the end value and writes it to the bound
 * attribute.
 */
#include "scene/setters/PAttributeSetterInt.h"

#include <cmath>
#include <limits>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/setters/PAttributeSetterRows.h"

PNODE_DESCRIPTION(PAttributeSetterInt) {
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterInt",
      .rows = kStartEndSetterRows<PAttributeSetterInt, int>,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterInt);

void PAttributeSetterInt::Start() {
  m_value = m_first;
  Apply();
}

int PAttributeSetterInt::ValueAt(float time) const {
  // Computed in double because the span of two ints can overflow an int. From 0 to 3 the span is
  // 4, and time 1 gives trunc(3.999996) = 3, not 4.
  const double span = double(m_second) - double(m_first) + 1.0;
  double value = double(m_first) + std::trunc(span * (double(time) - 0.000001));
  // Without this test fmax would drop the NaN and the result would be the smallest int.
  if (std::isnan(value)) {
    return m_first;
  }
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
