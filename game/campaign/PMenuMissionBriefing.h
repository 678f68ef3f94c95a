#pragma once
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"

class PObject;
class POstrelMission;

// The contract shown while a mission is briefed: the mission's name, its contract price and,
// in the campaign, a hint chosen by how often the player failed the mission. The advance
// button signs it; once the signing clip has played (or a second press skipped it) the
// mission's level location goes on to GAMEPLAY_START. Main thread only.
class PMenuMissionBriefing : public PMenuCharacter {
  PNODE_CLASS(PMenuMissionBriefing, PMenuCharacter)

 public:
  static constexpr int kAdvanceButton = 78;
  static constexpr int kGameplayStart = 2;
  static constexpr const char* kIdleClip = "startIdle";
  static constexpr const char* kSignClip = "signIt";
  static constexpr const char* kNoName = "no text key found!";

  PNode* Clone(PNode* target) override;
  // The base pass, then the texts "txtMissionName" and "txtGoal".
  void PostInitOnce(PDNode* group) override;
  // While enabled: the signing by the advance button (see the .cpp); then the base's.
  void FrameMove(float dt) override;
  // The base's; on showing, "startIdle" loops unless a clip plays.
  void OnStateChanged() override;

  // The mission's name, its contract price and its hint.
  void ShowMission(POstrelMission* mission);
  // Plays "signIt" once.
  void SignContract();
  // The highest index whose fail count is at most failures; -1 when there is none.
  static int ChooseHint(const POstrelMission& mission, int failures);

 private:
  // The active controller's advance press, consumed; false when there was none.
  static bool TakeAdvancePress();
  // The mission level location goes on to GAMEPLAY_START with the "blank" fade.
  static void StartGameplay();

  PNodeHandle<PObject> m_nameText;
  PNodeHandle<PObject> m_goalText;
};
