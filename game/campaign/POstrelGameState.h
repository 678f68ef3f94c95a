#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/game/PAchievement.h"
#include "game/campaign/PCheatHelper.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PGameState.h"

// The game's game state ("GameState"): the mission catalogue and the cheat list it embeds,
// the game's configuration lists (free-play locks, the spacebuck store, the achievements on
// the other platforms), and the choice of the first level: a start mission, a start campaign
// or the game module's own choice. Main thread only.
class POstrelGameState : public PGameState {
  PNODE_CLASS(POstrelGameState, PGameState)

 public:
  static constexpr int kJniMessageReceived = 40001;
  static constexpr const char* kMainLevel = "main";
  static constexpr const char* kMobileOnlyOffer = "IncreaseCollectSpeed";
  // The level record of the mobile editor, played when the start level names it.
  static constexpr const char* kMobileEditorLevel = "editorm";
  // The level the level editor starts with when no start level is named.
  static constexpr const char* kNewCementLevel = "newLevel";
  static constexpr const char* kLoadingText = "/global/loading";

  ~POstrelGameState() override;

  // Event 40001 (any group) opens the black-cow market; then the base's handling.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The achievements (not on the PC, unless binaries are created), the level infos, the
  // mission catalogue, the free-play locks and the store, then the base's initialisation.
  void Init() override;
  // Started with "-distro": DestroyTexturesOnRemoveLevel from the low-memory flag (logged)
  // and the distribution data. Then StartCampaign and StartMission when set (an unknown
  // mission is logged and the base chooses); else the start level "editorm" plays the mobile
  // editor level; else with StartCement the level editor starts (StartCementLevel); else the
  // base's choice. The black-cow market is open afterwards.
  void ChooseStartLevel() override;
  // The record "editorm" from the player's custom levels, in play mode 3, marked custom and
  // listed, its mission current. False (logged) when it cannot be read.
  bool StartMobileEditorLevel();
  // The level of the level editor: the settings' load level, else the start level, else
  // "newLevel"; a level record of that name in the level list, else the built-in record file,
  // else the player's own (then custom), else a new level; listed. The loading title names
  // it, its mission becomes current and the game state plays a level of the level editor.
  bool StartCementLevel();
  // While any binaries load: the layer and character dictionaries are read exactly when the
  // current mission plays no level-editor level and no editor level is started (the
  // character dictionary only when the level's folder holds one: without it no character
  // would load); then the base's.
  void SetCurrentLevel(PLevelInfo* info) override;
  // The base's answer, and also while the current mission plays a level of the level editor
  // (a level record: the player's own or one downloaded from the workshop).
  bool PlaysOutsideContent() const override;
  // The distribution data, DestroyTexturesOnRemoveLevel from the low-memory flag (logged),
  // then the level "main".
  void StartDefaultLevel() override;
  // The level "main".
  void StartFirstLevel() override;
  // The base's layers, then the current mission's level location and layers; while a level of
  // the level editor plays, the game's editor level location named after the level, in the
  // level's main group, with its character dummies (StartCement set again).
  void OnLevelLoaded(PLevel& level) override;
  // FindMissionByLevelName.
  PNode* FindMissionForLevel(const char* name) override;
  // A level record whose mission names a layer gets that layer in its Layers (once) and the
  // mission's LayerName emptied; the record's own edit layer leaves its Layers.
  void PrepareLevelRecord(PLevelInfo* record) override;
  // The first level info of that node name; null when none has it.
  PLevelInfo* FindLevelInfo(const char* name);

  // The first mission whose LevelName, or else node name, equals name; null when none does.
  POstrelMission* FindMissionByLevelName(const char* name);
  // StartCement is set and the Steam layer runs: a level of the level editor is played.
  static bool StartsCementLevel();

  POstrelMissionManager& GetMissionManager() { return m_missionManager; }
  PKWProfileManager& GetProfileManager() { return m_profileManager; }
  PCheatHelper& GetCheatHelper() { return m_cheats; }

  const char* GetStartMission() const { return m_startMission.c_str(); }
  void SetStartMission(const char* name) { m_startMission = name != nullptr ? name : ""; }
  const char* GetStartCampaign() const { return m_startCampaign.c_str(); }
  void SetStartCampaign(const char* name) { m_startCampaign = name != nullptr ? name : ""; }
  // Missions can always fail: 0 whatever was set.
  int GetDisableMissionFail() const { return 0; }
  void SetDisableMissionFail(int on) { m_disableMissionFail = on; }
  int GetShowHelp() const { return m_showHelp; }
  void SetShowHelp(int on) { m_showHelp = on; }
  PBaseArray<PLockedFreeplayItem>& GetUnlockables() { return m_unlockables; }
  PBaseArray<POstrelStoreItem>& GetStoreItems() { return m_storeItems; }
  PBaseArray<PAchievement>& GetAchievements() { return m_achievements; }
  float GetDayCycleTime() const { return m_dayCycleTime; }
  void SetDayCycleTime(float time) { m_dayCycleTime = time; }
  int GetEnableBlackCowMarket() const { return m_enableBlackCowMarket; }
  void SetEnableBlackCowMarket(int on) { m_enableBlackCowMarket = on; }
  void SetStartGameplayMode(int mode) { m_missionManager.SetPlayMode(mode); }
  // Toggle 7 of the cheat list: off.
  int GetAllFreeplayItems() const;
  void SetAllFreeplayItems(int on);

 private:
  friend struct PNodeDescriptionOf<POstrelGameState>;
  // DestroyTexturesOnRemoveLevel becomes the low-memory flag (logged at level 3).
  static void DestroyTexturesWhenLowOnMemory();
  POstrelMissionManager m_missionManager;
  PKWProfileManager m_profileManager;
  PCheatHelper m_cheats;
  PString m_startMission;
  PString m_startCampaign;
  int m_disableMissionFail = 0;
  int m_showHelp = 1;
  PBaseArray<PLockedFreeplayItem> m_unlockables;  // owned
  float m_dayCycleTime = 0.3f;
  PBaseArray<POstrelStoreItem> m_storeItems;  // owned
  int m_enableBlackCowMarket = 0;
  PBaseArray<PAchievement> m_achievements;  // owned
};

// The current game state when it is the game's, else null.
POstrelGameState* GetOstrelGameState();
