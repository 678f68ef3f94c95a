#pragma once
#include "core/PStdArray.h"
#include "game/campaign/POstrelRecords.h"

// A city of survival runs with its rank thresholds.
class POstrelSurvivalCity : public POstrelCity {
  PNODE_CLASS(POstrelSurvivalCity, POstrelCity)

 public:
  PNode* Clone(PNode* target) override;

  // The descending thresholds of the city's ranks.
  PStdArray<int>& GetRankScores() { return m_rankScores; }

 private:
  friend struct PNodeDescriptionOf<POstrelSurvivalCity>;
  PStdArray<int> m_rankScores;
};
