#include "engine/input/PAttributeSetterRandomFloat.h"

#include "core/PRandom.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAttributeSetterRandomFloat) {
  using S = PAttributeSetterRandomFloat;
  static constexpr PAttrRow kRows[] = {
      Attr::String<&S::m_targetName, &S::m_targetName>("TargetName").Listed(0),
      Attr::String<&S::m_targetAttributeName, &S::m_targetAttributeName>("TargetAttributeName")
          .Listed(1),
      Attr::Float<&S::m_first, &S::m_first>("Min").Listed(2),
      Attr::Float<&S::m_second, &S::m_second>("Max").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterRandomFloat",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterRandomFloat);

PNode* PAttributeSetterRandomFloat::Clone(PNode* target) {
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
  m_value = RandomFloat(m_first, m_second);
  m_target.Set(&m_value);
}
