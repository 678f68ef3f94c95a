#pragma once
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelRecords.h"

class PAniPlayer;
class PCamera;
class PCharacter;
class PController;
class PGroup;
class PLevel;
class PLevelPhysics;
class PMenuCharacter;
class PNode;
class POstrelCamera;
class POstrelCursor;
class PSoundFX;

// The level location of one mission: the state machine that leads from the intro cutscene
// and the briefing through the gameplay, the completion or failure, the results and rewards
// to the end dialog, then back to the menus or on to the credits. It owns the army countdown
// (the mission's time limit), the pause and store access, the queue of reward dialogs and the
// link between the HUD menus and the mission's progress events. Every mission's location is a
// subclass (action, puzzle, survival). Main thread only.
class PMissionLevelLocation : public POstrelLevelLocation {
  PNODE_CLASS(PMissionLevelLocation, POstrelLevelLocation)

 public:
  enum {
    INTRO_CUTSCENE = 0,
    BRIEFING = 1,
    GAMEPLAY_START = 2,
    GAMEPLAY_PAUSED = 3,
    COMPLETION_CUTSCENE = 4,
    MISSION_COMPLETED = 5,
    MISSION_FAILED = 6,
    RESULTS = 7,
    LEADERBOARDS = 8,
    MISSION_REWARD = 9,
    MISSION_END_DIALOG = 10,
    MISSION_FINISHED = 11,
    GO_TO_CREDITS = 12,
    kStateCount = 13,
  };
  // The play controller's buttons the states read.
  enum {
    kButtonAdvance = 78,
    kButtonBack = 88,
    kButtonStore = 95,
    kButtonClick = 23,
    kButtonReplay = 76
  };
  static constexpr float kArmyWarningTime = 20.0f;
  static constexpr float kFailureAfterArmy = -10.0f;
  static constexpr float kEndDialogAfterFailure = 25.0f;
  static constexpr float kMissileDelayMin = 0.5f;
  static constexpr float kMissileDelayMax = 0.8f;
  static constexpr const char* kMissionLayer = "commonMissionLayer";
  static constexpr const char* kCommonLayer = "commonLayer";
  static constexpr const char* kPauseBloom = "pauseBloom";
  static constexpr const char* kBaseBloom = "bloomBaseEffect|bloom";
  // The cutscene characters of the level: the intro, the completion, the announcer.
  static constexpr const char* kIntroCharacter = "missionIntroCutscene";
  static constexpr const char* kCompletedCharacter = "missionCompleted";
  static constexpr const char* kAnnouncerCharacter = "missionAnnouncer";
  static constexpr const char* kIntroClip = "missionIntro";
  static constexpr float kIntroFramesPerSecond = 40.0f;
  // Past this time the intro has shown enough for the briefing to take over.
  static constexpr float kIntroShownTime = 0.8f;

  // The 13 states with their allowed next states; the editor's test-play flag is kept and
  // reset to 0.
  PMissionLevelLocation();
  ~PMissionLevelLocation() override;

  // The base; the post-physics registration, the listeners on the mission, itself and the
  // global eItemUsed, the failure marker hidden.
  void PreInitOnce(PDNode* group) override;
  // The base; the menus, their listeners, the mission started, the sounds, the profile's
  // unlock events.
  void InitOnce(PDNode* group) override;
  // The base; the level physics' events, the army dialogs, the bloom effects.
  void PostInitOnce(PDNode* group) override;
  // The base (the menus active); the first activation begins the mission with INTRO_CUTSCENE.
  void OnActivate() override;
  // The first frame's detail visibility, the ambient volume, the controller's buttons by
  // state, the base, the level editor's replay button.
  void FrameMove(float dt) override;
  // The queued failure markers, then the army countdown while the gameplay runs.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;
  // Every registration of InitOnce, PreInitOnce and PostInitOnce removed, then the base.
  void FinalCleanup() override;

  PMissionLevelLocation* GetMissionLevelLocation() override { return this; }

