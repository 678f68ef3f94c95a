#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The local offline service behind SteamApi.h.
//
// Files (all written through a temporary name that is renamed into place):
//   <folder>/<user id>/steam/stats.txt       statistics, achievements, the app's cloud switch
//   <folder>/<user id>/steam/cloud/<name>    cloud files
//   <folder>/<user id>/steam/workshop.txt    the user's unsubscriptions, votes, played/completed marks
//   <folder>/steam/leaderboards.txt          boards and their entries (every local user)
//   <folder>/steam/users.txt                 persona names of the local users seen
//   <workshop folder>/workshop.txt           items (owner, title, description, files, preview, votes)
//   <workshop folder>/ugc/<handle>           shared file contents
// A user is subscribed to every item of the application in the workshop folder that the user
// has not unsubscribed.

enum class SteamStatKind { Int, Float };

struct SteamStatDefinition {
  std::string name;
  SteamStatKind kind = SteamStatKind::Int;
};

struct SteamAchievementDefinition {
  std::string apiName;
  std::string displayName;  // UTF-8
  std::string description;  // UTF-8
  bool hidden = false;
};

// What the application defines, given before SteamAPI_Init.
struct SteamAppDefinition {
  uint32_t appId = 0;
  std::vector<SteamStatDefinition> stats;
  std::vector<SteamAchievementDefinition> achievements;
  // The folder that holds the user folders, used when the settings name none.
  std::string defaultFolder;
};

// The user's side, from the settings: registry key "Software\Tesmaro\Korvanta\Steam" of the
// current user, values "Enabled" (dword), "UserId" (decimal text), "PersonaName", "Language",
// "CloudEnabled" (dword), "Folder" and "WorkshopFolder".
struct SteamServiceSettings {
  bool enabled = true;         // false: SteamAPI_Init fails (the game runs without the service)
  uint64_t userId = 0;         // 0: derived from the login name
  std::string personaName;     // empty: the login name (UTF-8)
  std::string language;        // empty: from the user's locale ("english", "german", ...)
  bool cloudEnabled = true;    // cloud storage for the account
  std::string folder;          // empty: the application's default folder
  std::string workshopFolder;  // empty: <folder>/workshop
};

void SteamService_SetApp(const SteamAppDefinition& app);
// Settings for the next SteamAPI_Init; null reads them from the registry at each start.
void SteamService_SetSettings(const SteamServiceSettings* settings);
SteamServiceSettings SteamService_ReadSettings();

// The login name ("Player" when none can be found) and the user id derived from it.
std::string SteamService_LoginName();
uint64_t SteamService_UserIdFromName(const std::string& name);

// The service's wall clock in Unix seconds (item times); null restores time().
void SteamService_SetTimeSource(uint32_t (*now)());

// The overlay is the user's: this posts GameOverlayActivated_t as its opening or closing does.
void SteamService_SetOverlayActive(bool active);

// While held, nothing is delivered (calls that never answer); releasing delivers in order.
void SteamService_HoldDeliveries(bool hold);
// Callbacks and call results waiting for the pump.
int SteamService_PendingCount();

// Where the service's error messages go: the caller installs a function at start-up (null
// restores the default, which drops them).
void SteamService_SetLog(void (*log)(const char* message));

// Receives the name and main argument of every interface call that starts an asynchronous
// call (null removes it).
void SteamService_SetTraceHook(void (*hook)(const char* call, uint64_t argument));

// The per-user and shared folders of the running service (empty while stopped), with '/'.
std::string SteamService_UserFolder();
std::string SteamService_SharedFolder();
std::string SteamService_WorkshopFolder();
