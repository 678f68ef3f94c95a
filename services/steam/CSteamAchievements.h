#pragma once
#include <cstdint>

#include "core/PArray.h"
#include "core/PString.h"
#include "platform/steam/SteamCallbacks.h"

// One achievement of the fixed table.
struct SteamAchievement {
  int32_t id;  // its position in the table
  const char* apiName;
  char name[128];  // the API name until the service's texts arrive
  char description[256];
  bool achieved;
};

// The 37 achievements, in id order.
extern SteamAchievement g_SteamAchievements[];
extern const int g_SteamAchievementCount;

// One statistic. Writes never lower it: each keeps the larger of the cached and the new value.
class StatValue {
 public:
  explicit StatValue(const char* name) : m_name(name) {}
  virtual ~StatValue() = default;
  virtual void Store() {}
  virtual void SetInt(int) {}
  virtual int GetInt() const { return 0; }
  virtual float GetFloat() const { return 0.0f; }
  virtual void Fetch() {}
  const PString& GetName() const { return m_name; }
  const char* GetNameText() const { return m_name.c_str(); }

 protected:
  PString m_name;
};

class StatIntValue : public StatValue {
 public:
  using StatValue::StatValue;
  void Store() override { SetInt(0); }
  void SetInt(int value) override;
  int GetInt() const override { return m_value; }
  void Fetch() override;
  void Clear() { m_value = 0; }

 private:
  int32_t m_value = 0;
};

class StatFloatValue : public StatValue {
 public:
  using StatValue::StatValue;
  void Store() override;
  float GetFloat() const override { return m_value; }
  void Fetch() override;
  void SetFloat(float value);
  void Clear() { m_value = 0.0f; }

 private:
  float m_value = 0.0f;
};

// The user's statistics and achievements. Writes made before the stored values have arrived
// are kept in order and made once they arrive.
class CSteamAchievements {
 public:
  static constexpr int kStatCount = 9;
  static constexpr int kMaxPendingWrites = 256;

  CSteamAchievements(SteamAchievement* achievements, int count);
  ~CSteamAchievements();
  CSteamAchievements(const CSteamAchievements&) = delete;
  CSteamAchievements& operator=(const CSteamAchievements&) = delete;

  StatValue* FindStat(const char* name) const;
  const char* FindAchievementName(int id) const;
  bool SetAchievement(const char* apiName);
  bool ClearAchievement(const char* apiName);
  void SetIntStat(const char* name, int value);
  void SetFloatStat(const char* name, float value);
  int GetIntStat(const char* name) const;
  // current + delta, where current is the cached value (before the stored values arrived: the
  // deltas waiting for them); the sum is written once they are there.
  int AddToIntStat(const char* name, int delta);
  bool StoreStats();
  // After the service reset them: the cached values and the waiting writes go too.
  void ForgetValues(bool achievementsToo);

  bool IsStatsReceived() const { return m_statsReceived; }
  int GetPendingWriteCount() const { return m_pendingCount; }
  const SteamAchievement& GetAchievement(int i) const { return m_achievements[i]; }
  int GetAchievementCount() const { return m_achievementCount; }

 private:
  enum class WriteKind : uint8_t { SetInt, AddInt, SetFloat, Unlock, Clear };
  struct PendingWrite {
    WriteKind kind;
    char name[64];
    int32_t intValue;
    float floatValue;
  };

  void OnUserStatsReceived(const UserStatsReceived_t* record);
  void OnUserStatsStored(const UserStatsStored_t* record);
  void OnAchievementStored(const UserAchievementStored_t*) {}
  // Keeps a write for when the stored values arrive; false when the queue is full.
  bool Queue(WriteKind kind, const char* name, int32_t intValue, float floatValue);
  void Apply(const PendingWrite& write);
  // Unlock or Clear: the service call and a store, or kept for the stored values' arrival.
  bool WriteAchievement(WriteKind kind, const char* apiName);

  uint64_t m_gameId = 0;
  SteamAchievement* m_achievements;
  int32_t m_achievementCount;
  bool m_statsReceived = false;
  SteamCallback<CSteamAchievements, UserStatsReceived_t> m_statsReceivedCallback;
  SteamCallback<CSteamAchievements, UserStatsStored_t> m_statsStoredCallback;
  SteamCallback<CSteamAchievements, UserAchievementStored_t> m_achievementStoredCallback;
  PArray<StatValue> m_stats;
  PendingWrite m_pending[kMaxPendingWrites];
  int32_t m_pendingCount = 0;
  bool m_pendingOverflowLogged = false;
};
