#include "platform/steam/SteamService.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/os/OsFiles.h"
#include "platform/os/OsLanguage.h"
#include "platform/os/OsRegistry.h"
#include "platform/os/OsShellFolders.h"
#include "platform/steam/SteamRowFile.h"
#include "platform/steam/SteamServiceState.h"

namespace steamsvc {

namespace {

struct Receivers {
  std::vector<std::pair<CSteamCallbackBase*, int>> callbacks;
  std::vector<std::pair<SteamAPICall_t, CSteamCallbackBase*>> results;
};

// Both live for the whole process: receivers in static objects unregister after main returns.
Receivers& Registered() {
  static Receivers* receivers = new Receivers;
  return *receivers;
}

void Deliver(const Event& event) {
  Receivers& r = Registered();
  if (event.call) {
    for (auto it = r.results.begin(); it != r.results.end(); ++it) {
      if (it->first != event.call) {
        continue;
      }
      CSteamCallbackBase* receiver = it->second;
      r.results.erase(it);
      receiver->Run(event.record.data(), event.callbackId, event.ioFailure);
      return;
    }
    return;  // nobody waits for it any more
  }
  std::vector<CSteamCallbackBase*> targets;
  for (const auto& [receiver, id] : r.callbacks) {
    if (id == event.callbackId) {
      targets.push_back(receiver);
    }
  }
  for (CSteamCallbackBase* receiver : targets) {
    // A handler may unregister (or delete) a later receiver.
    auto still = std::find_if(r.callbacks.begin(), r.callbacks.end(), [&](const auto& entry) {
      return entry.first == receiver && entry.second == event.callbackId;
    });
    if (still != r.callbacks.end()) {
      receiver->Run(event.record.data(), event.callbackId, false);
    }
  }
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') {
    path.push_back('/');
  }
  return path;
}

const char* LanguageOfLocale() {
  switch (OsGetUserDefaultLangID() & 0x3FF) {
    case 7:
      return "german";
    case 10:
      return "spanish";
    case 12:
      return "french";
    case 16:
      return "italian";
    case 21:
      return "polish";
    case 25:
      return "russian";
    default:
      return "english";
  }
}

}  // namespace

Service& State() {
  static Service* service = new Service;
  return *service;
}

void ResetRunState() {
  Service& s = State();
  Service fresh;
  fresh.app = std::move(s.app);
  fresh.settings = std::move(s.settings);
  fresh.settingsGiven = s.settingsGiven;
  fresh.timeSource = s.timeSource;
  fresh.trace = s.trace;
  s = std::move(fresh);
}

uint32_t Now() {
  Service& s = State();
  return s.timeSource ? s.timeSource() : uint32_t(std::time(nullptr));
}

void Trace(const char* call, uint64_t argument) {
  if (State().trace) {
    State().trace(call, argument);
  }
}

void Warn(const char* format, ...) {
  Service& s = State();
  if (!s.warningHook) {
    return;
  }
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  s.warningHook(1, text);
}

SteamAPICall_t QueueRecord(int callbackId, bool isCallResult, const void* record, size_t size,
                           std::function<void()> before, std::function<void()> after) {
  Service& s = State();
  if (!s.running) {
    return 0;
  }
  Event event;
  event.seq = s.nextSeq++;
  event.callbackId = callbackId;
  event.call = isCallResult ? s.nextCall++ : 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  event.record.assign(bytes, bytes + size);
  event.before = std::move(before);
  event.after = std::move(after);
  const SteamAPICall_t call = event.call;
  s.queue.push_back(std::move(event));
  return call;
}

void CopyField(char* field, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

std::string CutText(const char* text, size_t bytes) {
  if (!text) {
    return {};
  }
  size_t n = strnlen(text, bytes + 1);
  if (n > bytes) {
    n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
      --n;
    }
  }
  return std::string(text, n);
}

bool IsPlainName(const char* name) {
  if (!OsIsPlainFileName(name)) {
    return false;
  }
  // OsWriteWholeFile's temporary names: "<name>.tmp<pid>_<n>".
  const char* tmp = nullptr;
  for (const char* p = std::strstr(name, ".tmp"); p; p = std::strstr(p + 1, ".tmp")) {
    tmp = p;
  }
  if (tmp) {
    const char* p = tmp + 4;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
    }
    if (p > digits && *p == '_') {
      const char* more = ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        ++p;
      }
      if (p > more && *p == 0) {
        return false;
      }
    }
  }
  return true;
}

