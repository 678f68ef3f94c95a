/*
 * Reads and writes one named attribute of a node as an int, using the node factory to look it up
 * by name and type. GetIntValue and SetIntValue first let Holder replace an entity by one of its
 * behaviours, then use the array index to choose between a plain value and an element of an int
 * list. GetValueText turns the int that was read into display text. A second node class owns a
 * list of these records and deletes them when it is destroyed or when a script removes them.
 */
#include "scene/entities/PCementAttribute.h"

#include <cstdio>
#include <vector>

#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "gfx/PRessourceMaster.h"
#include "scene/entities/PEntity.h"

PNODE_DESCRIPTION(PCementAttribute) {
  using C = PCementAttribute;
  // The array index has script rows but no attribute row, unlike the other values of the record.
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
      Script::Method<&C::GetBehaviourName>("GetBehaviourName"),
      Script::Action<&C::SetBehaviourName>("SetBehaviourName"),
      Script::Method<&C::GetAttributeName>("GetAttributeName"),
      Script::Action<&C::SetAttributeName>("SetAttributeName"),
      Script::Method<&C::GetEnumValues>("GetEnumValues"),
      Script::Action<+[](C& attribute, int index, const char* text) {
        if (index >= 0) {
          attribute.GetEnumValues().SetAt(index, text);
        }
      }>("SetEnumValues"),
      Script::Method<&C::GetArrayIndex>("GetArrayIndex"),
      Script::Action<&C::SetArrayIndex>("SetArrayIndex"),
      Script::Method<&C::GetMinValue>("GetMinValue"),
      Script::Action<&C::SetMinValue>("SetMinValue"),
      Script::Method<&C::GetMaxValue>("GetMaxValue"),
      Script::Action<&C::SetMaxValue>("SetMaxValue"),
      Script::Method<&C::GetStepping>("GetStepping"),
      Script::Action<&C::SetStepping>("SetStepping"),
      Script::Method<&C::GetTextKeyPath>("GetTextKeyPath"),
      Script::Action<&C::SetTextKeyPath>("SetTextKeyPath"),
      Script::Method<&C::GetHelpText>("GetHelpText"),
      Script::Action<&C::SetHelpText>("SetHelpText"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementAttribute",
      .rows = kRows,
  };
};
PNODE_DEFINE(PCementAttribute);

