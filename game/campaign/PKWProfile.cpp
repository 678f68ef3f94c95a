/*
 * Holds a player's progress as named records under one profile and works out from them what is
 * open, earned and paid. The description tables tie each record's fields to stored attributes and
 * script calls, while the methods pair the records with the mission manager's catalogue. A new
 * best score is stored first, then the stars are counted from the stored scores, and that count
 * decides whether the next city opens, which pays a reward and throws an event. Mission records
 * are matched to catalogue missions partly by position, so PKWProfileManager::InitProfile must
 * have put them in catalogue order before stars or scores are asked for.
 */
#include "game/campaign/PKWProfile.h"

#include <cstring>

#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "gamemodule/PScriptLists.h"
#include "render/stream/PStream.h"

namespace {

// Script list setters: (index, value), growing the list with -1 up to index.
void SetIntAt(PStdArray<int>& list, int index, int value) {
  // An index outside 0 to 65535 is dropped silently, so a script can grow a list to 65536 entries
  // at the most.
  if (index < 0 || index > 0xFFFF) {
    return;
  }
  // With one entry and index 3, three fillers are added at 1, 2 and 3, and the last of them is
  // then overwritten with the value.
  while (list.GetCount() <= index) {
    list.Add(-1);
  }
  list[index] = value;
}

// Reading past the end gives -1, the same value as the filler, so a caller cannot tell a skipped
// entry from one beyond the list.
int GetIntAt(const PStdArray<int>& list, int index) {
  return index >= 0 && index < list.GetCount() ? list[index] : -1;
}

// A null name is looked up as the empty name. The result is the list's own record, so changes made
// through it are changes to the profile.
template <class T>
T* FindNamed(const PBaseArray<T>& list, const char* name) {
  for (T* record : list) {
    if (std::strcmp(record->GetName(), name != nullptr ? name : "") == 0) {
      return record;
    }
  }
  return nullptr;
}

// Without a mission manager this is false, so the perks then count as on an ordinary level.
bool OnCustomLevel() {
  const POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr && manager->IsPlayingCementMission();
}

// Null stands both for an unknown name and for a mission manager that does not exist yet.
POstrelCity* FindCatalogueCity(const char* name) {
  POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr ? FindNamed(manager->GetCities(), name) : nullptr;
}

}  // namespace

// --- Mission data ---