void LoadUsers() {
  Service& s = State();
  const std::string path = s.sharedFolder + "users.txt";
  std::vector<Row> rows;
  std::vector<size_t> lines;
  ReadRows(path, rows, lines);
  for (size_t i = 0; i < rows.size(); ++i) {
    uint64_t id = 0;
    if (rows[i].size() == 3 && rows[i][0] == "user" && ParseU64(rows[i][1], &id) && id != 0) {
      s.users[id] = CutText(rows[i][2].c_str(), 127);
    } else {
      LogBadRow(path, lines[i], "not a user row");
    }
  }
  auto it = s.users.find(s.userId);
  if (it != s.users.end() && it->second == s.persona) {
    return;
  }
  s.users[s.userId] = s.persona;
  std::vector<Row> out;
  for (const auto& [id, name] : s.users) {
    out.push_back({"user", std::to_string(id), name});
  }
  WriteRows(path, out);
}

}  // namespace steamsvc

using namespace steamsvc;

// --- Application, settings, controls ---

void SteamService_SetApp(const SteamAppDefinition& app) { State().app = app; }

void SteamService_SetSettings(const SteamServiceSettings* settings) {
  Service& s = State();
  s.settingsGiven = settings != nullptr;
  s.settings = settings ? *settings : SteamServiceSettings{};
}

SteamServiceSettings SteamService_ReadSettings() {
  struct {
    uint32_t enabled, cloud;
    char userId[32], persona[256], language[64], folder[1024], workshop[1024];
  } v{};
  // Each value starts from its default; a stored value that fits replaces it (a text is left
  // terminated within its variable).
  const struct {
    const char* name;
    void* variable;
    uint32_t size;
    bool text;
  } table[] = {
      {"Enabled", &v.enabled, sizeof v.enabled, false},
      {"CloudEnabled", &v.cloud, sizeof v.cloud, false},
      {"UserId", v.userId, sizeof v.userId, true},
      {"PersonaName", v.persona, sizeof v.persona, true},
      {"Language", v.language, sizeof v.language, true},
      {"Folder", v.folder, sizeof v.folder, true},
      {"WorkshopFolder", v.workshop, sizeof v.workshop, true},
  };
  v.enabled = v.cloud = 1;
  SteamServiceSettings settings;
  OsRegKey key = nullptr;
  if (OsRegCreateKey(OsRegRoot::CurrentUser, "Software\\Tesmaro\\Korvanta\\Steam", &key) ==
      OS_REG_SUCCESS) {
    for (const auto& row : table) {
      uint32_t size = row.size;
      if (OsRegQueryValue(key, row.name, nullptr, row.variable, &size) == OS_REG_SUCCESS &&
          row.text && !std::memchr(row.variable, 0, size)) {
        static_cast<char*>(row.variable)[size < row.size ? size : row.size - 1] = '\0';
      }
    }
    OsRegCloseKey(key);
  }
  settings.enabled = v.enabled != 0;
  settings.cloudEnabled = v.cloud != 0;
  if (v.userId[0] && !ParseU64(v.userId, &settings.userId)) {
    LogError("the setting UserId \"%s\" is not a decimal id; the id comes from the login name",
             v.userId);
    settings.userId = 0;
  }
  settings.personaName = v.persona;
  settings.language = v.language;
  settings.folder = v.folder;
  settings.workshopFolder = v.workshop;
  return settings;
}

std::string SteamService_LoginName() {
  char buffer[1024];
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
      found->pw_name[0]) {
    return found->pw_name;
  }
  for (const char* name : {"USER", "LOGNAME"}) {
    if (const char* value = std::getenv(name); value && value[0]) {
      return value;
    }
  }
  return "Player";
}

uint64_t SteamService_UserIdFromName(const std::string& name) {
  // An individual account id in the public universe: the account number from the name.
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash = (hash ^ c) * 16777619u;
  }
  return 76561197960265728ull + (hash ? hash : 1u);
}

void SteamService_SetTimeSource(uint32_t (*now)()) { State().timeSource = now; }

void SteamService_SetOverlayActive(bool active) {
  GameOverlayActivated_t record = Blank<GameOverlayActivated_t>();
  record.active = active ? 1 : 0;
  PostCallback(record);
}

void SteamService_HoldDeliveries(bool hold) { State().held = hold; }

int SteamService_PendingCount() { return int(State().queue.size()); }

void SteamService_SetTraceHook(void (*hook)(const char*, uint64_t)) { State().trace = hook; }

