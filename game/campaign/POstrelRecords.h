#pragma once
#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class POstrelCity;
class PKWProfile;
class PLevel;

// Cleans up and deletes every node of list, then empties it.
template <class T>
void DeleteRecords(PBaseArray<T>& list) {
  for (T* node : list) {
    node->FinalCleanup();
    delete node;
  }
  list.Clear();
}

// The records of the game's content, read from the configuration lists of the mission
// catalogue: campaigns, their cities and missions, the start items of a mission and the
// items a store offer credits, the store's offers, score multipliers and the free-play locks.
// Main thread only.

// A campaign; its cities come from the list "missions_<name>".
class POstrelCampaign : public PNode {
  PNODE_CLASS(POstrelCampaign, PNode)

 public:
  PNode* Clone(PNode* target) override;

  // The text of "/global/campaigns/<name>", or the node name when there is none.
  const char* GetDisplayName() const;

  const char* GetOneCityAchievement() const { return m_oneCityAchievement.c_str(); }
  const char* GetCompletionAchievement() const { return m_completionAchievement.c_str(); }
  const char* GetAllStarsAchievement() const { return m_allStarsAchievement.c_str(); }

 private:
  friend struct PNodeDescriptionOf<POstrelCampaign>;
  PString m_oneCityAchievement;
  PString m_completionAchievement;
  PString m_allStarsAchievement;
};

// An item a mission starts with or a store offer credits; its node name is the item template.
class PMissionItem : public PNode {
  PNODE_CLASS(PMissionItem, PNode)

 public:
  // A copy with the effective quantity and cost (see GetQuantity) and this item's rampage
  // values.
  PNode* Clone(PNode* target) override;

  // Outside campaign play the rampage value when it is 0 or more, else the plain one.
  int GetQuantity() const;
  int GetCost() const;
  void SetQuantity(int quantity) { m_quantity = quantity; }
  void SetCost(int cost) { m_cost = cost; }
  int GetRampageQuantity() const { return m_rampageQuantity; }
  int GetRampageCost() const { return m_rampageCost; }
  void SetRampageQuantity(int quantity) { m_rampageQuantity = quantity; }
  void SetRampageCost(int cost) { m_rampageCost = cost; }

  // The items spawned for this entry during a mission (not owned); emptied when it stops.
  PBaseArray<PNode>& GetSpawnedItems() { return m_spawned; }

 private:
  friend struct PNodeDescriptionOf<PMissionItem>;
  int m_quantity = 0;
  int m_cost = 0;
  int m_rampageQuantity = -1;
  int m_rampageCost = -1;
  PBaseArray<PNode> m_spawned;
};

// One mission: the level it plays, its layer, type, time limit, rank scores and start items.
class POstrelMission : public PStateMachine {
  PNODE_CLASS(POstrelMission, PStateMachine)

 public:
  static constexpr float kDefaultTimeout = 90.0f;
  static constexpr int kDefaultContractReward = 1000000;
  // The gameplay entities of the action and the puzzle missions.
  static constexpr const char* kActionGameplayEntity = "actionGameplayEntity";
  static constexpr const char* kPuzzleGameplayEntity = "puzzleGameplayEntity";

  ~POstrelMission() override;

  // Copies the level, layer, type, timeout, reward, unlock values, rank scores, first item
  // and the two flags; CoinCount becomes -1, the rest keep their defaults.
  PNode* Clone(PNode* target) override;
  // The machine's initialisation; RankScores grows to two entries, entry i being
  // (i + 1) x ContractReward.
  void InitOnce(PDNode* group) override;
  // Every numeric event is thrown again from the mission to its own listeners.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // With a level record its long name (its node name when that is empty); else the text of
  // "/global/missions/<name>/name" when it is not empty, else the node name.
  const char* GetDisplayName() const;
  // -1 for a score of 0; else the index of the first rank score not above the score, or the
  // number of rank scores when every one is above it.
  int GetRankIndex(int score) const;
  // The city of the mission manager that lists this mission, or null.
  POstrelCity* GetCity() const;
  // The first mission of the first city while the first campaign is current.
  bool IsFirstMission() const;

