#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"

class PStream;

// One unlockable object of the global unlock record: the event that unlocks it (its type and
// parameters, defined by the game's unlockable data) and whether it is unlocked and new.
class PSGUnlockedObject : public PNode {
  PNODE_CLASS(PSGUnlockedObject, PNode)

 public:
  PSGUnlockedObject() = default;
  ~PSGUnlockedObject() override = default;

  // A copy with the name, the event type and the unlocked flag (or those copied into target).
  PNode* Clone(PNode* target) override;

  void SetEventType(int type) { m_eventType = type; }
  int GetEventType() const { return m_eventType; }
  PStringArray& GetEventParams() { return m_eventParams; }
  void SetUnlocked(bool on) { m_unlocked = on ? 1 : 0; }
  int GetUnlocked() const { return m_unlocked; }
  void SetNew(bool on) { m_new = on ? 1 : 0; }
  int GetNew() const { return m_new; }

 private:
  PStringArray m_eventParams;
  int m_eventType = 0;
  int m_unlocked = 0;
  int m_new = 0;
};

// One player profile slot of the save: whether it is used and still needs its first setup.
class PSGProfile : public PNode {
  PNODE_CLASS(PSGProfile, PNode)

 public:
  PSGProfile() = default;
  ~PSGProfile() override = default;

  // A copy with the name and the used flag (or those copied into target).
  PNode* Clone(PNode* target) override;
  // Name "", not used (on either platform).
  void Reset();

  int GetIsFirstTimeSetup() const { return m_isFirstTimeSetup; }
  void SetIsFirstTimeSetup(bool on) { m_isFirstTimeSetup = on ? 1 : 0; }
  int GetUsed() const { return m_used; }
  void SetUsed(bool on) { m_used = on ? 1 : 0; }
  int GetWiiUsed() const { return m_wiiUsed; }
  void SetWiiUsed(bool on) { m_wiiUsed = on ? 1 : 0; }

 private:
  int m_isFirstTimeSetup = 1;
  int m_used = 0;
  int m_wiiUsed = 0;
};

// The saved volume preferences. Every set (by name, by script or from a read record) reaches
// the settings at once.
class PSGPreferences : public PNode {
  PNODE_CLASS(PSGPreferences, PNode)

 public:
  PSGPreferences() = default;
  ~PSGPreferences() override = default;

  // The options music volume and the music gain follow.
  void SetMusicVol(float volume);
  // The voice gain follows.
  void SetSpeechVol(float volume);
  // The options sound volume follows.
  void SetFXVol(float volume);
  float GetMusicVol() const { return m_musicVol; }
  float GetSpeechVol() const { return m_speechVol; }
  float GetFXVol() const { return m_fxVol; }
  // Takes the settings' current volumes without setting them again.
  void InitFromSettings();

 private:
  float m_musicVol = 0.0f;
  float m_speechVol = 0.0f;
  float m_fxVol = 0.0f;
};

// The save's global unlock record: the list of unlockable objects (owned).
class PSGGlobalUnlock : public PNode {
  PNODE_CLASS(PSGGlobalUnlock, PNode)

 public:
  static constexpr const char* kTrophyRewardsFile = "resources/unlockPS3Trophies.prb";

  PSGGlobalUnlock() = default;
  ~PSGGlobalUnlock() override;

  // Replaces the list with the unlockable objects of the packed configuration below the data
  // root; entries of another class are dropped (logged). A missing file leaves it empty.
  void LoadTrophyRewards();
  // Appends one object (taken over).
  void AddReward(PSGUnlockedObject* object);
  // Deletes every object.
  void ClearRewards();
  PBaseArray<PSGUnlockedObject>& GetRewards() { return m_rewards; }

 private:
  PBaseArray<PSGUnlockedObject> m_rewards;
};

// The root of the save-game tree the game state keeps and writes into the save slot: the
// play time, the profiles (owned), the volume preferences and the global unlock record.
class PSGData : public PNode {
  PNODE_CLASS(PSGData, PNode)

 public:
  static constexpr int kProfileCount = 15;

  // The last time stamp is now.
  PSGData();
  ~PSGData() override;

  // A new save: 15 reset profiles named "", the current volumes, the trophy rewards.
  void InitDefaults();
  // Brings the play time up to date, then title := the "playTime" text formatted with hours,
  // minutes and seconds; details := the used profiles' names, joined with ", ", in the
  // "profileDetails" text, or the "noProfilesDetails" text when none is used.
  void GetDescription(PString& title, PString& details);
  // Play time += now - last time stamp; the stamp := now.
  void UpdatePlayTime();

  float GetPlayTime() const { return m_playTime; }
  void SetPlayTime(float seconds) { m_playTime = seconds; }
  // Appends one profile (taken over).
  void AddProfile(PSGProfile* profile);
  // Deletes every profile.
  void ClearProfiles();
  PBaseArray<PSGProfile>& GetProfiles() { return m_profiles; }
  PSGPreferences* GetPreferences() { return &m_preferences; }
  PSGGlobalUnlock* GetGlobalUnlock() { return &m_globalUnlock; }
  int GetRewardsChanged() const { return m_rewardsChanged; }
  void SetRewardsChanged(int changed) { m_rewardsChanged = changed; }

  // The clock of the play time (seconds); null puts back GetTimeSeconds.
  static void SetClock(float (*now)());

  // Reads one node record of exactly the class of target (by class name or type id) into
  // target; any other class, a cut-off record or one that runs past its size is refused
  // (logged, error flag set) without creating anything. Bytes the record leaves are skipped.
  static bool ReadRecordInto(PStream* stream, PNode* target);

 private:
  float m_playTime = 0.0f;
  PBaseArray<PSGProfile> m_profiles;
  PSGPreferences m_preferences;
  PSGGlobalUnlock m_globalUnlock;
  float m_lastTimeStamp = 0.0f;
  int m_rewardsChanged = 0;
};

// Fills out from format, a localised text, with the values in order: a conversion of d, i
// or u takes the next int, s the next text; "%%" is a percent sign. Any other conversion,
// and one without a value left, is copied literally, so a text never reads past its values.
void FormatLocalisedText(PString& out, const char* format, const int* ints, int intCount,
                         const char* const* texts, int textCount);