std::string SteamService_UserFolder() { return State().userFolder; }
std::string SteamService_SharedFolder() { return State().sharedFolder; }
std::string SteamService_WorkshopFolder() { return State().workshopFolder; }

// --- Flat functions ---

bool SteamAPI_Init() {
  Service& s = State();
  if (s.running) {
    return true;
  }
  ResetRunState();
  const SteamServiceSettings settings = s.settingsGiven ? s.settings : SteamService_ReadSettings();
  if (!settings.enabled) {
    return false;
  }
  const std::string folder = settings.folder.empty() ? s.app.defaultFolder : settings.folder;
  if (folder.empty() || folder[0] != '/') {
    LogError("no absolute data folder (\"%s\"); the service does not start", folder.c_str());
    return false;
  }
  const std::string login = SteamService_LoginName();
  s.userId = settings.userId ? settings.userId : SteamService_UserIdFromName(login);
  s.persona =
      CutText(settings.personaName.empty() ? login.c_str() : settings.personaName.c_str(), 127);
  s.language = settings.language.empty() ? LanguageOfLocale() : settings.language;
  s.cloudForAccount = settings.cloudEnabled;
  s.userFolder = WithSlash(folder) + std::to_string(s.userId) + "/steam/";
  s.sharedFolder = WithSlash(folder) + "steam/";
  s.workshopFolder = WithSlash(settings.workshopFolder.empty() ? WithSlash(folder) + "workshop"
                                                               : settings.workshopFolder);
  if (!OsCreateFolders(s.userFolder.substr(0, s.userFolder.size() - 1)) ||
      !OsCreateFolders(s.sharedFolder.substr(0, s.sharedFolder.size() - 1))) {
    LogError("the folders under %s cannot be created; the service does not start", folder.c_str());
    ResetRunState();
    return false;
  }
  s.running = true;
  LoadUsers();
  LoadBoards();
  LoadCloudSwitch();
  return true;
}

void SteamAPI_Shutdown() { ResetRunState(); }

void SteamAPI_RunCallbacks() {
  Service& s = State();
  if (!s.running) {
    return;
  }
  const uint64_t limit = s.nextSeq;
  while (s.running && !s.held && !s.queue.empty() && s.queue.front().seq < limit) {
    Event event = std::move(s.queue.front());
    s.queue.pop_front();
    if (event.before) {
      event.before();
    }
    Deliver(event);
    if (event.after && s.running) {
      event.after();
    }
  }
}

void SteamAPI_RegisterCallback(CSteamCallbackBase* receiver, int callbackId) {
  if (!receiver) {
    return;
  }
  Registered().callbacks.emplace_back(receiver, callbackId);
}

void SteamAPI_UnregisterCallback(CSteamCallbackBase* receiver) {
  auto& list = Registered().callbacks;
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == receiver; }),
      list.end());
}

void SteamAPI_RegisterCallResult(CSteamCallbackBase* receiver, SteamAPICall_t call) {
  if (!receiver || call == 0) {
    return;
  }
  Registered().results.emplace_back(call, receiver);
}

void SteamAPI_UnregisterCallResult(CSteamCallbackBase* receiver, SteamAPICall_t call) {
  auto& list = Registered().results;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& e) { return e.first == call && e.second == receiver; }),
             list.end());
}

// --- Accessors ---

namespace {
ISteamClient g_client;
ISteamUser g_user;
ISteamFriends g_friends;
ISteamUtils g_utils;
ISteamApps g_apps;
ISteamUserStats g_userStats;
ISteamRemoteStorage g_remoteStorage;
}  // namespace

ISteamClient* SteamClient() { return State().running ? &g_client : nullptr; }
ISteamUser* SteamUser() { return State().running ? &g_user : nullptr; }
ISteamFriends* SteamFriends() { return State().running ? &g_friends : nullptr; }
ISteamUtils* SteamUtils() { return State().running ? &g_utils : nullptr; }
ISteamApps* SteamApps() { return State().running ? &g_apps : nullptr; }
ISteamUserStats* SteamUserStats() { return State().running ? &g_userStats : nullptr; }
ISteamRemoteStorage* SteamRemoteStorage() { return State().running ? &g_remoteStorage : nullptr; }

// --- Client, user, apps ---

void ISteamClient::SetWarningMessageHook(SteamWarningHook hook) { State().warningHook = hook; }

uint64_t ISteamUser::GetSteamID() { return State().running ? State().userId : 0; }
bool ISteamUser::BLoggedOn() { return State().running; }

const char* ISteamApps::GetCurrentGameLanguage() { return State().language.c_str(); }