  // The gameplay has started and the state is neither COMPLETION_CUTSCENE nor MISSION_FAILED.
  bool IsGameplayRunning() const override;
  // The gameplay camera moves while the gameplay runs.
  bool CanControlCamera() override { return IsGameplayRunning(); }
  PCharacter* GetAnnouncer() const;
  // From GAMEPLAY_PAUSED the previous state first; the game paused; INTRO_CUTSCENE for a
  // custom item level, else BRIEFING, through the "blank" fade; the ending flag cleared.
  virtual void RestartMission();
  virtual bool CanOpenStore();
  virtual void SetAutoStartValue(int value) { m_autoStart = value; }
  // Where the main menu comes back: 10 for a level editor level, 5 with a pending city, else 6.
  virtual void SetMainMenuReturnState();
  virtual void StartArmyCountdown();
  // With the editor's test play: back to the editor; else to the main menu without mission.
  virtual void LeaveMission();
  virtual bool IsArmyCountdownActive();
  virtual void PrepareMission(POstrelMission* mission);
  virtual void OnArmyArrived();
  // The results copied and shown, the campaign rewards, the unlocked free-play items.
  virtual void ShowResults();
  virtual float GetArmyWarningTime() { return kArmyWarningTime; }
  virtual bool HasArmyTimeLeft() { return m_remaining > 0.0f; }
  virtual void EndMission();
  virtual const char* GetMissionFailedRefName() { return "missionFailedRef"; }

  // The countdown's set-up: not suppressed re-arms it with the mission's time limit.
  void SetArmyCountdownSuppressed(bool suppressed);
  // The mission layer's missiles: how many, how many are left to launch, whether one flies.
  int GetMissileCount() const { return int(m_missiles.size()); }
  int GetUnreleasedMissiles() const { return m_unreleased; }
  bool IsMissileActive() const;
  PDNode* GetMissile(int i) const;
  // The next unreleased missile that is not active flies at the UFO; false when none did.
  bool ReleaseNextMissile();
  bool IsArmyOverdue() const { return !m_suppressed && m_remaining < 0.0f; }
  // The store while paused (the black-cow market's closed dialog when it is locked).
  void OpenStore();
  void UpdateArmyCountdown(float dt);

  // The rewards: the result events of a completed mission, the campaign's achievements and
  // extras, the collected rewards' next state, the next reward dialog, the black-cow market.
  void ThrowResultEvents();
  void GrantCampaignRewards();
  void CollectRewards();
  void ShowNextReward();
  // The rewards are through: the credits when this mission completed the campaign, else the
  // end dialog.
  void FinishRewards();
  void CheckBlackCowMarket();

  // Shown at the camera-facing ground point when the physics is ready, else queued.
  void FocusOnFailureMarker(PNode* node);
  // The mission layer's animation player and the cutscene characters with their players.
  void SetUpCutscenes();
  PAniPlayer* GetMissionLayerPlayer() const;
  // The level's layer the mission names (null when absent).
  PGroup* GetMissionLayer() const;
  PAniPlayer* GetIntroPlayer() const;
  PCharacter* GetIntroCharacter() const;
  PCharacter* GetCompletedCharacter() const;

  // Hides the characters and decals a reduced device does without, shows them otherwise.
  void ApplyDetailVisibility();
  // On a physics reset: the failure marker hidden, the inventory and the mission prepared
  // again.
  void ResetMission();

  float GetRemainingSeconds() const { return m_remaining; }
  float GetElapsedSeconds() const { return m_elapsed; }
  bool IsCountdownStarted() const { return m_countdownStarted; }
  bool IsCountdownSuppressed() const { return m_suppressed; }
  bool IsEnding() const { return m_ending; }
  int GetAutoStartValue() const { return m_autoStart; }
  PStringArray& GetRewardQueue() { return m_rewardQueue; }
  const SMissionDialog& GetArmyComingDialog() const { return m_armyComing; }
  const SMissionDialog& GetArmyArrivedDialog() const { return m_armyArrived; }
  const SMissionDialog& GetArmyAlmostArrivedDialog() const { return m_armyAlmostArrived; }
  POstrelMission* GetMission() const { return m_mission.Get(); }
  PNode* GetFailureMarker() const { return m_failureMarker.Get(); }
  // The mission total the points HUD last announced.
  int GetMissionPoints() const { return m_missionPoints; }

  // The menus of the level location by their own type, found at InitOnce (null when absent).
  enum MenuSlot {
    kPauseMenu,
    kHelpMenu,
    kLeaderboardsMenu,
    kBriefingMenu,
    kResultsMenu,
    kEndDialogMenu,
    kPointsHUD,
    kPlaceItemsHUD,
    kDialogHUD,
    kInGameMenu,
    kCustomItemLevelMenu,
    kStoreMenu,
    kOptionsMenu,
    kContextHUD,
    kMenuSlotCount,
  };
  PMenuCharacter* GetMenu(MenuSlot slot) const;
  // The level location's menus looked up again.
  void FindMenus();

  // The global gameplay-running value the vehicles read.
  static bool IsGlobalGameplayRunning();

  // The gameplay camera's background colour, saved at PostInitOnce (its initial value) and set
  // on the current camera every frame; the rain blends it towards its rainy colour.
  const PVec4& GetBackgroundColour() const { return m_backgroundColour; }
  void SetBackgroundColour(const PVec4& colour) { m_backgroundColour = colour; }
  const PVec4& GetInitialBackgroundColour() const { return m_initialBackgroundColour; }
  bool HasBackgroundColour() const { return m_hasBackgroundColour; }

 protected:
  void SetStoreTarget(PMenuCharacter* target);
  // The army countdown's remaining time set as it stands (no dialog, no restart).
  void SetRemainingSeconds(float seconds) { m_remaining = seconds; }
  // The mission has ended for good: the ended flag set and the gameplay stopped.
  void MarkEnded();
  PMenuCharacter* GetStoreTarget() const { return m_storeTarget.Get(); }
  // Whether the game's window is minimised (the gameplay then pauses).
  virtual bool IsWindowMinimised();

 private:
  void EnterState(int state);
  void LeaveState(int state);
  void OnMenuClosed(PDNode* menu);
  void HandleButtons(PController* controller);
  void ReplayEditorLevel(PController* controller);
  void ApplyAmbientVolume();
  void ConfigureArmyDialogs();
  void HidePausedMenus();
  void ShowPausedMenus();
  void PlaySound(PSoundFX* sound);
  void RewindIntro();
  void ShowAnnouncer();
  // The explosions of the level's characters report to the location.
  void ListenToExplosions(PDNode* node);
  // One sky: the first sky cube without its mirror ring, the others hidden.
  void HideExtraSkies();
  // The gameplay camera's background colour saved; then, each frame, set on the current camera.
  void SaveBackgroundColour();
  void ApplyBackgroundColour();
  // The registrations the location made, removed.
  void RemoveListeners();
  PLevelPhysics* GetPhysics() const;

  PNodeHandle<PMenuCharacter> m_menus[kMenuSlotCount];
  PNodeHandle<PMenuCharacter> m_storeTarget;
  PNodeHandle<POstrelMission> m_mission;
  PNodeHandle<PNode> m_profile;     // the profile whose unlock events the location hears
  PNodeHandle<PDNode> m_inventory;  // the inventory whose item events the location hears
  PNodeHandle<PNode> m_failureMarker;
  PNodeHandle<PNode> m_pauseBloom;
  PNodeHandle<PNode> m_baseBloom;
  PNodeHandle<PNode> m_bloomBeforePause;
  PNodeHandle<PLevelPhysics> m_physics;
  PNodeHandle<PGroup> m_missionLayer;
  PNodeHandle<PAniPlayer> m_layerPlayer;
  PNodeHandle<PCharacter> m_introCharacter;
  PNodeHandle<PCharacter> m_completedCharacter;
  PNodeHandle<PCharacter> m_announcer;
  PNodeHandle<POstrelCursor> m_cursor;
  PNodeHandle<POstrelCamera> m_camera;
  PNodeHandle<PAniPlayer> m_introPlayer;
  PNodeHandle<PAniPlayer> m_announcerPlayer;
  PNodeHandle<PAniPlayer> m_completedPlayer;
  PNodeHandle<PNode> m_completionCamera;
  PNodeHandle<PGroup> m_postPhysicsGroup;
  PBaseArray<PNode> m_queuedMarkers;
  std::vector<PNodeHandle<PDNode>> m_explosions;  // heard for eExplosionTriggered
  PBaseArray<PMenuCharacter> m_hiddenMenus;
  PSoundFX* m_finishSuccessful = nullptr;
  PSoundFX* m_armyArrives = nullptr;
  SMissionDialog m_armyComing;
  SMissionDialog m_armyArrived;
  SMissionDialog m_armyAlmostArrived;
  PStringArray m_rewardQueue;
  bool m_countdownStarted = false;
  bool m_suppressed = false;
  float m_remaining = 0.0f;
  float m_elapsed = 0.0f;
  float m_releaseTimer = 0.0f;
  std::vector<PNodeHandle<PDNode>> m_missiles;  // of "commonMissionLayer", in layer order
  int m_unreleased = 0;
  bool m_gameplayRunning = false;
  bool m_ending = false;
  int m_autoStart = 0;
  bool m_allMissionsCompleted = false;
  bool m_firstFrame = true;
  PVec4 m_backgroundColour{0.0f, 0.0f, 0.0f, 1.0f};
  PVec4 m_initialBackgroundColour{0.0f, 0.0f, 0.0f, 1.0f};
  bool m_hasBackgroundColour = false;
  bool m_helpOptionMade = false;
  int m_missionPoints = 0;
  int m_editorTest = 0;
};

// The editor's test-play flag: set by the game's editor location when it starts a test play
// of the edited level; a mission location keeps it and resets it to 0.
int GetEditorTestPlay();
void SetEditorTestPlay(int on);
