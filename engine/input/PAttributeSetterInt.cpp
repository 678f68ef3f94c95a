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
      Attr::Int<&PAttributeSetterInt::m_startValue, &PAttributeSetterInt::m_startValue>(
          "StartValue")
          .Listed(2),
      Attr::Int<&PAttributeSetterInt::m_endValue, &PAttributeSetterInt::m_endValue>("EndValue")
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
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) return nullptr;
  PAniControllerBase::Clone(target);
  if (target->IsOfType(s_typeId)) {
    PAttributeSetterInt* copy = static_cast<PAttributeSetterInt*>(target);
    copy->m_targetName = m_targetName;
    copy->m_targetAttributeName = m_targetAttributeName;
    copy->m_startValue = m_startValue;
    copy->m_endValue = m_endValue;
  }
  return target;
}

void PAttributeSetterInt::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  if (!m_target.Bind(group, m_targetName.c_str(), m_targetAttributeName.c_str(), ATTRTYPE_INT,
                     ATTRTYPE_BOOL, GetName()))
    return;
  m_value = m_startValue;
  Apply();
}

int PAttributeSetterInt::ValueAt(float time) const {
  const double span = double(m_endValue) - double(m_startValue) + 1.0;
  double value = double(m_startValue) + std::trunc(span * (double(time) - 0.000001));
  if (std::isnan(value)) return m_startValue;
  value = std::fmin(std::fmax(value, double(std::numeric_limits<int>::min())),
                    double(std::numeric_limits<int>::max()));
  return int(value);
}

void PAttributeSetterInt::SetCurrentTime(float time) {
  PAniControllerBase::SetCurrentTime(time);
  if (!m_target.IsBound()) return;
  m_value = ValueAt(time);
  Apply();
}

void PAttributeSetterInt::Apply() { m_target.Set(&m_value); }
