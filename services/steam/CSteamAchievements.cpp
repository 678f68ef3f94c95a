/*
 * Keeps the user's Steam statistics and achievements: a cached value per statistic, a table of
 * achievement states and texts, and a queue for early writes. The constructor registers the
 * callbacks and asks Steam for the stored values. Until OnUserStatsReceived accepts an answer,
 * writes wait in m_pending; that callback then fills the cache, applies the queue in order and
 * stores once. Later writes go straight to the cache and to Steam, followed by StoreStats. Setters
 * keep the larger value, so lowering a cached value takes Fetch or Clear.
 */
#include "services/steam/CSteamAchievements.h"

#include <algorithm>
#include <cstring>

#include "services/steam/SteamText.h"
#include "core/CLogFile.h"

#define STEAM_ACHIEVEMENT(id, name) \
  { id, name, name, "", false }

SteamAchievement g_SteamAchievements[] = {
    STEAM_ACHIEVEMENT(0, "ACH_FRESHMAN"),
    STEAM_ACHIEVEMENT(1, "ACH_FIRST_THINGS_FIRST"),
    STEAM_ACHIEVEMENT(2, "ACH_SOPHOMORE"),
    STEAM_ACHIEVEMENT(3, "ACH_BARBEQUE"),
    STEAM_ACHIEVEMENT(4, "ACH_CHEF"),
    STEAM_ACHIEVEMENT(5, "ACH_BULLDOZER"),
    STEAM_ACHIEVEMENT(6, "ACH_COSMICBULLDOZER"),
    STEAM_ACHIEVEMENT(7, "ACH_GALACTICBULLDOZER"),
    STEAM_ACHIEVEMENT(8, "ACH_GOURMET"),
    STEAM_ACHIEVEMENT(9, "ACH_EARTHCRUSHER"),
    STEAM_ACHIEVEMENT(10, "ACH_CARCOLLECTOR"),
    STEAM_ACHIEVEMENT(11, "ACH_CARCOLLECTOR2"),
    STEAM_ACHIEVEMENT(12, "ACH_CARCOLLECTOR3"),
    STEAM_ACHIEVEMENT(13, "ACH_AMATEURDRIVER"),
    STEAM_ACHIEVEMENT(14, "ACH_PROFESSIONALDRIVER"),
    STEAM_ACHIEVEMENT(15, "ACH_EXPERTDRIVER"),
    STEAM_ACHIEVEMENT(16, "ACH_OILYWHEELS"),
    STEAM_ACHIEVEMENT(17, "ACH_SLIDER"),
    STEAM_ACHIEVEMENT(18, "ACH_DRIFTKING"),
    STEAM_ACHIEVEMENT(19, "ACH_CITYEATER"),
    STEAM_ACHIEVEMENT(20, "ACH_CITYMUNCHER"),
    STEAM_ACHIEVEMENT(21, "ACH_CITYDOMINATOR"),
    STEAM_ACHIEVEMENT(22, "ACH_CARJUMP"),
    STEAM_ACHIEVEMENT(23, "ACH_CARJUMP2"),
    STEAM_ACHIEVEMENT(24, "ACH_CARJUMP3"),
    STEAM_ACHIEVEMENT(25, "ACH_RAINMAKER"),
    STEAM_ACHIEVEMENT(26, "ACH_SQUADLEADER1"),
    STEAM_ACHIEVEMENT(27, "ACH_SQUADLEADER2"),
    STEAM_ACHIEVEMENT(28, "ACH_SQUADLEADER3"),
    STEAM_ACHIEVEMENT(29, "ACH_MAGNETISM1"),
    STEAM_ACHIEVEMENT(30, "ACH_MAGNETISM2"),
    STEAM_ACHIEVEMENT(31, "ACH_MAGNETISM3"),
    STEAM_ACHIEVEMENT(32, "ACH_DLC1_COMPLETE"),
    STEAM_ACHIEVEMENT(33, "ACH_DLC1_COMPLETE_ALLSTARS"),
    STEAM_ACHIEVEMENT(34, "ACH_DLC1_COMPLETE_ONECITY"),
    STEAM_ACHIEVEMENT(35, "ACH_PUBLISH_A_LEVEL"),
    STEAM_ACHIEVEMENT(36, "ACH_PLAY_PUBLISHED_LEVEL"),
};
const int g_SteamAchievementCount = int(sizeof g_SteamAchievements / sizeof g_SteamAchievements[0]);
// A new entry needs this number raised with it; otherwise the build stops.
static_assert(sizeof g_SteamAchievements / sizeof g_SteamAchievements[0] == 37);

