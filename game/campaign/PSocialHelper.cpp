/*
 * Carries achievements, statistics and leaderboards from the game to their stores. The stat
 * setters first ask AreAchievementsAllowed, then go by platform: on the PC to the Steam manager,
 * elsewhere into the current profile, whose value CheckStatAchievements compares with the
 * thresholds in the game state's list. Sign-in, availability and the friends scope sit in one
 * file-wide state, so the order of the sign-in calls matters. A leaderboard object holds one Steam
 * request for its whole life: queue a call, poll IsRequestDone, then read the rows.
 */
#include "game/campaign/PSocialHelper.h"

#include <cstring>

#include "core/CLogFile.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/PAchievement.h"
#include "engine/game/PLevelInfo.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "services/steam/CSteamLeaderboards.h"
#include "services/steam/CSteamManager.h"

namespace {

// These defaults refuse every gated report until SetSocialAvailable(true) and then
// SetSignedIn(true, ...) have been called.
struct SGatewayState {
  bool socialAvailable = false;
  bool signedIn = false;
  bool signedInSet = false;
  int showFriends = 0;
};
SGatewayState g_gateway;

struct SAchievementName {
  const char* name;
  int id;
};
// Names are matched exactly, capitals included. The ids are not in order, so the table is searched
// by name and never indexed by id.
constexpr SAchievementName kAchievementNames[] = {
    {"Barbeque", 3},
    {"Chef", 4},
    {"Gourmet", 8},
    {"Bulldozer", 5},
    {"CosmicBulldozer", 6},
    {"GalacticBulldozer", 7},
    {"CarCollector", 10},
    {"CarCollector2", 11},
    {"CarCollector3", 12},
    {"AmateurDriver", 13},
    {"ProfessionalDriver", 14},
    {"ExpertDriver", 15},
    {"OilyWheels", 16},
    {"Slider", 17},
    {"DriftKing", 18},
    {"AirI", 22},
    {"AirII", 23},
    {"AirIII", 24},
    {"DLC1_Complete", 32},
    {"DLC1_Complete_AllStars", 33},
    {"DLC1_Complete_OneCity", 34},
    {"EarthCrusher", 9},
    {"CityDominator", 21},
    {"CityEater", 19},
};

bool OnPc() { return GetSettings()->GetPlatformTarget() == 0; }

char g_entryName[260];

// Lets engine code count statistics without knowing the gateway; the amounts pass the same gate as
// the game's own.
class PSocialGameStats : public IGameStats {
 public:
  void IncrementStat(const char* name, int amount) override {
    PSocialHelper::IncrementStat(name, amount);
  }
};

}  // namespace

IGameStats& GameStatsProvider() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static PSocialGameStats stats;
  return stats;
}

PNODE_DESCRIPTION(PSocialHelper) {
  static constexpr PClassDescription kDescription{.typeName = "SocialHelper", .scratchGets = true};
};
PNODE_DEFINE(PSocialHelper);

// A null or unknown name gives kNoAchievement, which GetSteamAchievementIndex rejects in turn, so
// the result can go straight to UnlockAchievement untested.
int PSocialHelper::GetAchievementId(const char* name) {
  for (const SAchievementName& entry : kAchievementNames) {
    if (name != nullptr && std::strcmp(entry.name, name) == 0) {
      return entry.id;
    }
  }
  return kNoAchievement;
}

// An accepted id is its own index. The gap is 22 to 24: 21 gives 21, but 22 ("AirI") gives 37, and
// UnlockAchievement then does nothing.
int PSocialHelper::GetSteamAchievementIndex(int id) {
  return (id >= 0 && id <= 21) || (id >= 25 && id <= 36) ? id : kNoAchievement;
}

