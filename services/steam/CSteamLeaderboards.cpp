/*
 * Finds a Steam leaderboard, uploads a score if asked, and downloads up to five rows with names
 * and avatar pictures. A CSteamLeaderboardRequest holds the sequence and its results, and repeated
 * Step calls start one CSteamLeaderboards call at a time. A started call sets the record's busy
 * flag and its callback clears it; Step moves on only then. The blocking paths run the callbacks
 * themselves through WaitPass.
 */
#include "services/steam/CSteamLeaderboards.h"

#include <algorithm>
#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "services/steam/CSteamManager.h"
#include "services/steam/SteamText.h"

// --- Request record ---

void CSteamLeaderboardRequest::ReleaseRows() {
  for (SteamLeaderboardRow& row : rows) {
    if (row.avatar) {
      SteamTextures().ReleaseTexture(row.avatar);
    }
  }
  // This clears the avatar pointers too, so a second call does not release a texture twice.
  std::memset(rows, 0, sizeof rows);
}

void CSteamLeaderboardRequest::Reset() {
  ReleaseRows();
  // The leaderboard's destructor waits on this record's flags and time-out and writes to it, so it
  // must run before the fields are wiped.
  delete leaderboard;
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  timeoutMs = CSteamManager::kDefaultTimeoutMs;
}

void CSteamLeaderboardRequest::QueueDownload(const char* name, int requestMode) {
  // Run the earlier sequence of this record to its end (or its time-out).
  while (state != 0) {
    Step();
    if (state == 0) {
      break;
    }
    CSteamManager::WaitPass();
  }
  std::memset(boardName, 0, sizeof boardName);
  mode = score = upload = 0;
  result = done = error = 0;
  CopyCutText(boardName, sizeof boardName, name);
  mode = requestMode;
  state = 1;
  startMs = CSteamManager::NowMs();
}

void CSteamLeaderboardRequest::QueueUploadAndDownload(const char* name, int uploadScore,
                                                      int requestMode) {
  // QueueDownload zeroes score and upload, so they can only be set after it.
  QueueDownload(name, requestMode);
  score = uploadScore;
  upload = 1;
}

void CSteamLeaderboardRequest::FindBoard(const char* name, bool wait) {
  if (!leaderboard) {
    return;
  }
  leaderboard->Find(name);
  if (wait) {
    leaderboard->WaitIdle();
  }
}

void CSteamLeaderboardRequest::DownloadAroundUser(bool wait) {
  if (!leaderboard) {
    return;
  }
  // Enters the sequence at the check of the rows, so a later Step can end it or ask for the top
  // rows.
  state = 4;
  leaderboard->Download(true, false);
  if (wait) {
    leaderboard->WaitIdle();
  }
}

void CSteamLeaderboardRequest::UploadScore(int uploadScore) {
  if (!leaderboard) {
    return;
  }
  leaderboard->Upload(uploadScore);
  leaderboard->WaitIdle();
}

void CSteamLeaderboardRequest::Step() {
  if (state == 0 || !leaderboard) {
    return;
  }
  // One transition per call. With an upload the path is 1, 2, 3, 4, without one 1, 3, 4. Rows at 4
  // end the sequence; with none, 5 asks for the top five and 6 ends it, rows or not.
  if (!busy) {
    switch (state) {
      case 1:
        leaderboard->Find(boardName);
        state = upload ? 2 : 3;
        break;
      case 2:
        leaderboard->Upload(score);
        state = 3;
        break;
      case 3:
        leaderboard->Download(true, mode != 0);
        state = 4;
        break;
      case 4:
        if (leaderboard->GetRowCount() == 0) {
          state = 5;
        } else {
          done = 1;
          state = 0;
        }
        break;
      case 5:
        leaderboard->Download(false, false);
        state = 6;
        break;
      case 6:
        done = 1;
        state = 0;
        break;
      default:
        state = 0;
        break;
    }
  }
  // Checked while busy too, so an unanswered call cannot hold the sequence. The unsigned
  // difference survives a wrap of the clock: from 0xFFFFFF00 to 0x100 is 512 ms. A sequence that
  // finished just above does not count as timed out.
  if (state != 0 && !done && uint32_t(CSteamManager::NowMs() - startMs) > uint32_t(timeoutMs)) {
    state = 0;
    result = -1;
    done = 1;
  }
}