#undef STEAM_ACHIEVEMENT

// --- Statistics ---

void StatIntValue::SetInt(int value) {
  // The larger value wins and is sent: with 12 cached, SetInt(9) sends 12 again. On a fresh cache
  // of 0 a negative value has no effect.
  m_value = std::max(m_value, int32_t(value));
  if (ISteamUserStats* stats = SteamUserStats()) {
    stats->SetStat(m_name.c_str(), m_value);
  }
}

// Overwrites the cache with Steam's value, even a lower one, which is why waiting writes are
// applied after the fetch and not before.
void StatIntValue::Fetch() {
  if (ISteamUserStats* stats = SteamUserStats()) {
    stats->GetStat(m_name.c_str(), &m_value);
  }
}

// Sends the cached value again, raised to 0 if it is negative; the integer class gets the same
// effect through SetInt(0).
void StatFloatValue::Store() {
  m_value = std::max(m_value, 0.0f);
  if (ISteamUserStats* stats = SteamUserStats()) {
    stats->SetStat(m_name.c_str(), m_value);
  }
}

void StatFloatValue::SetFloat(float value) {
  m_value = std::max(m_value, value);
  if (ISteamUserStats* stats = SteamUserStats()) {
    stats->SetStat(m_name.c_str(), m_value);
  }
}

void StatFloatValue::Fetch() {
  if (ISteamUserStats* stats = SteamUserStats()) {
    stats->GetStat(m_name.c_str(), &m_value);
  }
}

// --- Receiver ---

CSteamAchievements::CSteamAchievements(SteamAchievement* achievements, int count)
    : m_achievements(achievements), m_achievementCount(count) {
  // The caller's table may still hold earlier texts and states, so each entry is set back first.
  for (int i = 0; i < count; ++i) {
    CopyCutText(achievements[i].name, sizeof achievements[i].name, achievements[i].apiName);
    achievements[i].description[0] = 0;
    achievements[i].achieved = false;
  }
  if (ISteamUtils* utils = SteamUtils()) {
    m_gameId = utils->GetAppID();
  }
  // Registered before the request below, so that its answer finds a receiver.
  m_statsReceivedCallback.Register(this, &CSteamAchievements::OnUserStatsReceived);
  m_statsStoredCallback.Register(this, &CSteamAchievements::OnUserStatsStored);
  m_achievementStoredCallback.Register(this, &CSteamAchievements::OnAchievementStored);
  ISteamUserStats* stats = SteamUserStats();
  ISteamUser* user = SteamUser();
  // Without a logged-on user nothing is requested here, and writes stay queued for as long as no
  // answer arrives.
  if (stats && user && user->BLoggedOn()) {
    stats->RequestCurrentStats();
  }
  // FindStat compares these names, and the class decides which GetStat and SetStat overload is
  // called, so both must match the statistics set up for the game on Steam. The list owns the
  // objects; the destructor deletes them.
  m_stats.Add(new StatIntValue("GrilledCows"));
  m_stats.Add(new StatIntValue("DestroyedBuildings"));
  m_stats.Add(new StatIntValue("WreckedCars"));
  m_stats.Add(new StatFloatValue("DriveTime"));
  m_stats.Add(new StatFloatValue("OilSlideTime"));
  m_stats.Add(new StatFloatValue("AirDistance"));
  m_stats.Add(new StatIntValue("MagnetismDamage"));
  m_stats.Add(new StatFloatValue("SquadLeaderTime"));
  m_stats.Add(new StatIntValue("AsteroidHails"));
}

CSteamAchievements::~CSteamAchievements() {
  m_stats.DeleteAll();
  m_statsReceivedCallback.Unregister();
  m_statsStoredCallback.Unregister();
  m_achievementStoredCallback.Unregister();
}

// Null for an unknown or null name. The statistic setters check this first, so such writes never
// take a place in the queue.
StatValue* CSteamAchievements::FindStat(const char* name) const {
  if (!name) {
    return nullptr;
  }
  for (StatValue* stat : m_stats) {
    if (stat->GetName() == name) {
      return stat;
    }
  }
  return nullptr;
}

// Searches by id instead of indexing, so an id outside the table gives null.
const char* CSteamAchievements::FindAchievementName(int id) const {
  for (int i = 0; i < m_achievementCount; ++i) {
    if (m_achievements[i].id == id) {
      return m_achievements[i].apiName;
    }
  }
  return nullptr;
}