  // An empty LevelName becomes the node name; the level skin becomes the texture suffix; the
  // start is printed to the console and the game state switches to the level (forcing a
  // reload when that level is current already).
  void Start();
  // The registered event-id listener goes, the start items forget their spawned items and
  // the mission's layer is scheduled for unloading.
  void Stop();
  // Throws eMissionStarted from the mission.
  void ThrowStarted();
  // The gameplay entity of the mission's type (the action one holds the inventory) made in the
  // level's main group; a missing definition is logged.
  void CreateGameplayEntity(PLevel* level);
  // Remembers one event-id registration of listener on this mission, removed by Stop.
  void SetEventIdRegistration(PDNode* listener, int eventId);
  // The first start item whose first spawned item has that item type (its "ItemType"); null
  // when none has.
  PMissionItem* GetStartItemOfType(int itemType);
  // A new mission for a level-editor level: 300 s, unlocked, action type, no coins, the
  // default contract with ranks 2000000 and 1500000, a start item of quantity 0 for each
  // template of kCementStartItems, named and levelled after the record it belongs to.
  static POstrelMission* CreateForCementLevel(PNode* levelRecord);
  static constexpr const char* kCementStartItems[] = {"EarthquakeBombItem",
                                                      "PlaceableNailsDetour",
                                                      "PlaceableOilSplash",
                                                      "ControllableCar",
                                                      "PlaceableExplosiveBarrel",
                                                      "ControllableRollingBall",
                                                      "PlaceableJumpPad",
                                                      "AsteroidHail",
                                                      "CarMagnet",
                                                      "CarSwarm"};

  const char* GetLevelName() const { return m_levelName.c_str(); }
  void SetLevelName(const char* name) { m_levelName = name; }
  const char* GetLayerName() const { return m_layerName.c_str(); }
  void SetLayerName(const char* name) { m_layerName = name; }
  int GetMissionType() const { return m_missionType; }
  void SetMissionType(int type) { m_missionType = type; }
  float GetMissionFailedTimeoutSecs() const { return m_timeout; }
  int GetContractReward() const { return m_contractReward; }
  void SetContractReward(int reward) { m_contractReward = reward; }
  PStdArray<int>& GetRankScores() { return m_rankScores; }
  const PStdArray<int>& GetHintFailCounts() const { return m_hintFailCounts; }
  int GetUnlocked() const { return m_unlocked; }
  int GetNumStarsToUnlock() const { return m_numStarsToUnlock; }
  void SetNumStarsToUnlock(int stars) { m_numStarsToUnlock = stars; }
  const char* GetLevelSkinName() const { return m_levelSkinName.c_str(); }
  void SetLevelSkinName(const char* name) { m_levelSkinName = name; }
  int GetHighMemoryNeeded() const { return m_highMemoryNeeded; }
  int GetNoLeaderboards() const { return m_noLeaderboards; }
  void SetHighMemoryNeeded(int on) { m_highMemoryNeeded = on; }
  PStringArray& GetUnlockedExtras() { return m_unlockedExtras; }
  PBaseArray<PMissionItem>& GetStartItems() { return m_startItems; }
  // The start item selected when the mission begins.
  const char* GetFirstSelectedItem() const { return m_firstSelectedItem.c_str(); }
  // The level-editor level record the mission belongs to, or null (not owned).
  PNode* GetLevelRecord() const { return m_levelRecord.Get(); }
  // While set, the dialog HUD queues no named dialog (not persisted).
  int GetNoDialogs() const { return m_noDialogs; }
  void SetNoDialogs(int on) { m_noDialogs = on != 0 ? 1 : 0; }
  void SetLevelRecord(PNode* record) { m_levelRecord = record; }
  // The mission holds no score above 0 in the current profile (true without one).
  bool HasNoScore() const;
  // The current profile has the mission's city unlocked and either its stars there reach
  // NumStarsToUnlock or a score above 0 for the mission.
  bool IsUnlocked() const;
  void SetUnlocked(int on) { m_unlocked = on; }

