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
      Attr::Float<&PAttributeSetterFloat::m_first, &PAttributeSetterFloat::m_first>("StartValue")
          .Listed(2),
      Attr::Float<&PAttributeSetterFloat::m_second, &PAttributeSetterFloat::m_second>("EndValue")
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
  return CloneWithValues(*this, target, [](PAttributeSetterFloat& from, PAttributeSetterFloat& to) {
    from.CopyValuesTo(to);
  });
}

void PAttributeSetterFloat::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  if (m_target.Bind(group, m_targetName.c_str(), m_targetAttributeName.c_str(), ATTRTYPE_FLOAT,
                    ATTRTYPE_FLOAT, GetName())) {
    SetValue(m_first);
  }
}

void PAttributeSetterFloat::SetCurrentTime(float time) {
  PAniControllerBase::SetCurrentTime(time);
  SetValue(m_first + (m_second - m_first) * GetCurrentTime());
}

void PAttributeSetterFloat::SetValue(float value) { m_target.Set(&value); }
