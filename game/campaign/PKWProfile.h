#pragma once
#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PDNode.h"
#include "game/campaign/PCustomItemLevel.h"

class POstrelCity;
class POstrelMission;

// A player's profile and its records: progress per city and mission, preferences,
// statistics kept off the PC, items bought for later and custom item levels. Records are
// found by node name, exactly, the first in list order. Main thread only.

// The best score and the failures of one mission (node name: the mission's).
class PKWProfileMissionData : public PDNode {
  PNODE_CLASS(PKWProfileMissionData, PDNode)

 public:
  int GetMissionScore() const { return m_missionScore; }
  void SetMissionScore(int score) { m_missionScore = score; }
  int GetMissionFailedCount() const { return m_missionFailedCount; }
  void SetMissionFailedCount(int count) { m_missionFailedCount = count; }

 private:
  friend struct PNodeDescriptionOf<PKWProfileMissionData>;
  int m_missionScore = 0;
  int m_missionFailedCount = 0;
};

// The progress in one city (node name: the city's).
class PKWProfileCityData : public PDNode {
  PNODE_CLASS(PKWProfileCityData, PDNode)

 public:
  ~PKWProfileCityData() override;

  int GetUnlocked() const { return m_unlocked; }
  void SetUnlocked(int on) { m_unlocked = on != 0 ? 1 : 0; }
  int GetCityScore() const { return m_cityScore; }
  void SetCityScore(int score) { m_cityScore = score; }
  PStdArray<int>& GetMissionScores() { return m_missionScores; }
  PStdArray<int>& GetMissionFailedCount() { return m_missionFailedCount; }
  PBaseArray<PKWProfileMissionData>& GetMissionData() { return m_missionData; }
  PKWProfileMissionData* FindMissionData(const char* name) const;
  // Set when made or loaded, cleared when the city unlocks in play (not stored).
  bool GetUnlockShown() const { return m_unlockShown; }
  void SetUnlockShown(bool shown) { m_unlockShown = shown; }

 private:
  friend struct PNodeDescriptionOf<PKWProfileCityData>;
  int m_unlocked = 0;
  PStdArray<int> m_missionScores;
  PStdArray<int> m_missionFailedCount;
  int m_cityScore = 0;
  PBaseArray<PKWProfileMissionData> m_missionData;  // owned
  bool m_unlockShown = true;
};

// Items of one template owned for later use (node name: the template's).
class PKWProfileItem : public PDNode {
  PNODE_CLASS(PKWProfileItem, PDNode)

 public:
  int GetQuantity() const { return m_quantity; }
  void SetQuantity(int quantity) { m_quantity = quantity; }

 private:
  friend struct PNodeDescriptionOf<PKWProfileItem>;
  int m_quantity = 0;
};

// One statistic kept in the profile (node name: the statistic's).
class PKWProfileStat : public PDNode {
  PNODE_CLASS(PKWProfileStat, PDNode)

 public:
  float GetValue() const { return m_value; }
  void SetValue(float value) { m_value = value; }

 private:
  friend struct PNodeDescriptionOf<PKWProfileStat>;
  float m_value = 0.0f;
};

// Tutorial messages shown, free-play locks lifted and the campaign last played.
class PKWProfilePreferences : public PDNode {
  PNODE_CLASS(PKWProfilePreferences, PDNode)

 public:
  PStdArray<int>& GetTutorialMessagesDisplayed() { return m_tutorialMessagesDisplayed; }
  PStringArray& GetUnlockedUnlockables() { return m_unlockedUnlockables; }
  const char* GetLastCampaign() const { return m_lastCampaign.c_str(); }
  void SetLastCampaign(const char* name) { m_lastCampaign = name != nullptr ? name : ""; }
  // Every entry of TutorialMessagesDisplayed becomes 0.
  void ResetTutorialMessagesDisplayed();

 private:
  friend struct PNodeDescriptionOf<PKWProfilePreferences>;
  PStdArray<int> m_tutorialMessagesDisplayed;
  PStringArray m_unlockedUnlockables;
  PString m_lastCampaign;
};

// The profile (node name: its key, also its file's base name).
class PKWProfile : public PDNode {
  PNODE_CLASS(PKWProfile, PDNode)

 public:
  static constexpr const char* kGiveDiscount = "GiveDiscount";
  static constexpr const char* kGiveBigDiscount = "GiveBigDiscount";
  static constexpr const char* kIncreaseComboMultiplier = "IncreaseComboMultiplier";
  static constexpr const char* kIncreaseCollectSpeed = "IncreaseCollectSpeed";
  static constexpr const char* kIncreaseCollectRadius = "IncreaseCollectRadius";
  static constexpr const char* kBlackCowMarketUnlocked = "BlackCowMarketUnlocked";
  // One-time markers of the front end's questions: the social sign-in and the social network.
  static constexpr const char* kSocialDialogShown = "SocialDialogShown";
  static constexpr const char* kSocialNetworkDialogShown = "SocialNetworkDialogShown";

