#include "engine/game/PAchievement.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAchievement) {
  using S = PAchievement;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&PAchievement::m_type, &PAchievement::m_type>("Type").Listed(1),
      Attr::String<&PAchievement::m_statsName, &PAchievement::m_statsName>("StatsName").Listed(2),
      Attr::Float<&PAchievement::m_unlockCounter, &PAchievement::m_unlockCounter>("UnlockCounter")
          .Listed(3),
      Script::Method<&S::GetType>("GetType"),
      Script::Action<&S::SetType>("SetType"),
      Script::Method<&S::GetStatsName>("GetStatsName"),
      Script::Action<&S::SetStatsName>("SetStatsName"),
      Script::Method<&S::GetUnlockCounter>("GetUnlockCounter"),
      Script::Action<&S::SetUnlockCounter>("SetUnlockCounter"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Achievement",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAchievement);

PNode* PAchievement::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PAchievement& from, PAchievement& to) {
    to.m_type = from.m_type;
    to.m_statsName = from.m_statsName;
    to.m_unlockCounter = from.m_unlockCounter;
  });
}
