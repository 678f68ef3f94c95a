#pragma once
#include <cstddef>
#include <string>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "game/campaign/PKWProfile.h"

class POstrelCity;

// The player profiles: the list, the current profile, their files in the save folder
// ("profiles.xml" and "<key>.xml", enciphered "<key>.pre" on the touch targets) and their
// cloud copies; it keeps every profile's records in step with the catalogue's cities and
// remembers the last profile in the option "LastProfile". Embedded in the game state, which
// makes it the one global manager. Main thread only.
//
// A key (node name and file base name) holds only letters, digits, '_' and '-', at most
// kMaxKeyBytes, never starting with a digit or '-'; keys read from files, cloud copies and
// the persona name that break the rule are skipped (logged). Every file is written through a
// temporary file, flushed and renamed.
class PKWProfileManager : public PBehaviour {
  PNODE_CLASS(PKWProfileManager, PBehaviour)

 public:
  static constexpr const char* kListFile = "profiles.xml";
  static constexpr const char* kDummyKey = "dummy";
  static constexpr const char* kLastProfileOption = "LastProfile";
  // Marks a profile whose mission scores were once credited as spacebucks.
  static constexpr const char* kScoresCreditedMarker = "MissionScoresCredited";
  static constexpr bool kCloudRead = true;
  static constexpr bool kCloudWrite = true;
  static constexpr int kMaxKeyBytes = 64;
  // The format version written as the root's attribute "version" (none: version 0).
  static constexpr int kFormatVersion = 1;
  // Bounds of what a profile or list file may hold.
  static constexpr long kMaxFileBytes = 4L << 20;
  static constexpr int kMaxElementDepth = 8;
  static constexpr int kMaxElements = 200000;
  static constexpr int kMaxTextBytes = 65536;
  static constexpr int kMaxListItems = 1024;

  // The defaults from the Steam layer; becomes the global manager.
  PKWProfileManager();
  // Clears the global when it is this manager; deletes every profile it made or read.
  ~PKWProfileManager() override;

  // The old cities, the save folder (unless set), the profiles (not on target 2) and the
  // catalogue's eCampaignChanged.
  void InitOnce(PDNode* group) override;

  void LoadAll();
  // Reads one profile and appends it; false (nothing added) for a key that breaks the rule,
  // a key already loaded, or a file that is missing or holds no profile.
  bool ReadProfile(const char* key);
  // The write's result (1 written, 0 failed), or 1 when saving is suppressed.
  int SaveProfile(PKWProfile* profile);
  void SaveCurrentProfile();
  // Every profile, then the list.
  void SaveAll();
  // The key is made from key by the key rule (a number appended while it is taken).
  PKWProfile* CreateProfile(const char* displayName, const char* key);
  int DeleteProfile(PKWProfile* profile);
  void SetCurrentProfile(PKWProfile* profile);
  PKWProfile* GetCurrentProfile() const { return m_currentProfile.Get(); }
  void SelectLastProfile(bool force);
  // Loads the profiles and selects one while there is no current profile: two tries, then
  // an error logged.
  void EnsureCurrentProfile();
  void InitProfile(PKWProfile& profile);
  void InitAllProfiles();
  void ResetAll();
  void ResetTutorialMessagesDisplayed();

  bool IsSavingSuppressed() const;
  bool IsCloudAvailable() const;
  bool IsEncrypted() const { return m_encrypt; }
  const char* GetSaveFolder() const { return m_saveFolder.c_str(); }
  // The folder of the files, with a trailing '/' added when missing.
  void SetSaveFolder(const char* folder);
  PBaseArray<PKWProfile>& GetProfiles() { return m_profiles; }
  PKWProfile* FindProfile(const char* key) const;
  PBaseArray<POstrelCity>& GetOldCities() { return m_oldCities; }
  const char* GetDefaultName() const { return m_defaultName.c_str(); }
  const char* GetDefaultKey() const { return m_defaultKey.c_str(); }

  // The key rule: blanks removed, other characters than letters, digits, '_' and '-'
  // dropped, '_' put before a leading digit or '-', cut to kMaxKeyBytes. False when nothing
  // is left.
  static bool MakeKey(const char* text, PString& key);
  static bool IsValidKey(const char* key);
  // The profile file's text: declaration in the code page, root named after the key with
  // the format version, the profile as its one node, in the code page.
  static bool ProfileToXml(PKWProfile& profile, const char* codePage, std::string& out);
  // The profile of a profile file's text, or null (logged with source): the text is bounded
  // and may hold only profile records, each in the list of its kind.
  static PKWProfile* ProfileFromXml(const char* text, std::size_t size, const char* source);
  // The code page of the files: the Steam layer's.
  static const char* CodePage();

 private:
  friend struct PNodeDescriptionOf<PKWProfileManager>;
  // save folder + name, refused (empty, logged) when it would leave the folder.
  bool FilePath(const char* name, PString& path) const;
  bool WriteList();
  bool ReadList(PBaseArray<PString>& keys);
  // Copies a newer cloud copy of the key's file over the local one, the old kept as
  // "<key>.xml.bak".
  void TakeNewerCloudCopy(const char* key);
  void ForgetProfile(PKWProfile* profile);

  PBaseArray<PKWProfile> m_profiles;  // owned
  PBaseArray<PKWProfile> m_removed;   // deleted from the list, still valid; owned
  PNodeHandle<PKWProfile> m_currentProfile;
  PString m_saveFolder;
  PString m_defaultName;
  PString m_defaultKey;
  PBaseArray<POstrelCity> m_oldCities;  // owned
  bool m_encrypt = false;
};

// The game's profile manager, or null.
PKWProfileManager* GetProfileManager();
