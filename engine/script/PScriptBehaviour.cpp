/*
 * Describes a script behaviour's text and integer as properties, clones it, and tells its script
 * when the integer changes.
 */
#include "engine/script/PScriptBehaviour.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PScriptBehaviour) {
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "Name1", &PScriptBehaviour::GetName1,
                     &PScriptBehaviour::SetName1>()
          .Listed(1),
      Attr::Property<ATTRTYPE_INT, "IntValue1", &PScriptBehaviour::GetIntValue1,
                     &PScriptBehaviour::SetIntValue1>()
          .SetterFirst()
          .Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ScriptBehaviour",
      .rows = kRows,
  };
};
PNODE_DEFINE(PScriptBehaviour);

PNode* PScriptBehaviour::Clone(PNode* target) {
  if (target == nullptr) {
    auto* copy = new PScriptBehaviour;
    copy->SetName(GetName());
    target = copy;
  }
  return PBehaviour::Clone(target);
}

void PScriptBehaviour::SetIntValue1(int value) {
  if (value == m_intValue1) {
    return;
  }
  // Stored before the call, so a handler that reads the value sees the new one, and setting the
  // same value again ends at the check above.
  m_intValue1 = value;
  GetScript().CallMethod("IntValue1Changed");
}
