#include "game/campaign/POstrelSurvivalCity.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(POstrelSurvivalCity) {
  using T = POstrelSurvivalCity;
  static constexpr PClassRow kRows[] = {
      Attr::IntList<&T::m_rankScores, &T::m_rankScores>("RankScores").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelSurvivalCity",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(POstrelSurvivalCity);

PNode* POstrelSurvivalCity::Clone(PNode* target) {
  return PCloneFromRows<POstrelCity>(*this, target);
}
