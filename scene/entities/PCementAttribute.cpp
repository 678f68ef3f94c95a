#include "scene/entities/PCementAttribute.h"

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PCementAttribute) {
  static constexpr PClassRow kRows[] = {
      Attr::String<&PCementAttribute::GetBehaviourName, &PCementAttribute::SetBehaviourName>(
          "BehaviourName")
          .Listed(0),
      Attr::String<&PCementAttribute::GetAttributeName, &PCementAttribute::SetAttributeName>(
          "AttributeName")
          .Listed(1),
      Attr::StringList<&PCementAttribute::m_enumValues, &PCementAttribute::m_enumValues>(
          "EnumValues")
          .Listed(2),
      Attr::Float<&PCementAttribute::GetMinValue, &PCementAttribute::SetMinValue>("MinValue")
          .Listed(3),
      Attr::Float<&PCementAttribute::GetMaxValue, &PCementAttribute::SetMaxValue>("MaxValue")
          .Listed(4),
      Attr::Float<&PCementAttribute::GetStepping, &PCementAttribute::SetStepping>("Stepping")
          .Listed(5),
      Attr::String<&PCementAttribute::GetTextKeyPath, &PCementAttribute::SetTextKeyPath>(
          "TextKeyPath")
          .Listed(6),
      Attr::String<&PCementAttribute::GetHelpText, &PCementAttribute::SetHelpText>("HelpText")
          .Listed(7),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementAttribute",
      .rows = kRows,
  };
};
PNODE_DEFINE(PCementAttribute);

PNODE_DESCRIPTION(PCementEntityAttributes) {
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PCementEntityAttributes::m_attributes,
                     &PCementEntityAttributes::AddCementAttribute>("CementAttributes")
          .Listed(0),
      PNodeNameRow(),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementEntityAttributes",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PCementEntityAttributes);

const char* PCementAttribute::GetAttributeName() const {
  return m_attributeName.IsEmpty() ? GetName() : m_attributeName.c_str();
}

PNode* PCementAttribute::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<PCementAttribute*>(target);
    copy->m_behaviourName = m_behaviourName;
    copy->m_attributeName = GetAttributeName();
    copy->m_enumValues.Clear();
    for (int i = 0; i < m_enumValues.GetCount(); ++i) {
      copy->m_enumValues.Add(m_enumValues[i].c_str());
    }
    copy->m_minValue = m_minValue;
    copy->m_maxValue = m_maxValue;
    copy->m_stepping = m_stepping;
    copy->m_textKeyPath = m_textKeyPath;
    copy->m_helpText = m_helpText;
  }
  return target;
}

PCementEntityAttributes::~PCementEntityAttributes() {
  for (int i = 0; i < m_attributes.GetCount(); ++i) {
    delete m_attributes[i];
  }
}

PNode* PCementEntityAttributes::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  return PNode::Clone(target);
}
