/*
 * Ranks survival scores, steps through a city's missions and keeps the items a run carries along.
 * The item functions work on one shared list: a reset empties it, prices it from the city's
 * missions and seeds the first mission's items, and later merges add to it. Ensure reuses entries
 * by node name, so missions that share an item add to one entry.
 */
#include "game/campaign/POstrelSurvivalCity.h"

#include <algorithm>
#include <cstring>

#include "engine/PNodeDescription.h"
#include "game/campaign/POstrelGameState.h"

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

// The first match wins, so the thresholds have to descend. With 300, 200 and 100, a score of 250
// gives 1 and a score of 50 gives 3.
int POstrelSurvivalCity::GetRankIndex(int score) {
  if (score == 0) {
    return -1;
  }
  for (int i = 0; i < m_rankScores.GetCount(); ++i) {
    if (score >= m_rankScores[i]) {
      return i;
    }
  }
  return m_rankScores.GetCount();
}

POstrelMission* NextMissionOfCity(POstrelMission* mission) {
  POstrelCity* city = mission != nullptr ? mission->GetCity() : nullptr;
  const int index = city != nullptr ? city->GetMissions().IndexOf(mission) : -1;
  if (index < 0) {
    return nullptr;
  }
  PBaseArray<POstrelMission>& missions = city->GetMissions();
  // A found mission means the count is at least 1, so the modulo is defined. In a city of three,
  // index 2 gives (2 + 1) % 3 = 0.
  return missions[(index + 1) % missions.GetCount()];
}

PMissionItem* SSurvivalItemList::Find(const char* name) const {
  for (PMissionItem* item : items) {
    if (std::strcmp(item->GetName(), name) == 0) {
      return item;
    }
  }
  return nullptr;
}

PMissionItem* SSurvivalItemList::Ensure(const char* name) {
  if (PMissionItem* item = Find(name)) {
    return item;
  }
  PMissionItem* item = PMissionItem::CreateNamed(name);
  items.Add(item);
  return item;
}

void SSurvivalItemList::Clear() {
  DeleteRecords(items);
  carriedPoints = 0;
  survivedMissions = 0;
}

SSurvivalItemList& GetSurvivalItemList() {
  static SSurvivalItemList list;
  return list;
}

void ResetSurvivalItemList(POstrelSurvivalCity* city) {
  SSurvivalItemList& list = GetSurvivalItemList();
  list.Clear();
  if (city == nullptr) {
    return;
  }
  for (POstrelMission* mission : city->GetMissions()) {
    for (PMissionItem* start : mission->GetStartItems()) {
      PMissionItem* entry = list.Ensure(start->GetName());
      // A new entry keeps its rampage cost of -1, so GetCost reads back the plain cost set here;
      // costs of 100 and 150 leave 150.
      entry->SetCost(std::max(entry->GetCost(), start->GetCost()));
    }
  }
  if (!city->GetMissions().IsEmpty()) {
    // The pricing loop leaves the quantities at 0, so the run starts with the first mission's
    // items alone.
    MergeMissionItems(city->GetMissions()[0], false);
  }
}

void MergeMissionItems(POstrelMission* mission, bool countMission) {
  SSurvivalItemList& list = GetSurvivalItemList();
  if (mission != nullptr) {
    for (PMissionItem* start : mission->GetStartItems()) {
      PMissionItem* entry = list.Ensure(start->GetName());
      entry->SetQuantity(entry->GetQuantity() + start->GetQuantity());
    }
  }
  if (countMission) {
    ++list.survivedMissions;
  }
}

void ResetSurvivalRun(POstrelSurvivalCity* city) {
  ResetSurvivalItemList(city);
  if (POstrelGameState* state = GetOstrelGameState()) {
    state->SetForceNextLevel(1);
  }
}
