#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "gamemodule/PMenuCharacter.h"

class ILeaderboardAPI;
class PMenuItem;
class PObject;
class POstrelMission;

// One board of the leaderboards menu, named after its kind ("score" or "time"): a world and a
// friends list from the leaderboard service, the one the shared friends flag picks shown in
// the rows of its panel "<kind>Leaderboard" ("scoreText%d", "nameText%d", "placesText%d",
// "avatarIcon%d" for the rows 1 to 5). Main thread only.
class PLeaderboard : public PBehaviour {
  PNODE_CLASS(PLeaderboard, PBehaviour)

 public:
  static constexpr int kRows = 5;

  ~PLeaderboard() override;
  PNode* Clone(PNode* target) override;
  // The behaviour's; the panel of the owner and its title.
  void InitOnce(PDNode* group) override;

  // Asks for the lists of the board (uploading value first when submit and value >= 1). The
  // lists already downloaded for the same name are reused unless a result is submitted. False
  // when the service gives no lists.
  bool Request(const char* name, int value, bool submit);
  // Row 1 "Loading", the other rows empty, avatars hidden.
  void ShowLoading();
  // Ticks the lists; fills the rows once the shown list has its results.
  void Update(float dt);
  void FillRows();

  // A value as its row shows it: hundredths of a second for the board "time" ("12.34s"), "$"
  // and grouped digits for the others.
  static PString FormatScore(const char* kind, int value);

  const char* GetBoardName() const { return m_boardName.c_str(); }
  ILeaderboardAPI* GetGlobalList() const { return m_global; }
  ILeaderboardAPI* GetFriendsList() const { return m_friends; }
  ILeaderboardAPI* GetCurrentList() const { return m_current; }
  PObject* GetPanel() const { return m_panel; }

 private:
  void DeleteLists();
  PObject* Child(const char* format, int row) const;
  void SetRowText(const char* format, int row, const char* text);
  void SetAvatar(int row, const char* texture, float u, float v);

  PObject* m_panel = nullptr;
  ILeaderboardAPI* m_global = nullptr;
  ILeaderboardAPI* m_friends = nullptr;
  ILeaderboardAPI* m_current = nullptr;
  PString m_boardName;
};

// What a finished mission submits to its boards.
struct SLeaderboardSubmission {
  int score = 0;
  int time = 0;
  int extra = 0;  // carried, not used by the boards
};

// The leaderboards of one mission: a score board and (except in survival) a time board, of
// the world or of the player's friends. The front end opens it in its state LEADERBOARDS,
// the mission select hands it the mission; in the front end "btnNext" and "btnPrev" step
// through the missions of the mission's city. Main thread only.
class PMenuLeaderboards : public PMenuCharacter {
  PNODE_CLASS(PMenuLeaderboards, PMenuCharacter)

 public:
  static constexpr int kCloseButton = 78;
  static constexpr int kPreviousButton = 31;
  static constexpr int kNextButton = 32;
  static constexpr int kToggleButton = 94;

  ~PMenuLeaderboards() override;
  PNode* Clone(PNode* target) override;
  // The menu character's; the boards, texts and buttons, the toggle texts.
  void InitOnce(PDNode* group) override;
  // Close, mission steps and toggle by controller; while requests are pending they are asked
  // again; the boards are updated.
  void FrameMove(float dt) override;
  // "togglefriends", "continue", "nextMission", "prevMission" while enabled.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Opened from the main menu without a mission: the boards of the first playable mission.
  void OnStateChanged() override;

  // Shows the mission's boards; with a submission (and no cheat used) submits it.
  void ShowMission(POstrelMission* mission, const SLeaderboardSubmission* submission);
  // World and friends lists swapped; nothing while requests are pending.
  void ToggleFriends();
  void PreviousMission();
  void NextMission();
  // Hides the menu; the front end goes back to its previous state.
  void Close();
  void UpdateToggleTexts();

  // The boards' names for the mission in the current play mode and campaign.
  PString ScoreBoardName(POstrelMission* mission) const;
  PString TimeBoardName(POstrelMission* mission) const;

  POstrelMission* GetMission() const { return m_mission; }
  int GetPendingRequests() const { return m_pending; }
  const PBaseArray<PLeaderboard>& GetBoards() const { return m_boards; }
  PLeaderboard* GetBoard(const char* kind) const { return m_boards.FindByName(kind); }

 private:
  PString BaseName(POstrelMission* mission) const;
  PMenuItem* Item(const char* name) const;
  // The mission that many steps away among the city's missions (see the .cpp).
  void StepMission(int step);
  bool InFrontEnd() const;

  PBaseArray<PLeaderboard> m_boards;  // owned
  POstrelMission* m_mission = nullptr;
  int m_score = 0;
  int m_time = 0;
  bool m_submit = false;
  int m_pending = 0;
  PMenuItem* m_toggle = nullptr;
  PMenuItem* m_next = nullptr;
  PMenuItem* m_previous = nullptr;
};
