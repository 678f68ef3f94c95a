// Leaderboards shared by the local users, in <shared folder>leaderboards.txt.
#include <algorithm>

#include "platform/steam/SteamRowFile.h"
#include "platform/steam/SteamServiceState.h"

using namespace steamsvc;

namespace {

constexpr size_t kMaxBoards = 4096;

std::string BoardsPath() { return State().sharedFolder + "leaderboards.txt"; }

bool SaveBoards() {
  std::vector<Row> rows;
  for (const Board& board : State().boards) {
    rows.push_back(
        {"board", board.name, std::to_string(board.sort), std::to_string(board.display)});
    for (const BoardEntry& e : board.entries) {
      rows.push_back(
          {"entry", std::to_string(e.user), std::to_string(e.score), std::to_string(e.time)});
    }
  }
  return WriteRows(BoardsPath(), rows);
}

Board* FindBoard(SteamLeaderboard_t handle) {
  auto& boards = State().boards;
  return handle > 0 && handle <= boards.size() ? &boards[handle - 1] : nullptr;
}

bool Better(const Board& board, int32_t a, int32_t b) {
  return board.sort == k_ELeaderboardSortMethodAscending ? a < b : a > b;
}

// Entries best first; equal scores keep their upload order.
std::vector<BoardEntry> Ranked(const Board& board) {
  std::vector<BoardEntry> ranked = board.entries;
  std::stable_sort(ranked.begin(), ranked.end(), [&](const BoardEntry& a, const BoardEntry& b) {
    return Better(board, a.score, b.score);
  });
  return ranked;
}

// 1-based rank of the user, 0 without an entry.
int RankOf(const std::vector<BoardEntry>& ranked, uint64_t user) {
  for (size_t i = 0; i < ranked.size(); ++i) {
    if (ranked[i].user == user) {
      return int(i) + 1;
    }
  }
  return 0;
}

}  // namespace

namespace steamsvc {

void LoadBoards() {
  Service& s = State();
  const std::string path = BoardsPath();
  std::vector<Row> rows;
  std::vector<size_t> lines;
  ReadRows(path, rows, lines);
  Board* current = nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (row.size() == 4 && row[0] == "board") {
      Board board;
      board.name = row[1];
      if (board.name.empty() || board.name.size() >= size_t(kSteamLeaderboardNameBytes) ||
          !ParseI32(row[2], &board.sort) || !ParseI32(row[3], &board.display) ||
          s.boards.size() == kMaxBoards) {
        LogBadRow(path, lines[i], "not a board");
        current = nullptr;
        continue;
      }
      s.boards.push_back(std::move(board));
      current = &s.boards.back();
    } else if (row.size() == 4 && row[0] == "entry" && current) {
      BoardEntry e;
      if (!ParseU64(row[1], &e.user) || e.user == 0 || !ParseI32(row[2], &e.score) ||
          !ParseU32(row[3], &e.time) || RankOf(current->entries, e.user) != 0) {
        LogBadRow(path, lines[i], "not an entry");
        continue;
      }
      current->entries.push_back(e);
    } else {
      LogBadRow(path, lines[i], "not a board or an entry of one");
    }
  }
}

}  // namespace steamsvc

SteamAPICall_t ISteamUserStats::FindOrCreateLeaderboard(const char* name,
                                                        ELeaderboardSortMethod sort,
                                                        ELeaderboardDisplayType display) {
  Service& s = State();
  if (!s.running) {
    return 0;
  }
  Trace("FindOrCreateLeaderboard", 0);
  LeaderboardFindResult_t record = Blank<LeaderboardFindResult_t>();
  const size_t length = name ? strnlen(name, kSteamLeaderboardNameBytes) : 0;
  if (length > 0 && length < size_t(kSteamLeaderboardNameBytes)) {
    auto it = std::find_if(s.boards.begin(), s.boards.end(),
                           [&](const Board& b) { return b.name == name; });
    if (it != s.boards.end()) {
      record.board = SteamLeaderboard_t(it - s.boards.begin()) + 1;
    } else if (sort != k_ELeaderboardSortMethodNone && display != k_ELeaderboardDisplayTypeNone &&
               s.boards.size() < kMaxBoards) {
      Board board;
      board.name = name;
      board.sort = sort;
      board.display = display;
      s.boards.push_back(board);
      if (SaveBoards()) {
        record.board = s.boards.size();
      } else {
        s.boards.pop_back();
      }
    }
  }
  record.found = record.board != 0;
  return PostResult(record);
}

