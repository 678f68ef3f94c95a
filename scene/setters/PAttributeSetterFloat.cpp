#include "scene/setters/PAttributeSetterFloat.h"

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/setters/PAttributeSetterRows.h"

PNODE_DESCRIPTION(PAttributeSetterFloat) {
  using Rows = PAttributeSetterRows<PAttributeSetterFloat, float>;
  static constexpr PClassRow kRows[] = {
      Rows::kTargetName,
      Rows::kTargetAttributeName,
      Rows::First("StartValue"),
      Rows::Second("EndValue"),
      Rows::kGetTargetName,
      Rows::kSetTargetName,
      Rows::kGetTargetAttributeName,
      Rows::kSetTargetAttributeName,
      Rows::GetFirst("GetStartValue"),
      Rows::GetSecond("GetEndValue"),
      Rows::SetFirst("SetStartValue"),
      Rows::SetSecond("SetEndValue"),
      Script::Action<&PAttributeSetterFloat::SetCurrentTime>("SetCurrentTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterFloat",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterFloat);

void PAttributeSetterFloat::Start() { SetValue(m_first); }

void PAttributeSetterFloat::SetCurrentTime(float time) {
  PAniControllerBase::SetCurrentTime(time);
  SetValue(m_first + (m_second - m_first) * GetCurrentTime());
}

void PAttributeSetterFloat::SetValue(float value) { m_target.Set(&value); }