// --- Leaderboard calls ---

CSteamLeaderboards::~CSteamLeaderboards() {
  WaitIdle();
  // After a time-out the call may still be registered; cancelling keeps its answer from reaching a
  // destroyed object.
  CancelCalls();
}

ELeaderboardDisplayType CSteamLeaderboards::DisplayTypeFor(const char* boardName) {
  // The match is case-sensitive: "BestTime" gives milliseconds, "Overtime" numeric. A null name is
  // numeric.
  return boardName && std::strstr(boardName, "Time") ? k_ELeaderboardDisplayTypeTimeMilliSeconds
                                                     : k_ELeaderboardDisplayTypeNumeric;
}

bool CSteamLeaderboards::WaitIdle() {
  const uint32_t start = CSteamManager::NowMs();
  // An error left by an earlier call does not count when busy is already 0: the loop is skipped
  // and the result is true.
  while (m_owner->busy) {
    if (uint32_t(CSteamManager::NowMs() - start) > uint32_t(m_owner->timeoutMs)) {
      // The call never answered: give up; a late answer still updates the rows.
      m_owner->busy = 0;
      m_owner->error = -1;
      m_owner->result = -1;
      return false;
    }
    CSteamManager::WaitPass();
    if (m_owner->error) {
      return false;
    }
  }
  return true;
}

void CSteamLeaderboards::CancelCalls() {
  m_find.Cancel();
  m_upload.Cancel();
  m_download.Cancel();
  // No answer can come any more, so a flag left set would make the next call wait out its
  // time-out.
  m_owner->busy = 0;
}

void CSteamLeaderboards::StartFailed() {
  m_owner->busy = 0;
  m_owner->error = -1;
}

void CSteamLeaderboards::Find(const char* boardName) {
  WaitIdle();
  m_owner->busy = 1;
  m_owner->error = 0;
  // Forgets the previous board, so that after a failed find Upload and Download return at once and
  // do not use it.
  m_board = 0;
  ISteamUserStats* stats = SteamUserStats();
  const SteamAPICall_t call =
      stats ? stats->FindOrCreateLeaderboard(boardName, k_ELeaderboardSortMethodDescending,
                                             DisplayTypeFor(boardName))
            : 0;
  // 0 is Steam's invalid call handle: no callback would follow to clear busy.
  if (!call) {
    StartFailed();
    return;
  }
  m_find.Set(call, this, &CSteamLeaderboards::OnFind);
}

bool CSteamLeaderboards::Upload(int score) {
  if (!WaitIdle() || m_board == 0) {
    return false;
  }
  m_owner->busy = 1;
  m_owner->error = 0;
  ISteamUserStats* stats = SteamUserStats();
  // With the descending order given in Find, KeepBest means that a lower score does not replace a
  // higher one.
  const SteamAPICall_t call =
      stats ? stats->UploadLeaderboardScore(m_board, k_ELeaderboardUploadScoreMethodKeepBest, score,
                                            nullptr, 0)
            : 0;
  if (!call) {
    // The return value is true even here: it says that a call was tried, and the owner's error
    // says that it failed.
    StartFailed();
    return true;
  }
  m_upload.Set(call, this, &CSteamLeaderboards::OnUploaded);
  return true;
}