SteamAPICall_t ISteamUserStats::UploadLeaderboardScore(SteamLeaderboard_t handle,
                                                       ELeaderboardUploadScoreMethod method,
                                                       int32_t score, const int32_t*, int) {
  Service& s = State();
  if (!s.running) {
    return 0;
  }
  Trace("UploadLeaderboardScore", handle);
  LeaderboardScoreUploaded_t record = Blank<LeaderboardScoreUploaded_t>();
  record.board = handle;
  record.score = score;
  Board* board = FindBoard(handle);
  if (board && (method == k_ELeaderboardUploadScoreMethodKeepBest ||
                method == k_ELeaderboardUploadScoreMethodForceUpdate)) {
    record.globalRankPrevious = RankOf(Ranked(*board), s.userId);
    auto it = std::find_if(board->entries.begin(), board->entries.end(),
                           [&](const BoardEntry& e) { return e.user == s.userId; });
    const bool replace = it == board->entries.end() ||
                         method == k_ELeaderboardUploadScoreMethodForceUpdate ||
                         Better(*board, score, it->score);
    const std::vector<BoardEntry> before = board->entries;
    if (replace) {
      if (it != board->entries.end()) {
        board->entries.erase(it);
      }
      board->entries.push_back(BoardEntry{s.userId, score, Now()});
    }
    if (!replace || SaveBoards()) {
      record.success = 1;
      record.scoreChanged = replace ? 1 : 0;
    } else {
      board->entries = before;
    }
    record.globalRankNew = RankOf(Ranked(*board), s.userId);
  }
  return PostResult(record);
}

SteamAPICall_t ISteamUserStats::DownloadLeaderboardEntries(SteamLeaderboard_t handle,
                                                           ELeaderboardDataRequest request,
                                                           int start, int end) {
  Service& s = State();
  if (!s.running) {
    return 0;
  }
  Trace("DownloadLeaderboardEntries", uint64_t(request));
  LeaderboardScoresDownloaded_t record = Blank<LeaderboardScoresDownloaded_t>();
  record.board = handle;
  Board* board = FindBoard(handle);
  std::vector<LeaderboardEntry_t> entries;
  if (board) {
    const std::vector<BoardEntry> ranked = Ranked(*board);
    const int count = int(ranked.size());
    const int rank = RankOf(ranked, s.userId);
    long first = 0, last = -1;  // 1-based ranks
    if (request == k_ELeaderboardDataRequestGlobal) {
      first = start;
      last = end;
    } else if (request == k_ELeaderboardDataRequestGlobalAroundUser && rank) {
      first = long(rank) + start;
      last = long(rank) + end;
    } else if (request == k_ELeaderboardDataRequestFriends && rank) {
      first = last = rank;  // no friends on this machine: the user alone
    }
    first = std::max(first, 1L);
    last = std::min(last, long(count));
    for (long r = first; r <= last; ++r) {
      LeaderboardEntry_t e = Blank<LeaderboardEntry_t>();
      e.steamIdUser = ranked[size_t(r - 1)].user;
      e.globalRank = int32_t(r);
      e.score = ranked[size_t(r - 1)].score;
      entries.push_back(e);
    }
  }
  record.entries = s.nextDownload++;
  record.entryCount = int32_t(entries.size());
  const SteamLeaderboardEntries_t key = record.entries;
  s.downloads[key] = std::move(entries);
  return PostResult(record, [key] { State().downloads.erase(key); });
}

bool ISteamUserStats::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t handle, int index,
                                                    LeaderboardEntry_t* entry, int32_t*, int) {
  auto& downloads = State().downloads;
  auto it = downloads.find(handle);
  if (it == downloads.end() || index < 0 || size_t(index) >= it->second.size() || !entry) {
    return false;
  }
  *entry = it->second[size_t(index)];
  return true;
}
