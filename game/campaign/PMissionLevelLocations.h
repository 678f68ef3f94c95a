#pragma once
#include "core/PBaseArray.h"
#include "engine/PNodeHandle.h"
#include "engine/PNodePlain.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/nodes/PObject.h"

class PItemController;
class PInventoryItem;
class PNode;
class PPlaceItemsAction;
class PPlaceItemsGameplay;
class PPlaceItemsPuzzle;

// The place-items gameplay of the location's group: its child "placeItemsGameplay".
PPlaceItemsGameplay* FindPlaceItemsGameplay(PDNode* group);

// The level location of puzzle missions: the player sets the level up and the chain reaction
// runs in GAMEPLAY_RUNNING; the puzzle's place-items gameplay follows the mission's states and
// the army countdown runs only during the chain reaction. Main thread only.
class PPuzzleLevelLocation : public PMissionLevelLocation {
  PNODE_CLASS(PPuzzleLevelLocation, PMissionLevelLocation)

 public:
  enum { GAMEPLAY_RUNNING = 13 };

  PPuzzleLevelLocation();
  PNode* Clone(PNode* target) override;
  // The place-items gameplay found, then the base.
  void InitOnce(PDNode* group) override;
  void OnStateChanged() override;
  // The base, then the gameplay collects the level's items.
  void PrepareMission(POstrelMission* mission) override;
  // The gameplay is in its chain reaction.
  bool IsArmyCountdownActive() override;

  PPlaceItemsGameplay* GetPlaceItemsGameplay() const;

 private:
  PNodeHandle<PPlaceItemsGameplay> m_gameplay;
};

// The level location of action missions: the player places the inventory's items
// (ACTION_PLACEMENT) and takes direct control of an item's controller (CONTROL_ITEM) while
// the action place-items gameplay follows the mission's states. It pulses the buildings'
// highlight until the gameplay starts, browses the inventory on two keys and, in play mode 3,
// places and saves the player's custom item levels. The newest one is the global one. Main
// thread only.
class PActionLevelLocation : public PMissionLevelLocation {
  PNODE_CLASS(PActionLevelLocation, PMissionLevelLocation)

 public:
  enum { ACTION_PLACEMENT = 13, CONTROL_ITEM = 14 };
  // Inventory browsing: previous and next option, blocked while 11 or 83 is held.
  static constexpr int kPreviousOption = 85;
  static constexpr int kNextOption = 86;
  static constexpr int kBrowseBlockA = 11;
  static constexpr int kBrowseBlockB = 83;
  static constexpr int kRemoteLevelType = 19;

  PActionLevelLocation();
  ~PActionLevelLocation() override;
  static PActionLevelLocation* GetGlobal();

  PNode* Clone(PNode* target) override;
  // The gameplay, the context HUD, the HUD item menu; the input-controls event; the base.
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMove(float dt) override;
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  void RestartMission() override;
  bool CanOpenStore() override;
  void SetAutoStartValue(int value) override { SetAutoStartValue(value, false); }
  void SetAutoStartValue(int value, bool restart);
  bool IsArmyCountdownActive() override;
  void PrepareMission(POstrelMission* mission) override;
  void OnArmyArrived() override;

  void SetCustomItemLevel(PNode* level);
  void RestartWithCustomItemLevelMenu();
  void SetBuildingHighlight(float value);
  void ShowHudMenus();
  void HideHudMenus();

  PPlaceItemsAction* GetPlaceItemsGameplay() const;
  // The HUD item menu chosen for the input controls (null when the level has none).
  PMenuCharacter* GetHudItemMenu() const { return m_hudItem.Get(); }
  PItemController* GetStartController() const;
  PItemController* GetControlledController() const;
  PNode* GetCustomItemLevel() const { return m_customItemLevel.Get(); }
  bool GetApplyLevel() const { return m_applyLevel; }
  float GetBuildingHighlight() const { return m_highlight; }
  bool IsHighlightPulsing() const { return m_highlightPulse; }
  bool GetFirstHelp() const { return m_firstHelp; }

  // The time the highlight pulse reads (seconds); tests set a clock.
  static void SetClock(float (*now)());

 private:
  void SaveCustomItemLevel();
  void ChooseHudItemMenu();
  void SetApplyLevelFromCustomLevel();
  void ShowFirstHelp();
  PLevelPhysics* LevelPhysics() const;

  PNodeHandle<PPlaceItemsGameplay> m_gameplay;
  PNodeHandle<PItemController> m_startController;
  PNodeHandle<PItemController> m_controlled;
  PInventoryItem* m_reselect = nullptr;
  PNodeHandle<PNode> m_customItemLevel;
  PNodeHandle<PMenuCharacter> m_hudItem;
  PBaseArray<PMenuCharacter> m_hudMenus;
  PNodeHandle<PNode> m_optionsMaster;
  bool m_applyLevel = false;
  bool m_firstHelp = true;
  float m_highlight = 0.0f;
  bool m_highlightPulse = true;
  bool m_listensToSettings = false;
};

class PMenuSurvivalMissionResults;

// The level location of a survival mission: an action location whose army countdown is set
// back to the mission's full time whenever the player scores, shown only in its last 10 s.
// A completed mission leads through the survival results to the next mission of the city
// (after the last, the first again); the run ends when the army arrives or the player ends
// it, in SURVIVAL_RESULTS with the run's results. Restarting the run (RESTART_CITY) resets
// the run and reloads the level. Main thread only.
class PSurvivalLevelLocation : public PActionLevelLocation {
  PNODE_CLASS(PSurvivalLevelLocation, PActionLevelLocation)

 public:
  enum { RESTART_CITY = 15, SURVIVAL_RESULTS = 16 };
  static constexpr float kSurvivalWarningTime = 10.0f;
  // The front end's city selection, where a run's end returns.
  static constexpr int kSelectCityState = 5;

  PSurvivalLevelLocation();
  PNode* Clone(PNode* target) override;
  // A points award refills the running countdown; the results screen's closing in
  // SURVIVAL_RESULTS collects the rewards; the rest to the action location.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The action location's, then the survival results screen among the menus.
  void PostInitOnce(PDNode* group) override;
  void OnStateChanged() override;

  // To RESTART_CITY with the "loading" fade.
  void RestartMission() override;
  // Always the city selection.
  void SetMainMenuReturnState() override;
  // After the run's end as the mission location; else the city's next mission becomes
  // current and the run goes on.
  void LeaveMission() override;
  // The survival results screen enabled.
  void ShowResults() override;
  float GetArmyWarningTime() override { return kSurvivalWarningTime; }
  // Shown only in the countdown's last 10 s.
  bool HasArmyTimeLeft() override;
  // To SURVIVAL_RESULTS.
  void EndMission() override;
  const char* GetMissionFailedRefName() override { return "survivalEndedRef"; }

  PMenuSurvivalMissionResults* GetSurvivalResultsMenu() const;

 private:
  void ShowRunResults();

  PNodeHandle<PMenuCharacter> m_survivalResults;
};