bool CSteamLeaderboards::Download(bool aroundUser, bool friends) {
  if (!WaitIdle() || m_board == 0) {
    return false;
  }
  m_owner->busy = 1;
  m_owner->error = 0;
  ISteamUserStats* stats = SteamUserStats();
  SteamAPICall_t call = 0;
  // Offsets -2 to 2 mean two rows above the user, the user's own and two below, five in all. Steam
  // ignores the range for friends. The global request counts ranks from 1.
  if (stats && aroundUser) {
    call = stats->DownloadLeaderboardEntries(
        m_board,
        friends ? k_ELeaderboardDataRequestFriends : k_ELeaderboardDataRequestGlobalAroundUser, -2,
        2);
  } else if (stats) {
    call = stats->DownloadLeaderboardEntries(m_board, k_ELeaderboardDataRequestGlobal, 1,
                                             kSteamLeaderboardRows);
  }
  if (!call) {
    StartFailed();
    return true;
  }
  m_download.Set(call, this, &CSteamLeaderboards::OnDownloaded);
  return true;
}

void CSteamLeaderboards::OnFind(const LeaderboardFindResult_t* result, bool ioFailure) {
  m_owner->busy = 0;
  // The failure flag is tested first, so result is not read after a failed call.
  if (ioFailure || !result->found) {
    m_owner->error = -1;
  } else {
    m_board = result->board;
  }
}

void CSteamLeaderboards::OnUploaded(const LeaderboardScoreUploaded_t* result, bool ioFailure) {
  m_owner->busy = 0;
  if (ioFailure || !result->success) {
    m_owner->error = -1;
  }
}

void CSteamLeaderboards::OnDownloaded(const LeaderboardScoresDownloaded_t* result, bool ioFailure) {
  m_owner->busy = 0;
  if (ioFailure) {
    return;
  }
  // Must come before the rows are filled: it releases the old avatars while their pointers are
  // still there and blanks the rows beyond the new count.
  m_owner->ReleaseRows();
  // A friends download can hold more entries than the arrays: 12 are cut to 5.
  m_rowCount = std::clamp(result->entryCount, 0, kSteamLeaderboardRows);
  ISteamUserStats* stats = SteamUserStats();
  ISteamFriends* friends = SteamFriends();
  ISteamUtils* utils = SteamUtils();
  for (int i = 0; i < m_rowCount; ++i) {
    SteamLeaderboardRow& row = m_owner->rows[i];
    LeaderboardEntry_t& entry = m_entries[i];
    std::memset(&entry, 0, sizeof entry);
    if (stats) {
      stats->GetDownloadedLeaderboardEntry(result->entries, i, &entry, nullptr, 0);
    }
    row.rank = entry.globalRank;
    row.score = entry.score;
    row.isSelf = entry.steamIdUser == g_SteamUserId ? 1 : 0;
    CSteamManager::ToCodePage(friends ? friends->GetFriendPersonaName(entry.steamIdUser) : "",
                              row.name, sizeof row.name);

    const int image = friends ? friends->GetMediumFriendAvatar(entry.steamIdUser) : 0;
    uint32_t width = 0, height = 0;
    // A row that fails here or below keeps its name and score and has a null avatar.
    if (!image || !utils || !utils->GetImageSize(image, &width, &height) || width == 0 ||
        height == 0 || width > 1024 || height > 1024) {
      continue;
    }
    // The limit of 1024 per side keeps this at 4194304 bytes at most, well within an int.
    const int bytes = int(width * height * 4);
    uint8_t* pixels = static_cast<uint8_t*>(PHeapManager::Alloc(size_t(bytes), PHEAP_GENERIC));
    if (!pixels) {
      continue;
    }
    if (utils->GetImageRGBA(image, pixels, bytes)) {
      ISteamTextures& textures = SteamTextures();
      row.avatar =
          textures.CreateTexture(kSteamTextureFormatRGBA, int(width), int(height), 0, nullptr);
      if (row.avatar) {
        textures.UploadTexture(row.avatar, pixels, bytes, 0, 0, 0);
        CopyCutText(row.textureName, sizeof row.textureName,
                    textures.GetTextureFileName(row.avatar));
      }
    }
    PHeapManager::Free(pixels);
  }
}