  // Prepares the listener lists of eCityUnlocked and eMissionUnlocked.
  PKWProfile();
  ~PKWProfile() override;

  // Perks: every one reads as absent on a custom level.
  float GetDiscountFactor() const;
  int GetMaxComboMultiplier() const;
  float GetCollectSpeed() const;
  float GetCollectRadius() const;
  // Appends a name not present yet.
  void AddUnlockedExtra(const char* name);
  bool HasUnlockedExtra(const char* name) const { return m_unlockedExtras.Contains(name); }
  bool IsBlackCowMarketUnlocked() const { return HasUnlockedExtra(kBlackCowMarketUnlocked); }

  // Currency; neither saves.
  void AddSpacebucks(int n) { m_spacebucks += n; }
  // False, nothing changed, when the balance is below n.
  bool SpendSpacebucks(int n);

  // Progress against the catalogue's current cities.
  bool IsCityUnlocked(const char* cityName) const;
  int GetCityStars(const char* cityName) const;
  bool AreAllMissionsCompleted() const;
  int GetMissionScore(const POstrelMission* mission) const;
  bool IsMissionCompleted(const POstrelMission* mission) const {
    return GetMissionScore(mission) > 0;
  }
  PKWProfileMissionData* GetMissionData(const POstrelMission* mission) const;
  // Stores a better score, unlocks the next city by the city's rule (its reward and
  // eCityUnlocked once), then announces every mission of the city newly unlocked.
  void SetMissionScore(POstrelMission* mission, int score);
  // A survival city's better score; a negative MissionsToUnlockNext holds nothing back.
  void SetCityScore(POstrelCity* city, int score);
  // One more failure; saves the profile except on platform target 2.
  void IncrementMissionFailedCount(const POstrelMission* mission);
  PKWProfileCityData* FindNewlyUnlockedCity() const;
  PKWProfileCityData* FindCityData(const char* name) const;

  // Statistics kept in the profile; the lookups add a missing record with 0.
  PKWProfileStat* FindOrAddStat(const char* name);
  void SetStat(const char* name, float value) { FindOrAddStat(name)->SetValue(value); }
  float IncrementStat(const char* name, int n);
  float GetStat(const char* name) { return FindOrAddStat(name)->GetValue(); }

  PKWProfileItem* FindOrAddItem(const char* name);
  // Reads one custom item level from the binary node stream in data and appends it as
  // "Level <count>"; false (nothing added) when the bytes hold none.
  bool AddCustomItemLevel(const void* data, int size);

  const char* GetProfileName() const { return m_profileName.c_str(); }
  void SetProfileName(const char* name) { m_profileName = name != nullptr ? name : ""; }
  int GetTimeStamp() const { return m_timeStamp; }
  void SetTimeStamp(int stamp) { m_timeStamp = stamp; }
  int GetSpacebucks() const { return m_spacebucks; }
  void SetSpacebucks(int n) { m_spacebucks = n; }
  PStringArray& GetUnlockedExtras() { return m_unlockedExtras; }
  PBaseArray<PKWProfileCityData>& GetCityData() { return m_cityData; }
  PKWProfilePreferences& GetPreferences() { return m_preferences; }
  PBaseArray<PKWProfileStat>& GetStats() { return m_stats; }
  PBaseArray<PCustomItemLevel>& GetCustomItemLevels() { return m_customItemLevels; }
  PBaseArray<PKWProfileItem>& GetItems() { return m_items; }

 private:
  friend struct PNodeDescriptionOf<PKWProfile>;
  // Unlocks the next city's record once: reward, event.
  void UnlockCity(PKWProfileCityData& record, const POstrelCity* city);
  void AnnounceUnlockedMissions(POstrelCity& city);

  PString m_profileName;
  int m_timeStamp = 0;
  int m_spacebucks = 0;
  PStringArray m_unlockedExtras;
  PBaseArray<PKWProfileCityData> m_cityData;  // owned
  PKWProfilePreferences m_preferences;
  PBaseArray<PKWProfileStat> m_stats;               // owned
  PBaseArray<PCustomItemLevel> m_customItemLevels;  // owned
  PBaseArray<PKWProfileItem> m_items;               // owned
};

// The current profile of the profile manager, or null.
PKWProfile* GetCurrentProfile();
