/*
 * Describes an achievement's three values as attribute rows, so that they can be read and written
 * by name, and clones through those same rows. A copy starts from the behaviour's clone and then
 * takes over the row values, so a new field needs a row here to be copied.
 */
#include "engine/game/PAchievement.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PAchievement) {
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "Type", &PAchievement::GetType, &PAchievement::SetType,
                     &PAchievement::m_type, &PAchievement::m_type>()
          .Listed(1),
      Attr::Property<ATTRTYPE_STRING, "StatsName", &PAchievement::GetStatsName,
                     &PAchievement::SetStatsName, &PAchievement::m_statsName,
                     &PAchievement::m_statsName>()
          .Listed(2),
      Attr::Property<ATTRTYPE_FLOAT, "UnlockCounter", &PAchievement::GetUnlockCounter,
                     &PAchievement::SetUnlockCounter, &PAchievement::m_unlockCounter,
                     &PAchievement::m_unlockCounter>()
          .Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Achievement",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAchievement);

PNode* PAchievement::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }
