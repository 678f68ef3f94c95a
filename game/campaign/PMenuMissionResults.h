#pragma once
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"

#include "anim/play/PAniPlayer.h"
#include "scene/nodes/PObjSwitch.h"

struct SMissionResults;

// The results of a mission: from the points HUD's record it adds the bonuses for the contract,
// the remaining time, the unused items and the survived missions to the game points, shows
// each in its row, stores the score in the profile, shows the rank earned with a hint on the
// next one, credits the score to the spacebucks account and counts the account up. The
// advance button (or the "continue" command) closes it. Main thread only.
class PMenuMissionResults : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionResults, PMenuCharacter)

 public:
  static constexpr int kAdvanceButton = 78;
  static constexpr int kLeaderboardsState = 8;
  static constexpr int kTimePointsPerSecond = 1000;
  static constexpr int kItemBonus = 25000;
  static constexpr int kSurvivalMissionBonus = 100000;
  static constexpr float kCountUpSeconds = 1.5f;
  static constexpr float kShowFramesPerSecond = 30.0f;
  static constexpr float kIdleFramesPerSecond = 20.0f;
  static constexpr int kCreditsUnit = 1000000;
  // The player runs while the game holds animations.
  static constexpr int kRunsWhileHeld = 4;
  static constexpr const char* kCappedRank = "rank0BlackCow";

  PNode* Clone(PNode* target) override;
  // The listener on the game state removed, then the base's.
  void FinalCleanup() override;
  // The rank switch, the player, the account text when the account is in use, the credits
  // shown; listens to the game state for eBlackCowItemUsed.
  void InitOnce(PDNode* group) override;
  // While enabled: the advance press, the ranking idle clip and the account's count-up;
  // then the base's.
  void FrameMove(float dt) override;
  // eBlackCowItemUsed caps the score; "leaderboards" and "continue" close the screen.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // Adds the bonuses of the record to its total, shows the rows, stores the score and the
  // rank and credits the account (see the .cpp). The record's total is the final score after.
  void ShowResults(SMissionResults& results);
  // The row's count and points texts ("txt<name>Count", "txt<name>Points").
  void ShowRow(const char* name, int count, int unit, int points);
  // The leaderboards may follow the results.
  bool CanShowLeaderboards();

  bool IsCapped() const { return m_capped; }
  float GetCreditsShown() const { return m_creditsShown; }
  float GetCreditsRate() const { return m_creditsRate; }

  // The time bonus of a time count in hundredths of a second: 1000 points a second, the
  // seconds taken as a single-precision float and the points truncated.
  static int TimePoints(int timeCount);

 private:
  // Closes the screen; the leaderboards follow when they can.
  void Close();
  void ShowAccount();

  PNodeHandle<PObjSwitch> m_rankSwitch;
  PNodeHandle<PAniPlayer> m_player;
  PNodeHandle<PObject> m_accountText;
  PNodeHandle<PDNode> m_listenedState;
  float m_creditsShown = 0.0f;
  float m_creditsRate = 0.0f;
  bool m_capped = false;
};
