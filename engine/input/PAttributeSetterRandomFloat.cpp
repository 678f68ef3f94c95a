/*
 * Gives a float attribute of another node one random value during set-up. PreInitOnce binds the
 * target, draws between the two limits and writes the result; time changes have no override here,
 * so the number stays until the next set-up.
 */
#include "engine/input/PAttributeSetterRandomFloat.h"

#include "core/PRandom.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/input/PAttributeSetterRows.h"

PNODE_DESCRIPTION(PAttributeSetterRandomFloat) {
  using Rows = PAttributeSetterRows<PAttributeSetterRandomFloat, float>;
  static constexpr PAttrRow kRows[] = {Rows::kTargetName, Rows::kTargetAttributeName,
                                       Rows::First("Min"), Rows::Second("Max")};
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterRandomFloat",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterRandomFloat);

PNode* PAttributeSetterRandomFloat::Clone(PNode* target) {
  // The clone takes the names and limits and draws its own number in its own PreInitOnce.
  return CloneWithValues(*this, target,
                         [](PAttributeSetterRandomFloat& from, PAttributeSetterRandomFloat& to) {
                           from.CopyValuesTo(to);
                         });
}

void PAttributeSetterRandomFloat::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  if (!m_target.Bind(group, m_targetName.c_str(), m_targetAttributeName.c_str(), ATTRTYPE_FLOAT,
                     ATTRTYPE_FLOAT, GetName())) {
    return;
  }
  // The draw happens only after a successful bind, so a setter without a target keeps its previous
  // m_value. The number is stored because GetValue reports it later.
  m_value = RandomFloat(m_first, m_second);
  m_target.Set(&m_value);
}