 private:
  friend struct PNodeDescriptionOf<POstrelMission>;
  PString m_levelName;
  PString m_layerName;
  int m_missionType = 1;
  float m_timeout = kDefaultTimeout;
  int m_contractReward = kDefaultContractReward;
  int m_startItemType = 0;
  int m_startItemCost = 0;
  int m_startItemQuantity = 0;
  PStdArray<int> m_rankScores;
  int m_unlocked = 0;
  int m_numStarsToUnlock = 0;
  PString m_firstSelectedItem;
  PString m_levelSkinName;
  int m_platformExclusive = 0;
  PStdArray<int> m_hintFailCounts;
  int m_reserved = 1;
  int m_coinCount = 0;  // as stored; "CoinCount" answers -1
  PStringArray m_unlockedExtras;
  int m_noLeaderboards = 0;
  int m_highMemoryNeeded = 0;
  PBaseArray<PMissionItem> m_startItems;  // owned
  PNodeHandle<PDNode> m_registeredListener;
  int m_registeredEventId = 0;
  PNodeHandle<PNode> m_levelRecord;
  int m_noDialogs = 0;
};

// A city of a campaign with its missions in play order.
class POstrelCity : public PNode {
  PNODE_CLASS(POstrelCity, PNode)

 public:
  ~POstrelCity() override;

  // Copies the unlock values, not the missions.
  PNode* Clone(PNode* target) override;

  // 0: a plain city ranks nothing itself.
  virtual int GetRankIndex(int score) { return 0; }
  // Three stars a mission.
  virtual int GetMaxStars() { return 3 * m_missions.GetCount(); }

  // The text of "/global/cities/<name>/name" when it is not empty, else the node name.
  const char* GetDisplayName() const;
  // Removes, cleans up and deletes the mission at index (nothing outside the list) and lowers
  // MissionsToUnlockNext by 3, not below 0; a negative value is left as it is.
  void RemoveMission(int index);

  int GetUnlocked() const { return m_unlocked; }
  int GetMissionsToUnlockNext() const { return m_missionsToUnlockNext; }
  void SetMissionsToUnlockNext(int count) { m_missionsToUnlockNext = count; }
  int GetUnlockSpacebuckReward() const { return m_unlockSpacebuckReward; }
  PBaseArray<POstrelMission>& GetMissions() { return m_missions; }

 private:
  friend struct PNodeDescriptionOf<POstrelCity>;
  int m_unlocked = 0;
  int m_missionsToUnlockNext = 0;
  int m_reserved = 0;
  int m_unlockSpacebuckReward = 0;
  PBaseArray<POstrelMission> m_missions;  // owned
};

// An offer of the spacebuck store, named by its node name.
class POstrelStoreItem : public PStateMachine {
  PNODE_CLASS(POstrelStoreItem, PStateMachine)

 public:
  ~POstrelStoreItem() override;

  // Copies SpacebuckCost only.
  PNode* Clone(PNode* target) override;

  int GetSpacebuckCost() const { return m_spacebuckCost; }
  int GetInstantUse() const { return m_instantUse; }
  PBaseArray<PMissionItem>& GetCreditedItems() { return m_creditedItems; }

 private:
  friend struct PNodeDescriptionOf<POstrelStoreItem>;
  int m_spacebuckCost = 0;
  int m_instantUse = 0;
  PBaseArray<PMissionItem> m_creditedItems;  // owned
};

// A multiplier for the points of the kind its node name names.
class PScoreParam : public PNode {
  PNODE_CLASS(PScoreParam, PNode)

 public:
  PNode* Clone(PNode* target) override;

  // points x Multiplier + 0.5, truncated toward zero.
  int Apply(int points) const;

  float GetMultiplier() const { return m_multiplier; }
  void SetMultiplier(float multiplier) { m_multiplier = multiplier; }

 private:
  friend struct PNodeDescriptionOf<PScoreParam>;
  float m_multiplier = 1.0f;
};

// The free-play lock of the item its node name names: lifted by finishing the campaign
// mission MissionName at rank index MissionRank or better.
class PLockedFreeplayItem : public PBehaviour {
  PNODE_CLASS(PLockedFreeplayItem, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;

  const char* GetMissionName() const { return m_missionName.c_str(); }
  int GetMissionRank() const { return m_missionRank; }
  // The profile's lifted locks (UnlockedUnlockables) do not hold this record's name; true
  // for no profile.
  bool IsLocked(const PKWProfile* profile) const;

 private:
  friend struct PNodeDescriptionOf<PLockedFreeplayItem>;
  PString m_missionName;
  int m_missionRank = 0;
};
