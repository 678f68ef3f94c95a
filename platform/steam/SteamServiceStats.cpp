// Statistics and achievements of the signed-in user, in <user folder>stats.txt.
#include <cmath>

#include "platform/steam/SteamRowFile.h"
#include "platform/steam/SteamServiceState.h"

using namespace steamsvc;

namespace {

std::string StatsPath() { return State().userFolder + "stats.txt"; }

// The application's definitions, then the stored values over them.
void LoadStats() {
  Service& s = State();
  s.stats.clear();
  s.achievements.clear();
  s.foreignStatRows.clear();
  for (const SteamStatDefinition& def : s.app.stats) {
    s.stats[def.name].kind = def.kind;
  }
  for (const SteamAchievementDefinition& def : s.app.achievements) {
    s.achievements[def.apiName];
  }
  const std::string path = StatsPath();
  std::vector<Row> rows;
  std::vector<size_t> lines;
  ReadRows(path, rows, lines);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const size_t line = lines[i];
    if (row.size() == 4 && row[0] == "stat") {
      auto it = s.stats.find(row[1]);
      if (it == s.stats.end()) {
        s.foreignStatRows.push_back(row);
        continue;
      }
      Stat& stat = it->second;
      bool ok = row[2] == "int"
                    ? stat.kind == SteamStatKind::Int && ParseI32(row[3], &stat.intValue)
                    : row[2] == "float" && stat.kind == SteamStatKind::Float &&
                          ParseFloat(row[3], &stat.floatValue);
      if (!ok) {
        LogBadRow(path, line, "not a value of the statistic's kind");
      }
    } else if (row.size() == 4 && row[0] == "achievement") {
      auto it = s.achievements.find(row[1]);
      if (it == s.achievements.end()) {
        s.foreignStatRows.push_back(row);
        continue;
      }
      uint32_t time = 0;
      if ((row[2] != "0" && row[2] != "1") || !ParseU32(row[3], &time)) {
        LogBadRow(path, line, "not an achievement state");
        continue;
      }
      it->second.achieved = row[2] == "1";
      it->second.unlockTime = time;
    } else {
      LogBadRow(path, line, "unknown row");
    }
  }
}

bool WriteStats() {
  Service& s = State();
  std::vector<Row> rows;
  for (const auto& [name, stat] : s.stats) {
    rows.push_back({"stat", name, stat.kind == SteamStatKind::Int ? "int" : "float",
                    stat.kind == SteamStatKind::Int ? std::to_string(stat.intValue)
                                                    : FloatText(stat.floatValue)});
  }
  for (const auto& [name, a] : s.achievements) {
    rows.push_back({"achievement", name, a.achieved ? "1" : "0", std::to_string(a.unlockTime)});
  }
  for (const Row& row : s.foreignStatRows) {
    rows.push_back(row);
  }
  return WriteRows(StatsPath(), rows);
}

Stat* FindStat(const char* name, SteamStatKind kind) {
  Service& s = State();
  if (!s.running || !s.statsReceived || !name) {
    return nullptr;
  }
  auto it = s.stats.find(name);
  if (it == s.stats.end() || it->second.kind != kind) {
    Warn("statistic \"%s\" is not defined as that kind", name);
    return nullptr;
  }
  return &it->second;
}

Achievement* FindAchievement(const char* name) {
  Service& s = State();
  if (!s.running || !s.statsReceived || !name) {
    return nullptr;
  }
  auto it = s.achievements.find(name);
  return it == s.achievements.end() ? nullptr : &it->second;
}

}  // namespace

bool ISteamUserStats::RequestCurrentStats() {
  Service& s = State();
  if (!s.running) {
    return false;
  }
  if (!s.statsRequested) {
    LoadStats();
  }
  s.statsRequested = true;
  UserStatsReceived_t record = Blank<UserStatsReceived_t>();
  record.gameId = s.app.appId;
  record.result = kSteamResultOK;
  record.steamIdUser = s.userId;
  PostCallback(record, [] { State().statsReceived = true; });
  return true;
}

bool ISteamUserStats::GetStat(const char* name, int32_t* value) {
  Stat* stat = FindStat(name, SteamStatKind::Int);
  if (!stat || !value) {
    return false;
  }
  *value = stat->intValue;
  return true;
}

bool ISteamUserStats::GetStat(const char* name, float* value) {
  Stat* stat = FindStat(name, SteamStatKind::Float);
  if (!stat || !value) {
    return false;
  }
  *value = stat->floatValue;
  return true;
}

bool ISteamUserStats::SetStat(const char* name, int32_t value) {
  Stat* stat = FindStat(name, SteamStatKind::Int);
  if (!stat) {
    return false;
  }
  stat->intValue = value;
  return true;
}

bool ISteamUserStats::SetStat(const char* name, float value) {
  Stat* stat = FindStat(name, SteamStatKind::Float);
  if (!stat || !std::isfinite(value)) {
    return false;
  }
  stat->floatValue = value;
  return true;
}

bool ISteamUserStats::GetAchievement(const char* name, bool* achieved) {
  Achievement* a = FindAchievement(name);
  if (!a || !achieved) {
    return false;
  }
  *achieved = a->achieved;
  return true;
}

bool ISteamUserStats::SetAchievement(const char* name) {
  Achievement* a = FindAchievement(name);
  if (!a) {
    return false;
  }
  if (!a->achieved) {
    a->achieved = true;
    a->unlockTime = Now();
    a->unlockedSinceStore = true;
  }
  return true;
}

bool ISteamUserStats::ClearAchievement(const char* name) {
  Achievement* a = FindAchievement(name);
  if (!a) {
    return false;
  }
  *a = Achievement{};
  return true;
}

const char* ISteamUserStats::GetAchievementDisplayAttribute(const char* name, const char* key) {
  if (!State().running || !name || !key) {
    return "";
  }
  for (const SteamAchievementDefinition& def : State().app.achievements) {
    if (def.apiName != name) {
      continue;
    }
    if (!std::strcmp(key, "name")) {
      return def.displayName.c_str();
    }
    if (!std::strcmp(key, "desc")) {
      return def.description.c_str();
    }
    if (!std::strcmp(key, "hidden")) {
      return def.hidden ? "1" : "0";
    }
    return "";
  }
  return "";
}

bool ISteamUserStats::StoreStats() {
  Service& s = State();
  if (!s.running || !s.statsReceived) {
    return false;
  }
  UserStatsStored_t stored = Blank<UserStatsStored_t>();
  stored.gameId = s.app.appId;
  stored.result = WriteStats() ? kSteamResultOK : kSteamResultFail;
  PostCallback(stored);
  if (stored.result != kSteamResultOK) {
    return true;
  }
  for (auto& [name, a] : s.achievements) {
    if (!a.unlockedSinceStore) {
      continue;
    }
    a.unlockedSinceStore = false;
    UserAchievementStored_t record = Blank<UserAchievementStored_t>();
    record.gameId = s.app.appId;
    CopyField(record.achievementName, sizeof record.achievementName, name);
    PostCallback(record);
  }
  return true;
}

bool ISteamUserStats::ResetAllStats(bool achievementsToo) {
  Service& s = State();
  if (!s.running || !s.statsReceived) {
    return false;
  }
  for (auto& [name, stat] : s.stats) {
    stat.intValue = 0;
    stat.floatValue = 0.0f;
  }
  if (achievementsToo) {
    for (auto& [name, a] : s.achievements) {
      a = Achievement{};
    }
  }
  return WriteStats();
}
