/*
 * Drives a float attribute of another node from the controller's time. PreInitOnce binds the
 * target and gives it the start value; after that each SetCurrentTime writes an interpolated value
 * through the same binding.
 */
#include "engine/input/PAttributeSetterFloat.h"

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/input/PAttributeSetterRows.h"

PNODE_DESCRIPTION(PAttributeSetterFloat) {
  using Rows = PAttributeSetterRows<PAttributeSetterFloat, float>;
  static constexpr PAttrRow kRows[] = {Rows::kTargetName, Rows::kTargetAttributeName,
                                       Rows::First("StartValue"), Rows::Second("EndValue")};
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
  // The time is read back from the base, so the base call above has to come first. From 2 to 10, a
  // time of 0.25 gives 2 + 8 * 0.25 = 4.
  SetValue(m_first + (m_second - m_first) * GetCurrentTime());
}

void PAttributeSetterFloat::SetValue(float value) { m_target.Set(&value); }
