#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"

// One attribute of one behaviour of an entity that the level editor lets the user edit, with
// its limits, step, value names and help text.
class PCementAttribute : public PNode {
  PNODE_CLASS(PCementAttribute, PNode)

 public:
  PCementAttribute() = default;

  // Copies the eight values (the attribute name filled from the node name when empty).
  PNode* Clone(PNode* target) override;

  const char* GetBehaviourName() const { return m_behaviourName.c_str(); }
  void SetBehaviourName(const char* name) { m_behaviourName = name != nullptr ? name : ""; }
  // The attribute name; the node's own name when it is empty.
  const char* GetAttributeName() const;
  void SetAttributeName(const char* name) { m_attributeName = name != nullptr ? name : ""; }
  PStringArray& GetEnumValues() { return m_enumValues; }
  float GetMinValue() const { return m_minValue; }
  void SetMinValue(float value) { m_minValue = value; }
  float GetMaxValue() const { return m_maxValue; }
  void SetMaxValue(float value) { m_maxValue = value; }
  float GetStepping() const { return m_stepping; }
  void SetStepping(float value) { m_stepping = value; }
  const char* GetTextKeyPath() const { return m_textKeyPath.c_str(); }
  void SetTextKeyPath(const char* path) { m_textKeyPath = path != nullptr ? path : ""; }
  const char* GetHelpText() const { return m_helpText.c_str(); }
  void SetHelpText(const char* text) { m_helpText = text != nullptr ? text : ""; }
  // The element of an int-list attribute the record edits; -1 for a plain attribute. Not
  // copied by Clone.
  int GetArrayIndex() const { return m_arrayIndex; }
  void SetArrayIndex(int index) { m_arrayIndex = index < -1 ? -1 : index; }

  // The attribute's value on the node (an entity: its behaviour of BehaviourName) as an int:
  // with an element index that element of an int list, else an int or a float truncated; 0
  // for any other type or when it has none.
  int GetIntValue(PNode* node) const;
  // Writes it (negative values as 0, floats converted, int-list elements in place, a list too
  // short growing with -1 up to the element; any other type is left unchanged); 1 when done.
  int SetIntValue(int value, PNode* node) const;
  // For a value inside the named values the text of text key path + name (the name when the
  // texts lack it); otherwise the decimal value.
  PString GetValueText(PNode* node) const;

 private:
  // The node that holds the attribute: the entity's behaviour of that name, else the node.
  PNode* Holder(PNode* node) const;

  PString m_behaviourName;
  PString m_attributeName;
  PStringArray m_enumValues;
  float m_minValue = -1.0f;
  float m_maxValue = -1.0f;
  float m_stepping = 1.0f;
  PString m_textKeyPath;
  PString m_helpText;
  int m_arrayIndex = -1;
};

// The editable attributes of one entity: the node is named after the entity and lists its
// attribute records, which go with it.
class PCementEntityAttributes : public PNode {
  PNODE_CLASS(PCementEntityAttributes, PNode)

 public:
  PCementEntityAttributes() = default;
  // Deletes the records read with it.
  ~PCementEntityAttributes() override;

  // The node part only.
  PNode* Clone(PNode* target) override;

  PBaseArray<PCementAttribute>& GetCementAttributes() { return m_attributes; }
  void AddCementAttribute(PCementAttribute* attribute) { m_attributes.Add(attribute); }

 private:
  PBaseArray<PCementAttribute> m_attributes;
};
