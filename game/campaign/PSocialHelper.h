#pragma once
#include "engine/IGameStats.h"
#include "engine/PStateMachine.h"

struct CSteamLeaderboardRequest;

// A leaderboard read and written through the Steam layer: one request slot per object.
class ILeaderboardAPI {
 public:
  virtual ~ILeaderboardAPI() = default;
  // Uploads the score to the board, then downloads entries in the current friends scope.
  virtual void SubmitScore(const char* boardName, int score) = 0;
  // Downloads entries only; scope 0 the world, 1 the friends.
  virtual void RequestScores(const char* boardName, int scope) = 0;
  virtual bool IsRequestDone() = 0;
  virtual bool IsReady() { return IsRequestDone(); }
  virtual bool IsServiceAvailable() = 0;
  // Entries 0 to 4 of the last download.
  virtual int GetEntryScore(int index) = 0;
  // The player's name; the local player's with the style code "|2" before it. Other names
  // lose their '|' style codes. One shared buffer, overwritten by the next call.
  virtual const char* GetEntryName(int index) = 0;
  virtual int GetEntryRank(int index) = 0;
  virtual const char* GetEntryAvatarName(int index) = 0;
  virtual void GetAvatarScale(float& x, float& y) {
    x = 1.0f;
    y = 1.0f;
  }
  virtual void Update(float dt) {}
};

class PSteamLeaderboard : public ILeaderboardAPI {
 public:
  explicit PSteamLeaderboard(CSteamLeaderboardRequest* request) : m_request(request) {}
  // Gives the slot back.
  ~PSteamLeaderboard() override;
  PSteamLeaderboard(const PSteamLeaderboard&) = delete;
  PSteamLeaderboard& operator=(const PSteamLeaderboard&) = delete;

  void SubmitScore(const char* boardName, int score) override;
  void RequestScores(const char* boardName, int scope) override;
  bool IsRequestDone() override;
  bool IsServiceAvailable() override;
  int GetEntryScore(int index) override;
  const char* GetEntryName(int index) override;
  int GetEntryRank(int index) override;
  const char* GetEntryAvatarName(int index) override;

 private:
  CSteamLeaderboardRequest* m_request;
};

// The game's gateway to achievements, statistics and leaderboards: reports count only while
// the player is signed in and a campaign mission of the game's own plays; on the PC they go
// to the Steam layer, elsewhere statistics stay in the current profile and unlock the
// achievements of the game state's list by their thresholds. The social-network hooks do
// nothing on this platform. Main thread only.
class PSocialHelper : public PStateMachine {
  PNODE_CLASS(PSocialHelper, PStateMachine)

 public:
  static constexpr int kNoAchievement = 37;
  static constexpr int kPublishAchievement = 35;
  static constexpr int kMaxLeaderboards = 16;
  static constexpr const char* kShareText = "/global/social/blurb";

  static int GetAchievementId(const char* name);
  static int GetSteamAchievementIndex(int id);
  static bool AreAchievementsAllowed();
  static void UnlockAchievement(int id, bool force);
  static void UnlockPublishAchievement();
  static void ShowAchievementsOverlay();

  static void SetStatFloat(const char* name, float value);
  static void SetStatInt(const char* name, int value);
  static void IncrementStat(const char* name, int n);
  static void CheckStatAchievements(const char* name, float value);

  static void SetSocialAvailable(bool available);
  static bool IsSocialAvailable();
  static void SetSignedIn(bool value, bool force);
  static bool IsSignedIn();
  // The state as at start-up (tests).
  static void ResetState();

  // Null when the Steam layer does not run or all 16 slots are taken.
  static ILeaderboardAPI* CreateLeaderboard();
  static void DeleteLeaderboard(ILeaderboardAPI* leaderboard);
  static void SetLeaderboardShowFriends(int friends);
  static int GetLeaderboardShowFriends();

  // Social-network hooks: empty on this platform.
  static void ReportEvent(const char* event, const char* detail) {}
  static void ReportProfileSaved() {}
  static const char* GetShareText() { return kShareText; }
};

// The engine's statistics (the game state's eIncreaseStat and the level import) through the
// gateway.
IGameStats& GameStatsProvider();