PNODE_DESCRIPTION(PKWProfileMissionData) {
  using T = PKWProfileMissionData;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "MissionScore", &T::m_missionScore, &T::m_missionScore>().Listed(
          0),
      Attr::Property<ATTRTYPE_INT, "MissionFailedCount", &T::m_missionFailedCount,
                     &T::m_missionFailedCount>()
          .Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfileMissionData", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfileMissionData);

// --- City data ---

PNODE_DESCRIPTION(PKWProfileCityData) {
  using T = PKWProfileCityData;
  // The city owns a record from the moment it is added here and deletes it in its destructor.
  static void AppendMission(T & city, PKWProfileMissionData * record) {
    city.m_missionData.Add(record);
  }
  // MissionScores and MissionFailedCount are lists by mission position, separate from the named
  // records in MissionData. InitProfile moves old scores from the first list into the records and
  // then clears it, while IncrementMissionFailedCount counts in the records and leaves the second
  // list alone.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_BOOL, "Unlocked", &T::GetUnlocked, &T::SetUnlocked>().Listed(0),
      Attr::IntList<&T::m_missionScores, &T::m_missionScores>("MissionScores").Listed(1),
      Attr::IntList<&T::m_missionFailedCount, &T::m_missionFailedCount>("MissionFailedCount")
          .Listed(2),
      Attr::Property<ATTRTYPE_INT, "CityScore", &T::m_cityScore, &T::m_cityScore>().Listed(3),
      Attr::NodeList<&T::m_missionData, &AppendMission>("MissionData").Listed(4),
      Script::NodeArray<&T::GetMissionData,
                        POwnedNodeListOps<PKWProfileMissionData, T, &T::GetMissionData>>(
          "GetMissionData"),
      Script::Method<+[](T& city, int index) { return GetIntAt(city.m_missionScores, index); }>(
          "GetMissionScores"),
      Script::Action<+[](T& city, int index, int value) {
        SetIntAt(city.m_missionScores, index, value);
      }>("SetMissionScores"),
      Script::Method<+[](T& city, int index) {
        return GetIntAt(city.m_missionFailedCount, index);
      }>("GetMissionFailedCount"),
      Script::Action<+[](T& city, int index, int value) {
        SetIntAt(city.m_missionFailedCount, index, value);
      }>("SetMissionFailedCount"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfileCityData", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfileCityData);

// The mission records hang on this city alone, so pointers from FindMissionData end with it.
PKWProfileCityData::~PKWProfileCityData() { DeleteRecords(m_missionData); }

PKWProfileMissionData* PKWProfileCityData::FindMissionData(const char* name) const {
  return FindNamed(m_missionData, name);
}

// --- Item, statistic, preferences ---

PNODE_DESCRIPTION(PKWProfileItem) {
  using T = PKWProfileItem;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "Quantity", &T::m_quantity, &T::m_quantity>().Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfileItem", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfileItem);

PNODE_DESCRIPTION(PKWProfileStat) {
  using T = PKWProfileStat;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "Value", &T::m_value, &T::m_value>().Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfileStat", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfileStat);

PNODE_DESCRIPTION(PKWProfilePreferences) {
  using T = PKWProfilePreferences;
  static constexpr PClassRow kRows[] = {
      Attr::IntList<&T::m_tutorialMessagesDisplayed, &T::m_tutorialMessagesDisplayed>(
          "TutorialMessagesDisplayed")
          .Listed(0),
      Attr::StringList<&T::m_unlockedUnlockables, &T::m_unlockedUnlockables>("UnlockedUnlockables")
          .Listed(1),
      Attr::String<&T::m_lastCampaign, &T::m_lastCampaign>("LastCampaign").Listed(2),
      Script::Method<+[](T& preferences, int index) {
        return GetIntAt(preferences.m_tutorialMessagesDisplayed, index);
      }>("GetTutorialMessagesDisplayed"),
      Script::Action<+[](T& preferences, int index, int value) {
        SetIntAt(preferences.m_tutorialMessagesDisplayed, index, value);
      }>("SetTutorialMessagesDisplayed"),
      Script::Action<&T::ResetTutorialMessagesDisplayed>("ResetTutorialMessagesDisplayed"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfilePreferences", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfilePreferences);

// The list keeps its length, so {1, -1, 2} becomes {0, 0, 0}, while an index past the end still
// reads as -1.
void PKWProfilePreferences::ResetTutorialMessagesDisplayed() {
  for (int i = 0; i < m_tutorialMessagesDisplayed.GetCount(); ++i) {
    m_tutorialMessagesDisplayed[i] = 0;
  }
}

// --- Profile ---

PNODE_DESCRIPTION(PKWProfile) {
  using T = PKWProfile;
  // As with the other append functions below, the record passes to the profile, whose destructor
  // deletes it.
  static void AppendCity(T & profile, PKWProfileCityData * record) {
    profile.m_cityData.Add(record);
  }
  static void AppendStat(T & profile, PKWProfileStat * record) { profile.m_stats.Add(record); }
  static void AppendLevel(T & profile, PCustomItemLevel * record) {
    profile.m_customItemLevels.Add(record);
  }
  static void AppendItem(T & profile, PKWProfileItem * record) { profile.m_items.Add(record); }
  // The preferences are a member and not a separate record, so this pointer must not be deleted
  // and is good only as long as the profile lives.
  static PNode* Preferences(T & profile) { return &profile.m_preferences; }
  // SetUnlockedExtras appends one name and does not replace the list. It also goes past the
  // duplicate test that AddUnlockedExtra makes.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "ProfileName", &T::m_profileName, &T::m_profileName>().Listed(
          0),
      Attr::Property<ATTRTYPE_INT, "TimeStamp", &T::m_timeStamp, &T::m_timeStamp>().Listed(1),
      Attr::Property<ATTRTYPE_INT, "Spacebucks", &T::m_spacebucks, &T::m_spacebucks>().Listed(2),
      Attr::StringList<&T::m_unlockedExtras, &T::m_unlockedExtras>("UnlockedExtras").Listed(3),
      Attr::NodeList<&T::m_cityData, &AppendCity>("CityData").Listed(4),
      Attr::Node<&Preferences>("Preferences").Listed(5).Embedded(),
      Attr::NodeList<&T::m_stats, &AppendStat>("Stats").Listed(6),
      Attr::NodeList<&T::m_customItemLevels, &AppendLevel>("CustomItemLevels").Listed(7),
      Attr::NodeList<&T::m_items, &AppendItem>("Items").Listed(8),
      Script::NodeArray<&T::GetCityData, POwnedNodeListOps<PKWProfileCityData, T, &T::GetCityData>>(
          "GetCityData"),
      Script::Method<&Preferences>("GetPreferences"),
      Script::NodeArray<&T::GetStats, POwnedNodeListOps<PKWProfileStat, T, &T::GetStats>>(
          "GetStats"),
      Script::NodeArray<&T::GetCustomItemLevels,
                        POwnedNodeListOps<PCustomItemLevel, T, &T::GetCustomItemLevels>>(
          "GetCustomItemLevels"),
      Script::NodeArray<&T::GetItems, POwnedNodeListOps<PKWProfileItem, T, &T::GetItems>>(
          "GetItems"),
      Script::Method<&T::GetUnlockedExtras>("GetUnlockedExtras"),
      Script::Action<+[](T& profile, const char* name) { profile.m_unlockedExtras.Add(name); }>(
          "SetUnlockedExtras"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfile", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfile);

PKWProfile::PKWProfile() {
  GetEventIdListeners(eOstrelMissionEvent::eCityUnlocked, 1);
  GetEventIdListeners(eOstrelMissionEvent::eMissionUnlocked, 1);
}

// Only the four lists hold separate records to delete; the preferences go with the profile itself.
PKWProfile::~PKWProfile() {
  DeleteRecords(m_items);
  DeleteRecords(m_customItemLevels);
  DeleteRecords(m_stats);
  DeleteRecords(m_cityData);
}

// The bigger perk is asked for first and the two do not stack: a profile with both gets 0.7, not
// 0.7 times 0.8.
float PKWProfile::GetDiscountFactor() const {
  if (OnCustomLevel()) {
    return 1.0f;
  }
  if (HasUnlockedExtra(kGiveBigDiscount)) {
    return 0.7f;
  }
  return HasUnlockedExtra(kGiveDiscount) ? 0.8f : 1.0f;
}

// The whole condition picks the value, so a custom level gives 3 even to a profile that owns the
// perk.
int PKWProfile::GetMaxComboMultiplier() const {
  return !OnCustomLevel() && HasUnlockedExtra(kIncreaseComboMultiplier) ? 4 : 3;
}

// The base speed is 75 and the perk raises it to 100, but not on a custom level.
float PKWProfile::GetCollectSpeed() const {
  return !OnCustomLevel() && HasUnlockedExtra(kIncreaseCollectSpeed) ? 100.0f : 75.0f;
}

// Follows the same rule as the speed: 17 without the perk or on a custom level, 25 with it
// elsewhere.
float PKWProfile::GetCollectRadius() const {
  return !OnCustomLevel() && HasUnlockedExtra(kIncreaseCollectRadius) ? 25.0f : 17.0f;
}

// A null name or one already present changes nothing, which lets callers set a one-time marker
// repeatedly without the list growing.
void PKWProfile::AddUnlockedExtra(const char* name) {
  if (name == nullptr || m_unlockedExtras.Contains(name)) {
    return;
  }
  m_unlockedExtras.Add(name);
}

// A balance equal to the price is enough: 50 spent from 50 leaves 0 and returns true.
bool PKWProfile::SpendSpacebucks(int n) {
  if (m_spacebucks < n) {
    return false;
  }
  m_spacebucks -= n;
  return true;
}

PKWProfileCityData* PKWProfile::FindCityData(const char* name) const {
  return FindNamed(m_cityData, name);
}

// A city without a record counts as locked, the same as one whose record was never unlocked.
bool PKWProfile::IsCityUnlocked(const char* cityName) const {
  const PKWProfileCityData* record = FindCityData(cityName);
  return record != nullptr && record->GetUnlocked() != 0;
}

// Turns rank indexes into stars, where a lower rank is better: rank 0 gives 3 stars, rank 1 gives
// 2, rank 2 gives 1 and a negative rank gives none. A survival city is ranked once by its city
// score; other cities add up their missions, so ranks 0, 2 and -1 make 3 + 1 + 0 = 4.
int PKWProfile::GetCityStars(const char* cityName) const {
  POstrelCity* city = FindCatalogueCity(cityName);
  PKWProfileCityData* record = FindCityData(cityName);
  if (city == nullptr || record == nullptr) {
    return 0;
  }
  if (city->IsOfType(POstrelSurvivalCity::s_typeId)) {
    const int rank = city->GetRankIndex(record->GetCityScore());
    return rank >= 0 ? 3 - rank : 0;
  }
  int stars = 0;
  PBaseArray<POstrelMission>& missions = city->GetMissions();
  PBaseArray<PKWProfileMissionData>& data = record->GetMissionData();
  // Mission and record are paired by index, not by name, which holds because InitProfile rebuilds
  // the records in catalogue order. The shorter of the two lists ends the count.
  for (int i = 0; i < missions.GetCount() && i < data.GetCount(); ++i) {
    const int rank = missions[i]->GetRankIndex(data[i]->GetMissionScore());
    if (rank >= 0) {
      stars += 3 - rank;
    }
  }
  return stars;
}

// Without a mission manager there is nothing left to complete and the answer is true.
bool PKWProfile::AreAllMissionsCompleted() const {
  POstrelMissionManager* manager = GetMissionManager();
  if (manager == nullptr) {
    return true;
  }
  for (POstrelCity* city : manager->GetCities()) {
    PKWProfileCityData* record = FindCityData(city->GetName());
    if (record == nullptr) {
      // A catalogue city the profile has no record of is passed over and does not count as
      // unfinished.
      continue;
    }
    int completed = 0;
    for (PKWProfileMissionData* data : record->GetMissionData()) {
      completed += data->GetMissionScore() > 0 ? 1 : 0;
    }
    // This compares counts and not names. It works because InitProfile leaves one record for each
    // catalogue mission and deletes the rest.
    if (completed < city->GetMissions().GetCount()) {
      return false;
    }
  }
  return true;
}

// Finds the record by mission name, unlike GetMissionScore, which goes by position. A null
// mission, a mission without a city or a city without a record all end in null.
PKWProfileMissionData* PKWProfile::GetMissionData(const POstrelMission* mission) const {
  POstrelCity* city = mission != nullptr ? mission->GetCity() : nullptr;
  PKWProfileCityData* record = city != nullptr ? FindCityData(city->GetName()) : nullptr;
  return record != nullptr ? record->FindMissionData(mission->GetName()) : nullptr;
}

int PKWProfile::GetMissionScore(const POstrelMission* mission) const {
  POstrelCity* city = mission != nullptr ? mission->GetCity() : nullptr;
  PKWProfileCityData* record = city != nullptr ? FindCityData(city->GetName()) : nullptr;
  if (record == nullptr) {
    return 0;
  }
  // The cast only satisfies the parameter type of the search; the mission is not changed.
  const int i = city->GetMissions().IndexOf(const_cast<POstrelMission*>(mission));
  PBaseArray<PKWProfileMissionData>& data = record->GetMissionData();
  return i >= 0 && i < data.GetCount() ? data[i]->GetMissionScore() : 0;
}

// The early return for an open city is what keeps the reward and the event to a single time, so
// callers may call this after every better score.
void PKWProfile::UnlockCity(PKWProfileCityData& record, const POstrelCity* city) {
  if (record.GetUnlocked() != 0) {
    return;
  }
  record.SetUnlocked(1);
  // Clearing the shown flag is what makes FindNewlyUnlockedCity report this city.
  record.SetUnlockShown(false);
  if (city != nullptr && city->GetUnlockSpacebuckReward() > 0) {
    AddSpacebucks(city->GetUnlockSpacebuckReward());
  }
  // The record is unlocked and the reward paid before the event goes out, so a listener that looks
  // at the profile sees the new state. The event carries the profile's city record, not the
  // catalogue city.
  PNodeEventParameter parameter(&record);
  ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eCityUnlocked, this, &parameter);
}

// Looks for missions whose stored flag is still 0 although IsUnlocked now says yes. The flag is
// set before the event, so the next call does not announce the same mission again.
void PKWProfile::AnnounceUnlockedMissions(POstrelCity& city) {
  for (POstrelMission* mission : city.GetMissions()) {
    if (mission->GetUnlocked() == 0 && mission->IsUnlocked()) {
      mission->SetUnlocked(1);
      PNodeEventParameter parameter(mission);
      ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionUnlocked, this,
                   &parameter);
    }
  }
}

// Returns without any change for a null mission, a mission without a city, a city without a record
// or a missing manager.
void PKWProfile::SetMissionScore(POstrelMission* mission, int score) {
  POstrelMissionManager* manager = GetMissionManager();
  POstrelCity* city = mission != nullptr ? mission->GetCity() : nullptr;
  PKWProfileCityData* record = city != nullptr ? FindCityData(city->GetName()) : nullptr;
  if (manager == nullptr || record == nullptr) {
    return;
  }
  const int i = city->GetMissions().IndexOf(mission);
  const int c = manager->GetCities().IndexOf(city);
  PBaseArray<PKWProfileMissionData>& data = record->GetMissionData();
  // Only a strictly better score counts; an equal one neither stores nor checks the next city.
  if (i >= 0 && i < data.GetCount() && score > data[i]->GetMissionScore()) {
    data[i]->SetMissionScore(score);
    // The last city of the catalogue has no successor to unlock.
    if (c + 1 < manager->GetCities().GetCount()) {
      bool unlocks = false;
      // A threshold of 0 or more is compared with stars, not with a number of missions: a
      // threshold of 4 is met by two missions with 3 stars and 1 star. GetCityStars reads the
      // stored scores, so the new score has to be stored before this.
      if (city->GetMissionsToUnlockNext() >= 0) {
        unlocks = GetCityStars(city->GetName()) >= city->GetMissionsToUnlockNext();
      } else {
        // With a negative threshold each mission record of the city needs a score other than 0.
        unlocks = true;
        for (PKWProfileMissionData* each : data) {
          unlocks = unlocks && each->GetMissionScore() != 0;
        }
      }
      POstrelCity* next = manager->GetCities()[c + 1];
      PKWProfileCityData* nextRecord = FindCityData(next->GetName());
      if (unlocks && nextRecord != nullptr) {
        UnlockCity(*nextRecord, next);
      }
    }
  }
  // Runs whether or not the score was better.
  AnnounceUnlockedMissions(*city);
}

// A score that is not above the stored one ends here, before the next city is looked at.
void PKWProfile::SetCityScore(POstrelCity* city, int score) {
  POstrelMissionManager* manager = GetMissionManager();
  PKWProfileCityData* record = city != nullptr ? FindCityData(city->GetName()) : nullptr;
  if (manager == nullptr || record == nullptr || score <= record->GetCityScore()) {
    return;
  }
  record->SetCityScore(score);
  const int c = manager->GetCities().IndexOf(city);
  if (c < 0 || c + 1 >= manager->GetCities().GetCount()) {
    return;
  }
  // The stars come from the score stored above. A negative threshold skips the test, so here a
  // better score alone opens the next city, while SetMissionScore asks for all missions in that
  // case.
  if (city->GetMissionsToUnlockNext() >= 0 &&
      GetCityStars(city->GetName()) < city->GetMissionsToUnlockNext()) {
    return;
  }
  POstrelCity* next = manager->GetCities()[c + 1];
  if (PKWProfileCityData* nextRecord = FindCityData(next->GetName())) {
    UnlockCity(*nextRecord, FindCatalogueCity(nextRecord->GetName()));
  }
}

// A mission without a record is neither counted nor saved. On platform targets other than 2 the
// profile manager must exist when this is called.
void PKWProfile::IncrementMissionFailedCount(const POstrelMission* mission) {
  PKWProfileMissionData* data = GetMissionData(mission);
  if (data == nullptr) {
    return;
  }
  data->SetMissionFailedCount(data->GetMissionFailedCount() + 1);
  if (GetSettings()->GetPlatformTarget() != 2) {
    GetProfileManager()->SaveProfile(this);
  }
}

// Records start with the shown flag set and only UnlockCity clears it, so cities that were open
// when the profile was loaded are not reported. The flag is not set here: until the caller calls
// SetUnlockShown(true), the same city comes back each time.
PKWProfileCityData* PKWProfile::FindNewlyUnlockedCity() const {
  for (PKWProfileCityData* record : m_cityData) {
    if (record->GetUnlocked() != 0 && !record->GetUnlockShown()) {
      return record;
    }
  }
  return nullptr;
}

// SetStat, GetStat and IncrementStat use the result without a test, so this has to return a
// record. The profile owns a new one.
PKWProfileStat* PKWProfile::FindOrAddStat(const char* name) {
  if (PKWProfileStat* stat = FindNamed(m_stats, name)) {
    return stat;
  }
  auto* stat = static_cast<PKWProfileStat*>(PKWProfileStat::CreateNamed(name));
  m_stats.Add(stat);
  return stat;
}

// The sum is kept as a float, which holds whole numbers exactly up to 16777216.
float PKWProfile::IncrementStat(const char* name, int n) {
  PKWProfileStat* stat = FindOrAddStat(name);
  stat->SetValue(stat->GetValue() + float(n));
  return stat->GetValue();
}

// A new record starts with quantity 0, so finding a record does not mean that the player owns the
// item.
PKWProfileItem* PKWProfile::FindOrAddItem(const char* name) {
  if (PKWProfileItem* item = FindNamed(m_items, name)) {
    return item;
  }
  auto* item = static_cast<PKWProfileItem*>(PKWProfileItem::CreateNamed(name));
  m_items.Add(item);
  return item;
}

// The bytes are read into a new node, which belongs to this method until the list takes it; each
// way out before that must delete it.
bool PKWProfile::AddCustomItemLevel(const void* data, int size) {
  if (data == nullptr || size <= 0) {
    return false;
  }
  PStream stream;
  if (stream.OpenReadMemory(data, std::uint32_t(size)) == 0) {
    return false;
  }
  PNode* node = stream.ReadNewNode();
  // Closed before the node is examined, so none of the returns below leaves the stream open.
  stream.Close();
  if (node == nullptr) {
    PENGINE_ERROR("profile '%s': no custom item level in the %d bytes given", GetName(), size);
    return false;
  }
  // The stream decides which type is created, so the type must be tested before the cast at the
  // end.
  if (!node->IsOfType(PCustomItemLevel::s_typeId)) {
    PENGINE_ERROR("profile '%s': a %s is no custom item level (refused)", GetName(),
                  node->GetTypeName());
    delete node;
    return false;
  }
  PString name;
  // The number is the count before adding plus one: with two levels held, the new one becomes
  // "Level 3", whatever name the stream gave it.
  name.AppendFormat("Level %d", m_customItemLevels.GetCount() + 1);
  node->SetName(name.c_str());
  m_customItemLevels.Add(static_cast<PCustomItemLevel*>(node));
  return true;
}
