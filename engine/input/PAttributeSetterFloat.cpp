#include "engine/input/PAttributeSetterFloat.h"

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAttributeSetterFloat) {
  static constexpr PAttrRow kRows[] = {
      Attr::String<&PAttributeSetterFloat::m_targetName, &PAttributeSetterFloat::m_targetName>(
          "TargetName")
          .Listed(0),
      Attr::String<&PAttributeSetterFloat::m_targetAttributeName,
                   &PAttributeSetterFloat::m_targetAttributeName>("TargetAttributeName")
          .Listed(1),
      Attr::Float<&PAttributeSetterFloat::m_startValue, &PAttributeSetterFloat::m_startValue>(
          "StartValue")
          .Listed(2),
      Attr::Float<&PAttributeSetterFloat::m_endValue, &PAttributeSetterFloat::m_endValue>(
          "EndValue")
          .Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterFloat",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterFloat);

PNode* PAttributeSetterFloat::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) return nullptr;
  PAniControllerBase::Clone(target);
  if (target->IsOfType(s_typeId)) {
    PAttributeSetterFloat* copy = static_cast<PAttributeSetterFloat*>(target);
    copy->m_targetName = m_targetName;
    copy->m_targetAttributeName = m_targetAttributeName;
    copy->m_startValue = m_startValue;
    copy->m_endValue = m_endValue;
  }
  return target;
}

void PAttributeSetterFloat::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  if (m_target.Bind(group, m_targetName.c_str(), m_targetAttributeName.c_str(), ATTRTYPE_FLOAT,
                    ATTRTYPE_FLOAT, GetName()))
    SetValue(m_startValue);
}

void PAttributeSetterFloat::SetCurrentTime(float time) {
  PAniControllerBase::SetCurrentTime(time);
  SetValue(m_startValue + (m_endValue - m_startValue) * GetCurrentTime());
}

void PAttributeSetterFloat::SetValue(float value) { m_target.Set(&value); }
