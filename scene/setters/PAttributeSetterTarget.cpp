/*
 * Binds a setter to a named attribute of a node in its group and writes values to it by name.
 */
#include "scene/setters/PAttributeSetterTarget.h"

#include "engine/PAttributeTypes.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"

bool PAttributeSetterTarget::Bind(PDNode* group, const char* nodeName, const char* attribute,
                                  int type, int otherType, const char* setter) {
  // Unbinding first means that a failed Bind leaves no earlier node behind; the handle is set
  // again only after the type check, so IsBound implies a type the setter accepts.
  m_node.Reset();
  m_attribute = attribute;
  PNode* node = group != nullptr ? group->GetNodeByName(nodeName) : nullptr;
  if (node == nullptr) {
    return false;
  }
  const int found = node->GetAttributeType(attribute);
  if (found == ATTRTYPE_UNKNOWN) {
    return false;
  }
  if (found != type && found != otherType) {
    PENGINE_WARNING("attribute setter '%s': attribute '%s' of '%s' has type %d; not written",
                    setter, attribute, node->GetName(), found);
    return false;
  }
  m_node = node;
  return true;
}

void PAttributeSetterTarget::Set(const void* value) const {
  if (PNode* node = m_node.Get()) {
    node->SetAttribute(m_attribute.c_str(), value);
  }
}