bool CSteamAchievements::SetAchievement(const char* apiName) {
  return WriteAchievement(WriteKind::Unlock, apiName);
}

bool CSteamAchievements::ClearAchievement(const char* apiName) {
  return WriteAchievement(WriteKind::Clear, apiName);
}

bool CSteamAchievements::WriteAchievement(WriteKind kind, const char* apiName) {
  // False here covers a queued write as well as a refused one, so callers cannot take it as a lost
  // write.
  if (!m_statsReceived) {
    Queue(kind, apiName, 0, 0.0f);
    return false;
  }
  ISteamUserStats* stats = SteamUserStats();
  if (!stats || !apiName) {
    return false;
  }
  if (kind == WriteKind::Unlock) {
    stats->SetAchievement(apiName);
  } else {
    stats->ClearAchievement(apiName);
  }
  // The two calls above only change Steam's local copy; StoreStats sends it. True means that the
  // sending began; the outcome arrives later in OnUserStatsStored.
  return stats->StoreStats();
}

void CSteamAchievements::SetIntStat(const char* name, int value) {
  StatValue* stat = FindStat(name);
  if (!stat) {
    return;
  }
  if (!m_statsReceived) {
    Queue(WriteKind::SetInt, name, value, 0.0f);
    return;
  }
  // A float statistic ignores this call, because it inherits the empty SetInt of the base class.
  stat->SetInt(value);
  StoreStats();
}

void CSteamAchievements::SetFloatStat(const char* name, float value) {
  StatValue* stat = FindStat(name);
  if (!stat) {
    return;
  }
  if (!m_statsReceived) {
    Queue(WriteKind::SetFloat, name, 0, value);
    return;
  }
  // Only the float statistics take a float.
  if (StatFloatValue* f = dynamic_cast<StatFloatValue*>(stat)) {
    f->SetFloat(value);
  }
  StoreStats();
}

// 0 also stands for values not yet received, an unknown name, or a float statistic, whose GetInt
// is the base version.
int CSteamAchievements::GetIntStat(const char* name) const {
  StatValue* stat = m_statsReceived ? FindStat(name) : nullptr;
  return stat ? stat->GetInt() : 0;
}

int CSteamAchievements::AddToIntStat(const char* name, int delta) {
  StatValue* stat = FindStat(name);
  if (!stat) {
    return delta;
  }
  if (m_statsReceived) {
    const int sum = stat->GetInt() + delta;
    stat->SetInt(sum);
    StoreStats();
    return sum;
  }
  // Deltas of 3 and 4 already waiting and a new 5 give 12, while the stored value is still
  // unknown. Waiting SetInt writes are not counted.
  int waiting = 0;
  for (int i = 0; i < m_pendingCount; ++i) {
    if (m_pending[i].kind == WriteKind::AddInt && !std::strcmp(m_pending[i].name, name)) {
      waiting += m_pending[i].intValue;
    }
  }
  // Queued after the sum is taken; the other way round the loop would count delta twice.
  Queue(WriteKind::AddInt, name, delta, 0.0f);
  return waiting + delta;
}

bool CSteamAchievements::StoreStats() {
  ISteamUserStats* stats = SteamUserStats();
  return m_statsReceived && stats && stats->StoreStats();
}

// Clear is needed because the setters keep the larger value and could not bring a cached 50 back
// to 0. It is not part of StatValue, hence the casts. Only local state changes: nothing is sent to
// Steam, and m_statsReceived stays as it is.
void CSteamAchievements::ForgetValues(bool achievementsToo) {
  for (StatValue* stat : m_stats) {
    if (StatIntValue* i = dynamic_cast<StatIntValue*>(stat)) {
      i->Clear();
    }
    if (StatFloatValue* f = dynamic_cast<StatFloatValue*>(stat)) {
      f->Clear();
    }
  }
  if (achievementsToo) {
    for (int i = 0; i < m_achievementCount; ++i) {
      m_achievements[i].achieved = false;
    }
  }
  m_pendingCount = 0;
}