PNODE_DESCRIPTION(PCementEntityAttributes) {
  // The entity owns its attribute descriptions: what a script takes out is deleted.
  struct OwnedAttributeOps : PScriptBaseArrayOps<PCementAttribute, 1> {
    static void Reset(void* array, PNode*) {
      for (int i = 0; i < A(array).GetCount(); ++i) {
        // The records are deleted while the array still lists them; Clear then drops the dead
        // pointers.
        delete A(array)[i];
      }
      A(array).Clear();
    }
    static void RemoveAt(void* array, PNode*, int index) {
      // The pointer is fetched before RemoveAt takes its entry out, as it could not be reached
      // through the array afterwards.
      PCementAttribute* attribute = A(array)[index];
      A(array).RemoveAt(index);
      delete attribute;
    }
    // The operations are plain function pointers, so the two deleting versions take effect only by
    // being named in this table. The others are inherited from the base.
    static constexpr PScriptArrayOps kOps{&Count,    &Get, &Reset,       &IndexOf,
                                          &RemoveAt, &Add, &ElementClass};
  };
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PCementEntityAttributes::m_attributes,
                     &PCementEntityAttributes::AddCementAttribute>("CementAttributes")
          .Listed(0),
      PNodeNameRow(),
      Script::NodeArray<&PCementEntityAttributes::GetCementAttributes, OwnedAttributeOps>(
          "GetCementAttributes"),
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
  // A null target is replaced by a new node of the same name; the clone fails only if that node
  // cannot be made.
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  // A target of another type receives just the PNode part, since the cast below would not be valid
  // for it.
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<PCementAttribute*>(target);
    copy->m_behaviourName = m_behaviourName;
    // The resolved name is stored, so the copy still edits the same attribute when its node has a
    // different name.
    copy->m_attributeName = GetAttributeName();
    // The target may already hold value names, and Add would put the new ones behind them.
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

PNode* PCementAttribute::Holder(PNode* node) const {
  // An entity without the named behaviour is returned itself, so the attribute is then looked up
  // on the entity. A null node stays null, which both callers check.
  if (node != nullptr && !m_behaviourName.IsEmpty() && node->IsOfType(PEntity::s_typeId)) {
    if (PBehaviour* behaviour =
            static_cast<PEntity*>(node)->GetBehaviour(m_behaviourName.c_str())) {
      return behaviour;
    }
  }
  return node;
}

int PCementAttribute::GetIntValue(PNode* node) const {
  PNode* holder = Holder(node);
  if (holder == nullptr) {
    return 0;
  }
  const PNodeFactory& factory = *GetNodeFactory();
  const char* name = GetAttributeName();
  const int type = factory.GetAttributeType(holder, name);
  const void* value = factory.GetAttribute(holder, name);
  // A missing attribute reads as 0, which callers cannot tell from a stored 0.
  if (value == nullptr) {
    return 0;
  }
  if (m_arrayIndex >= 0) {
    const PAttrRow* row = factory.GetAttributeRow(holder, name);
    // The type is checked before the element is read as an int. With a list of 4 and 7, index 1
    // gives 7 and index 2 gives 0.
    if (type != ATTRTYPE_INT_LIST || row == nullptr || row->list == nullptr ||
        m_arrayIndex >= row->list->count(value)) {
      return 0;
    }
    return *static_cast<const int*>(row->list->at(value, m_arrayIndex));
  }
  switch (type) {
    case ATTRTYPE_INT:
      return *static_cast<const int*>(value);
    case ATTRTYPE_FLOAT:
      // The cast cuts towards zero, so 2.9 gives 2 and -2.9 gives -2.
      return static_cast<int>(*static_cast<const float*>(value));
    default:
      return 0;
  }
}

int PCementAttribute::SetIntValue(int value, PNode* node) const {
  PNode* holder = Holder(node);
  if (holder == nullptr) {
    return 0;
  }
  // The clamp comes before the branches, so it covers list elements as well as plain values. The
  // minimum and maximum of the record are not applied here.
  if (value < 0) {
    value = 0;
  }
  const PNodeFactory& factory = *GetNodeFactory();
  const char* name = GetAttributeName();
  const int type = factory.GetAttributeType(holder, name);
  if (m_arrayIndex >= 0) {
    // A list's set appends: the elements are read, the list emptied and written back.
    void* list = factory.GetAttribute(holder, name);
    const PAttrRow* row = factory.GetAttributeRow(holder, name);
    if (type != ATTRTYPE_INT_LIST || list == nullptr || row == nullptr || row->list == nullptr) {
      return 0;
    }
    // The values are copied out because clearing the list would lose them. Writing 9 at index 4 of
    // a list holding 5 and 6 gives 5, 6, -1, -1, 9.
    std::vector<int> values;
    for (int i = 0; i < row->list->count(list); ++i) {
      values.push_back(*static_cast<const int*>(row->list->at(list, i)));
    }
    // A list too short for the element grows with -1 up to it.
    if (int(values.size()) <= m_arrayIndex) {
      values.resize(size_t(m_arrayIndex) + 1, -1);
    }
    values[size_t(m_arrayIndex)] = value;
    // The list is emptied only after the copy is complete; without this the appended values would
    // follow the old ones.
    row->list->clear(list);
    for (const int& v : values) {
      factory.SetAttribute(holder, name, &v);
    }
    return 1;
  }
  // SetAttribute takes an untyped address, so a float attribute must be given a real float and not
  // the bits of the int.
  const float asFloat = static_cast<float>(value);
  switch (type) {
    case ATTRTYPE_INT:
      return factory.SetAttribute(holder, name, &value);
    case ATTRTYPE_FLOAT:
      return factory.SetAttribute(holder, name, &asFloat);
    default:
      return 0;
  }
}

PString PCementAttribute::GetValueText(PNode* node) const {
  const int value = GetIntValue(node);
  // With the names Slow and Fast and the key path "Speed_", value 1 looks up "Speed_Fast", while
  // value 5 or a negative one is shown as digits. An attribute that could not be read counts as 0
  // and so shows the first name.
  if (value >= 0 && value < m_enumValues.GetCount()) {
    const char* valueName = m_enumValues[value].c_str();
    const PString key = m_textKeyPath + valueName;
    const char* text = GetRessourceMaster()->GetText(key.c_str(), 0);
    return PString(text != nullptr ? text : valueName);
  }
  // The longest int, -2147483648, needs 11 characters and the terminator, so it fits.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  return PString(digits);
}

// The array holds bare pointers, so the records have to be deleted one by one before it goes.
PCementEntityAttributes::~PCementEntityAttributes() {
  for (int i = 0; i < m_attributes.GetCount(); ++i) {
    delete m_attributes[i];
  }
}

PNode* PCementEntityAttributes::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  // The records are left out because each node deletes its own; sharing the pointers would delete
  // them twice.
  return PNode::Clone(target);
}
