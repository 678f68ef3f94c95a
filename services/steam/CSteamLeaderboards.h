#pragma once
#include "services/steam/ISteamTextures.h"
#include <cstdint>

#include "core/PInstalled.h"
#include "platform/steam/SteamCallbacks.h"

struct tagITEXINFO;
class CSteamLeaderboards;

constexpr int kSteamTextureFormatRGBA = 0x1908;  // GL_RGBA
constexpr int kSteamLeaderboardRows = 5;

struct SteamLeaderboardRow {
  int32_t rank;  // the player's global rank
  int32_t score;
  int32_t isSelf;       // 1 for the user's own row
  tagITEXINFO* avatar;  // null without picture
  char name[256];       // persona name in the current code page
  char textureName[256];
};

// One leaderboard request: a board name, an optional score to upload and the rows fetched,
// driven through its sequence by Step. Main thread only.
struct CSteamLeaderboardRequest {
  int32_t inUse;
  int32_t busy;
  int32_t error;  // -1 after a failed step
  char boardName[260];
  int32_t mode;  // 0 rows around the user among all players; else the user's friends
  int32_t score;
  int32_t upload;
  int32_t state;  // 0 idle, 1-6 step of the sequence
  uint32_t startMs;
  int32_t result;  // -1 when the sequence ended by time-out
  int32_t done;
  SteamLeaderboardRow rows[kSteamLeaderboardRows];
  int32_t timeoutMs;
  CSteamLeaderboards* leaderboard;  // owned (the manager's own record borrows the manager's)

  // Start a new sequence once the record is idle. The wait steps this record's own sequence
  // (and ends within its time-out), so it never depends on a frame coming.
  void QueueDownload(const char* name, int mode);
  void QueueUploadAndDownload(const char* name, int score, int mode);
  void FindBoard(const char* name, bool wait);
  void DownloadAroundUser(bool wait);
  void UploadScore(int score);
  // Releases the avatars, clears every field, deletes the leaderboard object.
  void Reset();
  // One step of the sequence (when not busy), then the time-out check.
  void Step();
  void ReleaseRows();
};

// The calls of one request record's sequence, each reporting into its owner record.
class CSteamLeaderboards {
 public:
  explicit CSteamLeaderboards(CSteamLeaderboardRequest* owner) : m_owner(owner) {}
  // Waits for an outstanding call (bounded by the owner's time-out), then drops the calls.
  ~CSteamLeaderboards();
  CSteamLeaderboards(const CSteamLeaderboards&) = delete;
  CSteamLeaderboards& operator=(const CSteamLeaderboards&) = delete;

  // While the owner is busy: the callbacks and a 50 ms sleep per pass. False as soon as the
  // owner's error is set or when the owner's time-out passes (which sets the error and clears
  // busy); true once the owner is not busy.
  bool WaitIdle();
  void Find(const char* boardName);
  bool Upload(int score);
  bool Download(bool aroundUser, bool friends);
  // Drops the outstanding call results; the owner is no longer busy.
  void CancelCalls();

  int GetRowCount() const { return m_rowCount; }
  SteamLeaderboard_t GetBoard() const { return m_board; }
  CSteamLeaderboardRequest* GetOwner() const { return m_owner; }
  const LeaderboardEntry_t& GetEntry(int i) const { return m_entries[i]; }

  // Display type of a board: milliseconds when its name contains "Time", else numeric.
  static ELeaderboardDisplayType DisplayTypeFor(const char* boardName);

 private:
  void OnFind(const LeaderboardFindResult_t* result, bool ioFailure);
  void OnUploaded(const LeaderboardScoreUploaded_t* result, bool ioFailure);
  void OnDownloaded(const LeaderboardScoresDownloaded_t* result, bool ioFailure);
  // No call handle: the step failed at once.
  void StartFailed();

  int32_t m_rowCount = 0;
  LeaderboardEntry_t m_entries[kSteamLeaderboardRows] = {};
  SteamCallResult<CSteamLeaderboards, LeaderboardFindResult_t> m_find;
  SteamCallResult<CSteamLeaderboards, LeaderboardScoreUploaded_t> m_upload;
  SteamCallResult<CSteamLeaderboards, LeaderboardScoresDownloaded_t> m_download;
  CSteamLeaderboardRequest* m_owner;
  SteamLeaderboard_t m_board = 0;
};