bool CSteamAchievements::Queue(WriteKind kind, const char* name, int32_t intValue,
                               float floatValue) {
  // strnlen stops at 64, so 63 characters are the longest name accepted. A longer one is refused
  // and not cut, since a cut name would no longer match its statistic or achievement.
  if (!name || strnlen(name, sizeof m_pending[0].name) >= sizeof m_pending[0].name) {
    return false;
  }
  if (m_pendingCount > 0) {
    // Runs of the same write on the same name fold into one.
    PendingWrite& last = m_pending[m_pendingCount - 1];
    // Only the last entry is compared, so writes of different kinds or names keep their order.
    // Adds of 3 and 4 become one add of 7, sets of 10 and 8 stay 10, and a repeated unlock needs
    // no second entry. This comes before the limit check, so a full queue can still fold.
    if (last.kind == kind && !std::strcmp(last.name, name)) {
      if (kind == WriteKind::SetInt) {
        last.intValue = std::max(last.intValue, intValue);
      } else if (kind == WriteKind::AddInt) {
        last.intValue += intValue;
      } else if (kind == WriteKind::SetFloat) {
        last.floatValue = std::max(last.floatValue, floatValue);
      }
      return true;
    }
  }
  if (m_pendingCount == kMaxPendingWrites) {
    // Logged once per object, since the flag is not set back, not even when the queue empties.
    if (!m_pendingOverflowLogged) {
      CLogFile::Printf(g_pLogFile, 1,
                       "Steam statistics: more than %d writes wait for the stored values; later "
                       "ones are dropped",
                       kMaxPendingWrites);
    }
    m_pendingOverflowLogged = true;
    return false;
  }
  PendingWrite& write = m_pending[m_pendingCount++];
  write.kind = kind;
  CopyCutText(write.name, sizeof write.name, name);
  write.intValue = intValue;
  write.floatValue = floatValue;
  return true;
}

// Makes one queued write without storing it; the caller stores once after the last. With 8 stored,
// the queue set 10, add 5, set 12 gives 10, then 15, then 15 again.
void CSteamAchievements::Apply(const PendingWrite& write) {
  ISteamUserStats* stats = SteamUserStats();
  StatValue* stat = FindStat(write.name);
  switch (write.kind) {
    case WriteKind::SetInt:
      if (stat) {
        stat->SetInt(write.intValue);
      }
      break;
    case WriteKind::AddInt:
      if (stat) {
        stat->SetInt(stat->GetInt() + write.intValue);
      }
      break;
    case WriteKind::SetFloat:
      // The cast gives null for a null pointer as well as for an integer statistic, so both are
      // skipped.
      if (StatFloatValue* f = dynamic_cast<StatFloatValue*>(stat)) {
        f->SetFloat(write.floatValue);
      }
      break;
    case WriteKind::Unlock:
      if (stats) {
        stats->SetAchievement(write.name);
      }
      break;
    case WriteKind::Clear:
      if (stats) {
        stats->ClearAchievement(write.name);
      }
      break;
  }
}

void CSteamAchievements::OnUserStatsReceived(const UserStatsReceived_t* record) {
  // A record may concern another game; taking it would open the way for writes before this game's
  // values are there.
  if (record->gameId != m_gameId) {
    return;
  }
  // On failure m_statsReceived is left alone, so waiting writes go on waiting for a later answer.
  if (record->result != kSteamResultOK) {
    CLogFile::Printf(g_pLogFile, 3, "RequestStats - failed, %d!", record->result);
    return;
  }
  m_statsReceived = true;
  ISteamUserStats* stats = SteamUserStats();
  if (!stats) {
    return;
  }
  for (int i = 0; i < m_achievementCount; ++i) {
    SteamAchievement& a = m_achievements[i];
    stats->GetAchievement(a.apiName, &a.achieved);
    CopyCutText(a.name, sizeof a.name, stats->GetAchievementDisplayAttribute(a.apiName, "name"));
    CopyCutText(a.description, sizeof a.description,
                stats->GetAchievementDisplayAttribute(a.apiName, "desc"));
    for (StatValue* stat : m_stats) {
      stat->Fetch();
    }
  }
  if (m_pendingCount == 0) {
    return;
  }
  // The entries stay in the array while they are applied. Apply writes to the statistics directly
  // and does not queue, so nothing overwrites an entry before its turn.
  const int count = m_pendingCount;
  m_pendingCount = 0;
  for (int i = 0; i < count; ++i) {
    Apply(m_pending[i]);
  }
  stats->StoreStats();
}

// Logs a failed store for this game; the cached values stay as they are and nothing is sent again
// from here.
void CSteamAchievements::OnUserStatsStored(const UserStatsStored_t* record) {
  if (record->gameId == m_gameId && record->result != kSteamResultOK) {
    CLogFile::Printf(g_pLogFile, 3, "StatsStored - failed, %d!", record->result);
  }
}
