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
      Attr::Float<&S::m_min, &S::m_min>("Min").Listed(2),
      Attr::Float<&S::m_max, &S::m_max>("Max").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterRandomFloat",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PAttributeSetterRandomFloat);

PNode* PAttributeSetterRandomFloat::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) return nullptr;
  PAniControllerBase::Clone(target);
  if (target->IsOfType(s_typeId)) {
    PAttributeSetterRandomFloat* copy = static_cast<PAttributeSetterRandomFloat*>(target);
    copy->m_targetName = m_targetName;
    copy->m_targetAttributeName = m_targetAttributeName;
    copy->m_min = m_min;
    copy->m_max = m_max;
  }
  return target;
}

void PAttributeSetterRandomFloat::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  if (!m_target.Bind(group, m_targetName.c_str(), m_targetAttributeName.c_str(), ATTRTYPE_FLOAT,
                     ATTRTYPE_FLOAT, GetName()))
    return;
  m_value = RandomFloat(m_min, m_max);
  m_target.Set(&m_value);
}
