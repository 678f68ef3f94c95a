#include "engine/script/PScriptBehaviour.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PScriptBehaviour) {
  static constexpr PAttrRow kRows[] = {
      Attr::String<&PScriptBehaviour::GetName1, &PScriptBehaviour::SetName1>("Name1").Listed(1),
      Attr::Int<&PScriptBehaviour::GetIntValue1, &PScriptBehaviour::SetIntValue1>("IntValue1")
          .Listed(2),
  };
  static constexpr PScriptRow kScript[] = {
      Script::Method<&PScriptBehaviour::GetName1>("GetName1"),
      Script::Action<&PScriptBehaviour::SetName1>("SetName1"),
      Script::Action<&PScriptBehaviour::SetIntValue1>("SetIntValue1"),
      Script::Method<&PScriptBehaviour::GetIntValue1>("GetIntValue1"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ScriptBehaviour",
      .rows = kRows,
      .script = kScript,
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
  m_intValue1 = value;
  GetScript().CallMethod("IntValue1Changed");
}
