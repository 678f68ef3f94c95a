#include "engine/game/PAchievement.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAchievement) {
  static constexpr PAttrRow kRows[] = {
      Attr::Int<&PAchievement::m_type, &PAchievement::m_type>("Type").Listed(1),
      Attr::String<&PAchievement::m_statsName, &PAchievement::m_statsName>("StatsName").Listed(2),
      Attr::Float<&PAchievement::m_unlockCounter, &PAchievement::m_unlockCounter>("UnlockCounter")
          .Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Achievement",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAchievement);

PNode* PAchievement::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) return nullptr;
  PBehaviour::Clone(target);
  if (target->IsOfType(s_typeId)) {
    PAchievement* copy = static_cast<PAchievement*>(target);
    copy->m_type = m_type;
    copy->m_statsName = m_statsName;
    copy->m_unlockCounter = m_unlockCounter;
  }
  return target;
}