// Every test must pass. A missing game state or mission refuses, while a missing level merely
// skips the "credits" test. A mission that has a level record is refused too, as are the mobile
// editor play mode and a nonzero cement level.
bool PSocialHelper::AreAchievementsAllowed() {
  if (!g_gateway.signedIn) {
    return false;
  }
  POstrelGameState* state = GetOstrelGameState();
  if (state == nullptr) {
    return false;
  }
  PLevelInfo* level = state->GetCurrentLevel();
  if (level != nullptr && std::strcmp(level->GetName(), "credits") == 0) {
    return false;
  }
  POstrelMissionManager& catalogue = state->GetMissionManager();
  POstrelMission* mission = catalogue.GetCurrentMission();
  return mission != nullptr && mission->GetLevelRecord() == nullptr &&
         catalogue.GetPlayMode() != POstrelMissionManager::kPlayEditorMobile &&
         state->GetPlayingCementLevel() == 0;
}

// Force skips the gate but not the index test, so an id without a Steam index is still dropped.
void PSocialHelper::UnlockAchievement(int id, bool force) {
  if (force || AreAchievementsAllowed()) {
    const int index = GetSteamAchievementIndex(id);
    if (index != kNoAchievement) {
      g_SteamManager.UnlockAchievement(index);
    }
  }
}

// Goes to Steam directly, without asking AreAchievementsAllowed.
void PSocialHelper::UnlockPublishAchievement() {
  g_SteamManager.UnlockAchievement(kPublishAchievement);
}

void PSocialHelper::ShowAchievementsOverlay() {
  if (g_SteamManager.IsInitialised()) {
    // The local Steam service has no overlay to open its page in.
    CLogFile::Printf(g_pLogFile, 3, "Achievements overlay: not offered by the Steam service");
  }
}

void PSocialHelper::SetStatFloat(const char* name, float value) {
  if (!AreAchievementsAllowed()) {
    return;
  }
  if (!OnPc()) {
    if (PKWProfile* profile = GetCurrentProfile()) {
      profile->SetStat(name, value);
      // The value is read back, so the thresholds are compared with what the profile holds and not
      // with the argument.
      CheckStatAchievements(name, profile->GetStat(name));
    }
    return;
  }
  g_SteamManager.SetFloatStat(name, value);
}

void PSocialHelper::SetStatInt(const char* name, int value) {
  if (!AreAchievementsAllowed()) {
    return;
  }
  if (!OnPc()) {
    if (PKWProfile* profile = GetCurrentProfile()) {
      // The profile takes floats, which hold whole numbers exactly up to 16777216.
      profile->SetStat(name, float(value));
      CheckStatAchievements(name, profile->GetStat(name));
    }
    return;
  }
  g_SteamManager.SetIntStat(name, value);
  g_SteamManager.StoreStats();
}

void PSocialHelper::IncrementStat(const char* name, int n) {
  if (!AreAchievementsAllowed()) {
    return;
  }
  if (!OnPc()) {
    if (PKWProfile* profile = GetCurrentProfile()) {
      CheckStatAchievements(name, profile->IncrementStat(name, n));
    }
    return;
  }
  g_SteamManager.AddToIntStat(name, n);
  g_SteamManager.StoreStats();
}

// The loop does not stop at the first hit, since several achievements may share a statistic: with
// thresholds 10 and 50, a value of 50 unlocks both. Records passed earlier are sent to
// UnlockAchievement again on each later change.
void PSocialHelper::CheckStatAchievements(const char* name, float value) {
  POstrelGameState* state = GetOstrelGameState();
  if (state == nullptr || name == nullptr) {
    return;
  }
  for (PAchievement* record : state->GetAchievements()) {
    if (std::strcmp(record->GetStatsName(), name) == 0 && value >= record->GetUnlockCounter()) {
      UnlockAchievement(GetAchievementId(record->GetName()), false);
    }
  }
}

void PSocialHelper::SetSocialAvailable(bool available) { g_gateway.socialAvailable = available; }

bool PSocialHelper::IsSocialAvailable() { return g_gateway.socialAvailable; }

