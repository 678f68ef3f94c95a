#pragma once
#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "game/campaign/POstrelRecords.h"

// A city of survival runs: its missions are played one after the other as one run, ranked
// against the city's own thresholds.
class POstrelSurvivalCity : public POstrelCity {
  PNODE_CLASS(POstrelSurvivalCity, POstrelCity)

 public:
  PNode* Clone(PNode* target) override;

  // -1 for a score of 0; else the index of the first rank score the score reaches, or the
  // number of rank scores when it reaches none.
  int GetRankIndex(int score) override;
  // A survival city is worth three stars.
  int GetMaxStars() override { return 3; }

  // The descending thresholds of the city's ranks.
  PStdArray<int>& GetRankScores() { return m_rankScores; }

 private:
  friend struct PNodeDescriptionOf<POstrelSurvivalCity>;
  PStdArray<int> m_rankScores;
};

// What a survival run carries from one mission to the next: one entry per item type name
// (Quantity the items the run holds, Cost the highest cost of that item in any mission of the
// city), the points total taken into the next mission and the missions completed. One global
// record that lives as long as the program. Main thread only.
struct SSurvivalItemList {
  SSurvivalItemList() = default;
  SSurvivalItemList(const SSurvivalItemList&) = delete;
  SSurvivalItemList& operator=(const SSurvivalItemList&) = delete;
  ~SSurvivalItemList() { Clear(); }

  // The entry of that item name, or null.
  PMissionItem* Find(const char* name) const;
  // The entry of that item name, made (quantity and cost 0) when missing.
  PMissionItem* Ensure(const char* name);
  // Every entry deleted, the points and the survived missions 0.
  void Clear();

  PBaseArray<PMissionItem> items;  // owned
  int carriedPoints = 0;
  int survivedMissions = 0;
};

SSurvivalItemList& GetSurvivalItemList();

// The mission after this one in its city's play order (after the last, the first); null for
// a mission of no city.
POstrelMission* NextMissionOfCity(POstrelMission* mission);

// The run starts over for the city: the list emptied, every start item of the city's
// missions priced at its highest effective cost there, then the first mission's start items
// merged without counting a mission.
void ResetSurvivalItemList(POstrelSurvivalCity* city);
// Every start item of the mission adds its effective quantity to its entry (made when
// missing); countMission counts one more survived mission.
void MergeMissionItems(POstrelMission* mission, bool countMission);
// ResetSurvivalItemList, then the game state reloads the level.
void ResetSurvivalRun(POstrelSurvivalCity* city);