// The first accepted value sticks: after (false, false), a call with (true, false) changes
// nothing, while (true, true) does. While the social service is unavailable even a forced call is
// ignored.
void PSocialHelper::SetSignedIn(bool value, bool force) {
  if (g_gateway.socialAvailable && (!g_gateway.signedInSet || force)) {
    g_gateway.signedIn = value;
    g_gateway.signedInSet = true;
  }
}

bool PSocialHelper::IsSignedIn() { return g_gateway.signedIn; }

void PSocialHelper::ResetState() { g_gateway = SGatewayState{}; }

// The new object takes over the request slot and its destructor gives it back, so each non-null
// result must go to DeleteLeaderboard or the slot stays taken.
ILeaderboardAPI* PSocialHelper::CreateLeaderboard() {
  CSteamLeaderboardRequest* request = g_SteamManager.AcquireRequest();
  return request != nullptr ? new PSteamLeaderboard(request) : nullptr;
}

void PSocialHelper::DeleteLeaderboard(ILeaderboardAPI* leaderboard) { delete leaderboard; }

void PSocialHelper::SetLeaderboardShowFriends(int friends) {
  g_gateway.showFriends = friends != 0 ? 1 : 0;
}

int PSocialHelper::GetLeaderboardShowFriends() { return g_gateway.showFriends; }

// --- Steam leaderboard ---

PSteamLeaderboard::~PSteamLeaderboard() { g_SteamManager.ReleaseRequest(m_request); }

void PSteamLeaderboard::SubmitScore(const char* boardName, int score) {
  // The friends scope is read at this moment; a later change counts for the next submission only.
  // RequestScores ignores it and uses its own argument.
  m_request->QueueUploadAndDownload(boardName, score, PSocialHelper::GetLeaderboardShowFriends());
}

void PSteamLeaderboard::RequestScores(const char* boardName, int scope) {
  m_request->QueueDownload(boardName, scope);
}

bool PSteamLeaderboard::IsRequestDone() { return m_request->done != 0; }

bool PSteamLeaderboard::IsServiceAvailable() { return g_SteamManager.IsInitialised(); }

// An index outside the rows gives 0, which a caller cannot tell from a real score of 0.
int PSteamLeaderboard::GetEntryScore(int index) {
  return index >= 0 && index < kSteamLeaderboardRows ? m_request->rows[index].score : 0;
}

// Style codes are stripped from the local player's name as well, so the "|2" put in front is the
// only one left: "ab|3cd" becomes "abcd", or "|2abcd" for the local player. A bad index gives an
// empty string.
const char* PSteamLeaderboard::GetEntryName(int index) {
  g_entryName[0] = '\0';
  if (index < 0 || index >= kSteamLeaderboardRows) {
    return g_entryName;
  }
  const SteamLeaderboardRow& row = m_request->rows[index];
  std::size_t out = 0;
  if (row.isSelf != 0) {
    g_entryName[out++] = '|';
    g_entryName[out++] = '2';
  }
  // The length is bounded by the field, so a name that fills it without a terminator is not read
  // past its end.
  const std::size_t length = strnlen(row.name, sizeof row.name);
  // The "+ 1" keeps one byte free for the terminator; longer text is cut.
  for (std::size_t i = 0; i < length && out + 1 < sizeof g_entryName; ++i) {
    if (row.name[i] == '|') {
      i += i + 1 < length ? 1 : 0;  // a style code: '|' and the character after it
      continue;
    }
    g_entryName[out++] = row.name[i];
  }
  g_entryName[out] = '\0';
  return g_entryName;
}

int PSteamLeaderboard::GetEntryRank(int index) {
  return index >= 0 && index < kSteamLeaderboardRows ? m_request->rows[index].rank : 0;
}

const char* PSteamLeaderboard::GetEntryAvatarName(int index) {
  return index >= 0 && index < kSteamLeaderboardRows ? m_request->rows[index].textureName : "";
}
