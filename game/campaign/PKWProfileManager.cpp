/*
 * Reads, repairs, saves and selects the player profiles, each kept as one XML file in the save
 * folder and enciphered on some platform targets. Loading goes from the list file to the single
 * keys; each file may first be replaced by a newer cloud copy, then it is deciphered, checked as a
 * bare XML tree, turned into nodes and fitted to the mission catalogue by InitProfile before it
 * joins the list. Saving runs the other way and can be suppressed as a whole. The old city list
 * must be loaded before the first profile, because InitProfile takes scores over from it. Removed
 * profiles stay allocated until the manager is destroyed.
 */
#include "game/campaign/PKWProfileManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <tinyxml.h>

#include "core/CLogFile.h"
#include "core/PCodePageText.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PFileUtils.h"
#include "core/PProfileCipher.h"
#include "core/PSafeFile.h"
#include "core/PStringArray.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PAchievement.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "gamemodule/POptions.h"
#include "services/save/SaveFolder.h"
#include "services/steam/CSteamManager.h"

namespace {

// Set by the constructor and not owned here; it is null before a manager exists and after the
// current one is destroyed.
PKWProfileManager* g_profileManager = nullptr;

constexpr int kPlatformPc = 0;

int PlatformTarget() { return GetSettings()->GetPlatformTarget(); }

// The list of each node kind and the kind of the profile itself ("" for the root's child).
struct SListKind {
  const char* list;
  const char* type;
};
// CheckTree accepts a node only if its list and type match a row here. A new kind of record in the
// profile tree therefore needs a row as well, or files that contain it are refused on loading.
constexpr SListKind kListKinds[] = {
    {"", "KWProfile"},
    {"CityData", "KWProfileCityData"},
    {"MissionData", "KWProfileMissionData"},
    {"Preferences", "KWProfilePreferences"},
    {"Stats", "KWProfileStat"},
    {"CustomItemLevels", "CustomItemLevel"},
    {"PlacementInfo", "ActionItemPlacementInfo"},
    {"Items", "KWProfileItem"},
};

// Checks the tree under element (at depth) against the bounds and the kinds; logs the first
// fault.
bool CheckTree(const TiXmlElement* element, const char* listName, int depth, int& count,
               const char* source) {
  // Tested before anything else, so the recursion here, and the node building that follows a
  // successful check, stay within this depth. The profile node itself has depth 1.
  if (depth > PKWProfileManager::kMaxElementDepth) {
    PENGINE_ERROR("profile file '%s': elements nest more than %d deep (refused)", source,
                  PKWProfileManager::kMaxElementDepth);
    return false;
  }
  // The count is shared by reference through the recursion, so the bound covers the whole tree and
  // not one branch.
  if (++count > PKWProfileManager::kMaxElements) {
    PENGINE_ERROR("profile file '%s': more than %d elements (refused)", source,
                  PKWProfileManager::kMaxElements);
    return false;
  }
  // GetText gives null unless the element's first child is text, so an element that only holds
  // other elements has no text to measure.
  const char* text = element->GetText();
  if (text != nullptr && std::strlen(text) > std::size_t(PKWProfileManager::kMaxTextBytes)) {
    PENGINE_ERROR("profile file '%s': a text of '%.64s' is longer than %d bytes (refused)", source,
                  element->Value(), PKWProfileManager::kMaxTextBytes);
    return false;
  }
  const bool isNode = std::strcmp(element->Value(), "node") == 0;
  // Commas separate the items, so as many commas as the limit means one item too many. With a
  // limit of 3, "a,b,c" has 2 commas and passes, while "a,b,c,d" has 3 and is refused.
  if (text != nullptr && !isNode &&
      std::count(text, text + std::strlen(text), ',') >= PKWProfileManager::kMaxListItems) {
    PENGINE_ERROR("profile file '%s': '%.64s' lists more than %d items (refused)", source,
                  element->Value(), PKWProfileManager::kMaxListItems);
    return false;
  }
  if (isNode) {
    const char* type = element->Attribute("type");
    // Stays null for a list that is not in the table, and the node is then refused whatever its
    // type says.
    const char* wanted = nullptr;
    for (const SListKind& kind : kListKinds) {
      if (std::strcmp(kind.list, listName) == 0) {
        wanted = kind.type;
      }
    }
    if (wanted == nullptr || type == nullptr || std::strcmp(type, wanted) != 0) {
      PENGINE_ERROR(
          "profile file '%s': a node of type '%.64s' in '%.64s' is no profile record "
          "(refused)",
          source, type != nullptr ? type : "", listName);
      return false;
    }
  }
  // A node placed directly under a node gets the list name "-", which no row has, and so is
  // refused.
  for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    // Below a node its children are attributes; below an attribute, the nodes of its list.
    const char* childList = isNode ? "-" : element->Value();
    if (!CheckTree(child, childList, depth + 1, count, source)) {
      return false;
    }
  }
  return true;
}

// The encoding named in the declaration at the text's start, or "UTF-8".
std::string DeclaredEncoding(const char* text, std::size_t size) {
  // The declaration stands at the very start, so 256 bytes are searched at the most, however long
  // the text is.
  const std::size_t window = size < 256 ? size : 256;
  const std::string head(text, window);
  // The test is made at the first byte, so a byte-order mark has to be removed before the call.
  if (head.compare(0, 5, "<?xml") != 0) {
    return "UTF-8";
  }
  const std::size_t end = head.find("?>");
  const std::size_t at = head.find("encoding");
  // The word "encoding" after the end of the declaration belongs to the document and says nothing
  // about its code page.
  if (at == std::string::npos || (end != std::string::npos && at > end)) {
    return "UTF-8";
  }
  std::size_t quote = head.find_first_of("\"'", at);
  if (quote == std::string::npos) {
    return "UTF-8";
  }
  // The closing quote must be of the same kind as the opening one. For encoding="windows-1252" the
  // two lie 13 apart and the 12 characters between them are returned; a name longer than 39
  // characters falls back to UTF-8.
  const std::size_t close = head.find(head[quote], quote + 1);
  if (close == std::string::npos || close - quote > 40) {
    return "UTF-8";
  }
  return head.substr(quote + 1, close - quote - 1);
}

// The whole disk file, at most kMaxFileBytes; false when missing, too large or unreadable.
bool ReadDiskFile(const char* path, std::string& out) {
  struct stat info;
  // Directories and other things that are not plain files count as missing.
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // Tested before the buffer is sized, so an oversized file costs no memory.
  if (info.st_size > PKWProfileManager::kMaxFileBytes) {
    PENGINE_ERROR("profile file '%s' is larger than %ld bytes (refused)", path,
                  PKWProfileManager::kMaxFileBytes);
    return false;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  out.resize(std::size_t(info.st_size));
  // An empty file succeeds with an empty text; the callers have to deal with that themselves.
  const std::size_t read = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), file);
  std::fclose(file);
  // Fewer bytes than the size found above, as when the file shrinks in between, count as a
  // failure.
  return read == out.size();
}

// The TimeStamp of a profile text, ordered as unsigned 32-bit seconds; false without one.
bool TimeStampOf(const std::string& text, const char* source, std::uint32_t& stamp) {
  // The stamp is taken from a complete read of the profile, so this also tells whether the text is
  // a usable profile at all.
  PKWProfile* profile = PKWProfileManager::ProfileFromXml(text.data(), text.size(), source);
  if (profile == nullptr) {
    return false;
  }
  // The field is a signed int. A time of 2147483648 seconds is stored as -2147483648 and becomes
  // 2147483648 again here, so later times still compare as later.
  stamp = std::uint32_t(profile->GetTimeStamp());
  delete profile;
  return true;
}

}  // namespace

PNODE_DESCRIPTION(PKWProfileManager) {
  using T = PKWProfileManager;
  static void AppendProfile(T & manager, PKWProfile * profile) { manager.m_profiles.Add(profile); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_profiles, &AppendProfile>("Profiles"),
      Script::Method<&T::GetCurrentProfile, PNode>("GetCurrentProfile"),
      Script::Action<&T::SetCurrentProfile>("SetCurrentProfile"),
      Script::Action<&T::SaveCurrentProfile>("SaveCurrentProfile"),
      Script::Action<&T::SaveAll>("SaveAll"),
      Script::Method<&T::CreateProfile, PNode>("CreateProfile"),
      Script::Method<&T::DeleteProfile>("DeleteProfile"),
      Script::Action<&T::SelectLastProfile>("SelectLastProfile"),
      Script::Action<&T::ResetAll>("ResetAll"),
      Script::Action<&T::ResetTutorialMessagesDisplayed>("ResetTutorialMessagesDisplayed"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "KWProfileManager", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PKWProfileManager);

PKWProfileManager* GetProfileManager() { return g_profileManager; }

// Null both without a manager and without a selected profile.
PKWProfile* GetCurrentProfile() {
  return g_profileManager != nullptr ? g_profileManager->GetCurrentProfile() : nullptr;
}

// Prepares the name and key that SelectLastProfile uses when there is no profile at all.
PKWProfileManager::PKWProfileManager() {
  if (g_SteamManager.IsInitialised()) {
    m_defaultName = g_SteamManager.GetPersonaName();
    // A key also names an XML element, which cannot begin with a digit; the underscore is the same
    // prefix MakeKey puts before one.
    m_defaultKey.AppendFormat("_%s", g_SteamManager.GetUserIdText());
  } else {
    m_defaultName = kDummyKey;
    m_defaultKey = kDummyKey;
  }
  const int target = PlatformTarget();
  // This also decides the file extension: enciphered profiles are "<key>.pre", the others
  // "<key>.xml".
  m_encrypt = target == 4 || target == 5;
  g_profileManager = this;
}

PKWProfileManager::~PKWProfileManager() {
  // If another manager has taken the global pointer since, it stays in place.
  if (g_profileManager == this) {
    g_profileManager = nullptr;
  }
  if (POstrelMissionManager* catalogue = GetMissionManager()) {
    // Deregistering keeps the catalogue from calling a destroyed listener.
    catalogue->DeregisterEventIdListener(eOstrelMissionEvent::eCampaignChanged, this);
  }
  // The current profile is one of the records deleted next, so the reference is dropped first.
  m_currentProfile = nullptr;
  DeleteRecords(m_profiles);
  DeleteRecords(m_removed);
  DeleteRecords(m_oldCities);
}

// Adds the closing slash only when it is missing: "saves" and "saves/" both give "saves/". An
// empty folder stays empty, and FilePath then refuses every name.
void PKWProfileManager::SetSaveFolder(const char* folder) {
  m_saveFolder = folder != nullptr ? folder : "";
  if (!m_saveFolder.IsEmpty() && !m_saveFolder.EndsWith("/")) {
    m_saveFolder += "/";
  }
}

void PKWProfileManager::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // Must come before LoadAll, since InitProfile looks up the old position of each mission in these
  // cities.
  LoadConfigNodes("missions_old", m_oldCities);
  // A folder set before the start is kept; the standard one only fills a gap.
  if (m_saveFolder.IsEmpty()) {
    char folder[kSaveFolderChars];
    BuildSaveFolderPath(folder);
    SetSaveFolder(folder);
  }
  // Target 2 does not load at this point; EnsureCurrentProfile calls LoadAll when a profile is
  // needed.
  if (PlatformTarget() != 2) {
    LoadAll();
  }
  if (POstrelMissionManager* catalogue = GetMissionManager()) {
    catalogue->RegisterEventIdListener(eOstrelMissionEvent::eCampaignChanged, this);
  }
}

// While this is true SaveProfile reports success without writing, and SaveAll and DeleteProfile do
// nothing.
bool PKWProfileManager::IsSavingSuppressed() const {
  POstrelGameState* state = GetOstrelGameState();
  return (state != nullptr && state->GetPlayingCementLevel() != 0) ||
         GetSettings()->GetCreateBinaries() != 0;
}

// TakeNewerCloudCopy and the cloud steps of saving, deleting and reading the list run only when
// this holds, so on other targets the disk file is the only copy.
bool PKWProfileManager::IsCloudAvailable() const {
  return PlatformTarget() == kPlatformPc && g_SteamManager.IsInitialised() &&
         g_SteamManager.IsCloudEnabled();
}

const char* PKWProfileManager::CodePage() { return g_SteamManager.GetCodePage(); }

// The disk paths of the profiles, their backups and the list are all built here. When the result
// is false, path must not be used.
bool PKWProfileManager::FilePath(const char* name, PString& path) const {
  if (m_saveFolder.IsEmpty() ||
      !ResolveContentPath(m_saveFolder.c_str(), m_saveFolder.c_str(), name, false, path)) {
    PENGINE_ERROR("profiles: the file name '%.80s' does not stay in the save folder (refused)",
                  name);
    return false;
  }
  return true;
}

PKWProfile* PKWProfileManager::FindProfile(const char* key) const {
  return m_profiles.FindByName(key);
}

// --- Keys ---

bool PKWProfileManager::MakeKey(const char* text, PString& key) {
  // Keeps ASCII letters, digits, '_' and '-' and drops the rest: "Jo Smith!" becomes "JoSmith",
  // "7up" becomes "_7up", and "!!!" leaves nothing and returns false.
  key = "";
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    const char c = *p;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (keep) {
      // Only the first kept character can need the prefix, because an XML name may contain digits
      // and '-' but not begin with them.
      if (key.IsEmpty() && ((c >= '0' && c <= '9') || c == '-')) {
        key.AppendChar('_');
      }
      // Tested after the prefix is added, so the underscore counts towards the limit and the key
      // does not exceed it.
      if (key.GetLength() >= kMaxKeyBytes) {
        break;
      }
      key.AppendChar(c);
    }
  }
  return !key.IsEmpty();
}

// A key is valid when MakeKey leaves it as it is: "Ann" passes, "7up" does not because it would
// become "_7up", and neither does one that would be cut. Null fails in MakeKey, before the
// comparison is reached.
bool PKWProfileManager::IsValidKey(const char* key) {
  PString made;
  return MakeKey(key, made) && made == key;
}

// --- Files ---

bool PKWProfileManager::ProfileToXml(PKWProfile& profile, const char* codePage, std::string& out) {
  // The root element is named after the key: a name that is no key would make a file that
  // no longer reads.
  if (!IsValidKey(profile.GetName())) {
    PENGINE_ERROR("profiles: '%.80s' is no valid profile key (not written)", profile.GetName());
    return false;
  }
  TiXmlDocument document;
  // The document deletes whatever is linked into it, so the early return below needs no clean-up.
  document.LinkEndChild(new TiXmlDeclaration("1.0", codePage, "yes"));
  auto* root = new TiXmlElement(profile.GetName());
  root->SetAttribute("version", kFormatVersion);
  document.LinkEndChild(root);
  TiXmlElement* node = NodeToXmlElement(&profile);
  if (node == nullptr) {
    return false;
  }
  root->LinkEndChild(node);
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  document.Accept(&printer);
  out.clear();
  // The text is converted only after printing, so that the bytes agree with the code page named in
  // the declaration.
  Utf8ToCodePage(printer.CStr(), printer.Size(), codePage, out);
  return true;
}

// Returns a new profile that the caller owns, or null when the text is refused. The result is not
// yet fitted to the catalogue; ReadProfile does that with InitProfile.
PKWProfile* PKWProfileManager::ProfileFromXml(const char* text, std::size_t size,
                                              const char* source) {
  if (text == nullptr || size == 0 || size > std::size_t(kMaxFileBytes)) {
    PENGINE_ERROR("profile file '%s': empty or larger than %ld bytes (refused)", source,
                  kMaxFileBytes);
    return nullptr;
  }
  // Zero padding of a deciphered file ends the text.
  while (size > 0 && text[size - 1] == '\0') {
    --size;
  }
  // Removed before DeclaredEncoding looks at the text, since that expects "<?xml" at the first
  // byte.
  if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    size -= 3;
  }
  // In UTF-8 with a byte-order mark, so that the parser reads UTF-8 and its character
  // references whatever the declaration names.
  std::string utf8 = "\xEF\xBB\xBF";
  // The converted text is appended after the mark already in the string.
  CodePageToUtf8(text, size, DeclaredEncoding(text, size).c_str(), utf8);
  PXMLDocument document;
  if (!document.Parse(utf8.data(), int(utf8.size()), source)) {
    return nullptr;
  }
  TiXmlElement* root = document.GetRootElement();
  // Only the root's first child element is read as the profile.
  TiXmlElement* first = root->FirstChildElement();
  int count = 0;
  if (first == nullptr) {
    PENGINE_ERROR("profile file '%s': the root holds no profile", source);
    return nullptr;
  }
  // Must pass before XmlElementToNode, which creates objects by the types named in the file. The
  // empty list name at depth 1 demands that the first node be the profile itself.
  if (!CheckTree(first, "", 1, count, source)) {
    return nullptr;
  }
  // A file without a version attribute keeps 0 here and is read without a warning; a newer version
  // is warned about but still read.
  int version = 0;
  if (root->QueryIntAttribute("version", &version) == TIXML_SUCCESS && version > kFormatVersion) {
    PENGINE_WARNING("profile file '%s': format version %d is newer than %d (read as far as known)",
                    source, version, kFormatVersion);
  }
  PXmlSourceScope scope(source);
  PNode* node = XmlElementToNode(first);
  if (node == nullptr || !node->IsOfType(PKWProfile::s_typeId)) {
    // A node of another type has no owner yet and is deleted here; deleting null does nothing.
    delete node;
    PENGINE_ERROR("profile file '%s': no profile could be made", source);
    return nullptr;
  }
  return static_cast<PKWProfile*>(node);
}

bool PKWProfileManager::WriteList() {
  PString path;
  if (!FilePath(kListFile, path)) {
    return false;
  }
  PString text;
  for (int i = 0; i < m_profiles.GetCount(); ++i) {
    // Gives "Ann,Bob" for two profiles. A valid key cannot contain a comma, so the names need no
    // quoting.
    text.AppendFormat(i == 0 ? "%s" : ",%s", m_profiles[i]->GetName());
  }
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", CodePage(), "yes"));
  auto* root = new TiXmlElement("Profiles");
  root->LinkEndChild(new TiXmlText(text.c_str()));
  document.LinkEndChild(root);
  TiXmlPrinter printer;
  document.Accept(&printer);
  CreateDirectoryPath(path.c_str());
  const bool written = WriteFileSafely(path.c_str(), printer.CStr(), printer.Size());
  if (!written) {
    PENGINE_ERROR("profiles: could not write '%s'", path.c_str());
  }
  // The cloud copy follows only a successful disk write, and its own failure is logged without
  // changing the result.
  if (written && kCloudWrite && IsCloudAvailable() &&
      !g_SteamManager.WriteCloudFile(kListFile, printer.CStr(), int(printer.Size()))) {
    PENGINE_ERROR("profiles: the cloud copy of '%s' could not be written", kListFile);
  }
  return written;
}

// Adds newly allocated strings to keys, which the caller has to delete. False means that no usable
// list was found, and LoadAll then writes a new one.
bool PKWProfileManager::ReadList(PBaseArray<PString>& keys) {
  PString path;
  if (!FilePath(kListFile, path)) {
    return false;
  }
  if (kCloudRead && IsCloudAvailable()) {
    int size = 0;
    if (void* data = g_SteamManager.ReadCloudFile(kListFile, &size)) {
      // The cloud list replaces the local one without comparing their age, unlike the profiles
      // themselves, which are compared by time stamp.
      if (size >= 0 && size <= kMaxFileBytes) {
        CreateDirectoryPath(path.c_str());
        WriteFileSafely(path.c_str(), data, std::size_t(size));
      }
      PHeapManager::Free(data);
    }
  }
  std::string text;
  if (!ReadDiskFile(path.c_str(), text)) {
    return false;
  }
  PXMLDocument document;
  if (text.empty() || !document.Parse(text.data(), int(text.size()), path.c_str())) {
    return false;
  }
  TiXmlElement* root = document.GetRootElement();
  if (std::strcmp(root->Value(), "Profiles") != 0) {
    PENGINE_ERROR("profiles: '%s' has the root '%.64s', not 'Profiles'", path.c_str(),
                  root->Value());
    return false;
  }
  PStringArray names;
  ReadStringArrayFromElement(root, names);
  for (int i = 0; i < names.GetCount(); ++i) {
    const char* key = names[i].c_str();
    if (key[0] == '\0') {
      continue;
    }
    // One bad key is skipped and the rest of the list is still read.
    if (!IsValidKey(key)) {
      PENGINE_ERROR("profiles: '%s' lists the key '%.80s', which is no valid key (skipped)",
                    path.c_str(), key);
      continue;
    }
    keys.Add(new PString(key));
  }
  return true;
}

// Replaces the local file by the cloud copy when that one is readable and newer, and keeps the old
// file as "<key>.xml.bak". The name always ends in .xml because the cloud is used on the PC target
// only, where profiles are not enciphered.
void PKWProfileManager::TakeNewerCloudCopy(const char* key) {
  PString name;
  name.AppendFormat("%s.xml", key);
  int size = 0;
  void* data = g_SteamManager.ReadCloudFile(name.c_str(), &size);
  if (data == nullptr) {
    return;
  }
  std::string cloud;
  // A size out of bounds leaves the string empty, and the test further down then returns with the
  // buffer already freed.
  if (size > 0 && size <= kMaxFileBytes) {
    cloud.assign(static_cast<const char*>(data), std::size_t(size));
  }
  PHeapManager::Free(data);
  PString path;
  PString backup;
  backup.AppendFormat("%s.xml.bak", key);
  PString backupPath;
  std::uint32_t cloudStamp = 0;
  if (cloud.empty() || !FilePath(name.c_str(), path) || !FilePath(backup.c_str(), backupPath) ||
      !TimeStampOf(cloud, "cloud copy", cloudStamp)) {
    return;
  }
  std::string local;
  std::uint32_t localStamp = 0;
  const bool hasLocal = ReadDiskFile(path.c_str(), local);
  // Equal stamps keep the local file: cloud 1000 against local 1000 changes nothing, cloud 1001
  // replaces it. A local file whose stamp cannot be read loses to any readable cloud copy.
  if (hasLocal && TimeStampOf(local, path.c_str(), localStamp) && cloudStamp <= localStamp) {
    return;
  }
  CreateDirectoryPath(path.c_str());
  // The backup has to be on disk before the local file is overwritten; if it cannot be written,
  // the local file stays.
  if (hasLocal && !WriteFileSafely(backupPath.c_str(), local.data(), local.size())) {
    PENGINE_ERROR("profiles: could not keep '%s' before taking its cloud copy", path.c_str());
    return;
  }
  if (!WriteFileSafely(path.c_str(), cloud.data(), cloud.size())) {
    PENGINE_ERROR("profiles: could not write the cloud copy over '%s'", path.c_str());
  }
}

// Returns true only when a new profile was added. A key that is already loaded gives false, just
// like a missing or damaged file.
bool PKWProfileManager::ReadProfile(const char* key) {
  CLogFile::Printf(g_pLogFile, 4, "Reading profile %s from disk", key != nullptr ? key : "");
  if (!IsValidKey(key)) {
    PENGINE_ERROR("profiles: '%.80s' is no valid profile key (skipped)", key != nullptr ? key : "");
    return false;
  }
  if (FindProfile(key) != nullptr) {
    CLogFile::Printf(g_pLogFile, 3, "Profile %s is loaded already (skipped)", key);
    return false;
  }
  // Done before the disk is read, so that a newer cloud copy is the one loaded below.
  if (kCloudRead && IsCloudAvailable()) {
    TakeNewerCloudCopy(key);
  }
  PString name;
  name.AppendFormat(m_encrypt ? "%s.pre" : "%s.xml", key);
  PString path;
  std::string bytes;
  if (!FilePath(name.c_str(), path) || !ReadDiskFile(path.c_str(), bytes)) {
    CLogFile::Printf(g_pLogFile, 4, "Error reading profile!");
    return false;
  }
  PKWProfile* profile = nullptr;
  if (m_encrypt) {
    // The length goes in as the size of the file and is used as DecryptProfileBuffer leaves it;
    // the plain text is a separate buffer that must be freed here.
    int length = int(bytes.size());
    if (unsigned char* plain = DecryptProfileBuffer(bytes.data(), length)) {
      profile =
          ProfileFromXml(reinterpret_cast<const char*>(plain), std::size_t(length), path.c_str());
      std::free(plain);
    }
  } else {
    profile = ProfileFromXml(bytes.data(), bytes.size(), path.c_str());
  }
  if (profile == nullptr) {
    CLogFile::Printf(g_pLogFile, 4, "Error reading profile!");
    return false;
  }
  if (!IsValidKey(profile->GetName())) {
    PENGINE_ERROR("profiles: '%s' names its profile '%.80s', no valid key; it is read as '%s'",
                  path.c_str(), profile->GetName(), key);
    // The name inside the file becomes the key for later saves, so an invalid one is replaced by
    // the key the file was found under.
    profile->SetName(key);
  }
  // The name inside the file may differ from the key asked for, so the test for a loaded profile
  // is repeated with that name.
  if (FindProfile(profile->GetName()) != nullptr) {
    PENGINE_ERROR("profiles: '%s' holds the profile '%s', which is loaded already (skipped)",
                  path.c_str(), profile->GetName());
    delete profile;
    return false;
  }
  // The profile is fitted to the catalogue before it joins the list, where other code can find it.
  InitProfile(*profile);
  CLogFile::Printf(g_pLogFile, 4, "Read OK: profile %s name %s", profile->GetName(),
                   profile->GetProfileName());
  m_profiles.Add(profile);
  if (PlatformTarget() == 2) {
    SetCurrentProfile(profile);
  }
  return true;
}

// Returns 1 when the profile was written or saving is suppressed, and 0 on failure.
int PKWProfileManager::SaveProfile(PKWProfile* profile) {
  if (profile == nullptr) {
    return 0;
  }
  // TakeNewerCloudCopy compares this stamp to choose between two copies, so it must be set before
  // the XML is made. It changes even when saving is suppressed.
  profile->SetTimeStamp(int(std::uint32_t(std::time(nullptr))));
  if (IsSavingSuppressed()) {
    return 1;
  }
  PString name;
  name.AppendFormat(m_encrypt ? "%s.pre" : "%s.xml", profile->GetName());
  PString path;
  if (!FilePath(name.c_str(), path)) {
    return 0;
  }
  CLogFile::Printf(g_pLogFile, 4, "Saving profile %s(%s) to %s", profile->GetName(),
                   profile->GetProfileName(), path.c_str());
  std::string xml;
  int result = 0;
  if (ProfileToXml(*profile, CodePage(), xml)) {
    unsigned char* cipher = nullptr;
    int length = int(xml.size());
    if (m_encrypt) {
      // Enciphering may change the length, so the write below uses the value left in it. A null
      // result leaves bytes null and the save counts as failed.
      cipher = EncryptProfileBuffer(xml.data(), length);
    }
    const void* bytes = m_encrypt ? static_cast<const void*>(cipher) : xml.data();
    if (bytes != nullptr) {
      // The folder is made only when the first write finds it missing.
      result = WriteFileSafely(path.c_str(), bytes, std::size_t(length)) ? 1 : 0;
      // A second attempt is made only if the folder path could be created; a failure for another
      // reason is then reported as it is.
      if (result == 0 && CreateDirectoryPath(path.c_str())) {
        result = WriteFileSafely(path.c_str(), bytes, std::size_t(length)) ? 1 : 0;
      }
    }
    // Without encryption the pointer is still null, which free ignores.
    std::free(cipher);
  }
  CLogFile::Printf(g_pLogFile, 3, "Save result %d", result);
  if (result == 0) {
    PENGINE_ERROR("profiles: could not write '%s'; the file there is left as it was", path.c_str());
  }
  // A cloud failure is logged but does not turn a successful disk save into a failed one.
  if (result != 0 && kCloudWrite && IsCloudAvailable()) {
    PString cloudName;
    cloudName.AppendFormat("%s.xml", profile->GetName());
    if (!g_SteamManager.WriteCloudFile(cloudName.c_str(), xml.data(), int(xml.size()))) {
      PENGINE_ERROR("profiles: the cloud copy of '%s' could not be written", cloudName.c_str());
    }
  }
  return result;
}

void PKWProfileManager::SaveCurrentProfile() {
  if (PKWProfile* profile = GetCurrentProfile()) {
    SaveProfile(profile);
  }
}

void PKWProfileManager::SaveAll() {
  // SaveProfile tests this too, but only after changing the time stamp; testing first leaves the
  // stamps and the list file alone.
  if (IsSavingSuppressed()) {
    return;
  }
  for (PKWProfile* profile : m_profiles) {
    SaveProfile(profile);
  }
  // Only the PC target keeps a list of keys; on the others LoadAll reads the single key kDummyKey.
  if (PlatformTarget() == kPlatformPc) {
    WriteList();
  }
}

// May run more than once: ReadProfile skips the profiles that are already loaded, so the list does
// not get duplicates.
void PKWProfileManager::LoadAll() {
  bool listRead = false;
  if (PlatformTarget() != kPlatformPc) {
    listRead = ReadProfile(kDummyKey);
  } else {
    PBaseArray<PString> keys;
    listRead = ReadList(keys);
    for (PString* key : keys) {
      // The result is ignored, so one damaged profile does not keep the others from loading and
      // does not cause the list to be rewritten below.
      ReadProfile(key->c_str());
      delete key;
    }
  }
  const char* persona = g_SteamManager.GetPersonaName();
  if (persona != nullptr && persona[0] != '\0') {
    // A profile still under the placeholder key takes over the player's persona name, provided
    // that name is a valid key and not in use.
    if (PKWProfile* dummy = FindProfile(kDummyKey)) {
      if (!IsValidKey(persona)) {
        PENGINE_ERROR("profiles: the persona name '%.80s' is no valid key; '%s' keeps its name",
                      persona, kDummyKey);
      } else if (FindProfile(persona) != nullptr) {
        PENGINE_ERROR("profiles: a profile '%.80s' exists; '%s' keeps its name", persona,
                      kDummyKey);
      } else {
        // The name decides the file name and the entry in the list, so both are written again
        // right after the change.
        dummy->SetName(persona);
        dummy->SetProfileName(persona);
        SaveAll();
      }
    }
  }
  // When nothing could be read, the present state is saved so that the next start finds files.
  if (!listRead) {
    SaveAll();
  }
}

// Makes a key that no loaded profile has. The manager owns the result, which is not made current
// here.
PKWProfile* PKWProfileManager::CreateProfile(const char* displayName, const char* key) {
  PString base;
  if (!MakeKey(key, base)) {
    base = "Profile";
  }
  PString made = base;
  // The numbers start at 2, so three profiles made from "Ann" get the keys "Ann", "Ann2" and
  // "Ann3".
  for (int n = 2; FindProfile(made.c_str()) != nullptr; ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%d", n);
    // The base is shortened so that the suffix fits. Were the limit 8, a second "Benjamin" would
    // become "Benjami2".
    const int room = kMaxKeyBytes - int(std::strlen(suffix));
    made.SetN(base.c_str(), base.GetLength() < room ? base.GetLength() : room);
    made += suffix;
  }
  auto* profile = static_cast<PKWProfile*>(PKWProfile::CreateNamed(made.c_str()));
  profile->SetProfileName(displayName);
  InitProfile(*profile);
  m_profiles.Add(profile);
  // Target 2 does not save here; SelectLastProfile writes the profile there and forgets it if that
  // fails.
  if (PlatformTarget() != 2) {
    SaveAll();
  }
  return profile;
}

// The profile is moved to the removed list and not deleted, so pointers still held elsewhere stay
// usable until the manager is destroyed. One that was not in the list is not added, which keeps it
// from being deleted twice.
void PKWProfileManager::ForgetProfile(PKWProfile* profile) {
  if (m_profiles.Remove(profile) >= 0) {
    m_removed.Add(profile);
  }
  if (m_currentProfile.Get() == profile) {
    m_currentProfile = nullptr;
  }
}

// The result is 1 in every case, also when nothing was deleted because the profile was null or
// saving is suppressed.
int PKWProfileManager::DeleteProfile(PKWProfile* profile) {
  if (profile == nullptr || IsSavingSuppressed()) {
    return 1;
  }
  // Both forms are removed whatever the current setting is; trying to remove a file that does not
  // exist has no effect.
  for (const char* form : {"%s.xml", "%s.pre"}) {
    PString name;
    name.AppendFormat(form, profile->GetName());
    PString path;
    if (FilePath(name.c_str(), path)) {
      std::remove(path.c_str());
    }
  }
  if (kCloudWrite && IsCloudAvailable()) {
    PString cloudName;
    cloudName.AppendFormat("%s.xml", profile->GetName());
    g_SteamManager.DeleteCloudFile(cloudName.c_str());
  }
  // Must come before SaveAll, which would otherwise write the deleted file again and keep its key
  // in the list.
  ForgetProfile(profile);
  SaveAll();
  return 1;
}

// Null only clears the selection and leaves the catalogue and the stored option as they are.
void PKWProfileManager::SetCurrentProfile(PKWProfile* profile) {
  m_currentProfile = profile;
  if (profile == nullptr) {
    return;
  }
  POstrelMissionManager* catalogue = GetMissionManager();
  if (catalogue != nullptr) {
    for (POstrelCity* city : catalogue->GetCities()) {
      for (POstrelMission* mission : city->GetMissions()) {
        // Missions that are open already get their flag without an event, so
        // AnnounceUnlockedMissions later reports only those that open in play.
        if (mission->IsUnlocked()) {
          mission->SetUnlocked(1);
        }
      }
    }
    POstrelGameState* state = GetOstrelGameState();
    // A start campaign set in the game state takes precedence over the one the profile remembers.
    const bool noStartCampaign = state == nullptr || state->GetStartCampaign()[0] == '\0';
    if (GetSettings()->GetCreateBinaries() == 0 && noStartCampaign &&
        !catalogue->GetCampaigns().IsEmpty()) {
      const char* last = profile->GetPreferences().GetLastCampaign();
      // A profile without a remembered campaign gets the first one. A remembered name that no
      // longer exists gives null, and the current campaign then stays.
      POstrelCampaign* campaign = last[0] == '\0' ? catalogue->GetCampaigns()[0]
                                                  : catalogue->GetCampaigns().FindByName(last);
      if (campaign != nullptr) {
        catalogue->SetCurrentCampaign(campaign);
      }
    }
  }
  if (PlatformTarget() == kPlatformPc) {
    if (POptionsMaster* options = GetOptionsMaster()) {
      // This stored key is what SelectLastProfile looks up at the next start.
      options->SetOptionValue(kLastProfileOption, profile->GetName(), 0);
      options->SaveOptionsFile();
    }
  }
}

void PKWProfileManager::SelectLastProfile(bool force) {
  if (PlatformTarget() == kPlatformPc) {
    POptionsMaster* options = GetOptionsMaster();
    POptionDef* option = options != nullptr ? options->FindOptionDef(kLastProfileOption) : nullptr;
    const char* last = option != nullptr ? option->GetValue() : "";
    if (last[0] != '\0') {
      if (PKWProfile* profile = FindProfile(last)) {
        SetCurrentProfile(profile);
      }
    }
    // Without force the PC target stops here, whether or not the remembered profile was found, and
    // creates none.
    if (!force) {
      return;
    }
  }
  if (m_profiles.IsEmpty()) {
    CreateProfile(m_defaultName.c_str(), m_defaultKey.c_str());
  }
  if (m_profiles.IsEmpty()) {
    return;
  }
  PKWProfile* first = m_profiles[0];
  SetCurrentProfile(first);
  // CreateProfile does not save on target 2, so the first write happens here. A profile that
  // cannot be written is forgotten, which also leaves no current profile.
  if (PlatformTarget() == 2 && SaveProfile(first) == 0) {
    ForgetProfile(first);
  }
}

// Makes at most two attempts, because SelectLastProfile can end without a current profile when its
// save fails. After that the game goes on without one, so callers still have to expect null.
void PKWProfileManager::EnsureCurrentProfile() {
  for (int attempt = 0; attempt < 2 && GetCurrentProfile() == nullptr; ++attempt) {
    LoadAll();
    SelectLastProfile(true);
  }
  if (GetCurrentProfile() == nullptr) {
    PENGINE_ERROR("profiles: no profile could be selected; the mission runs without one");
  }
}

// Fits a profile to the catalogue: afterwards each catalogue city has a record with one mission
// record per mission, in catalogue order, and these cities come first. GetCityStars and
// GetMissionScore depend on that order. Existing records are found by name and reused, so running
// this again keeps the scores.
void PKWProfileManager::InitProfile(PKWProfile& profile) {
  POstrelMissionManager* catalogue = GetMissionManager();
  PBaseArray<PKWProfileCityData>& records = profile.GetCityData();
  PBaseArray<PKWProfileCityData> ordered;
  if (catalogue != nullptr) {
    for (POstrelCity* city : catalogue->GetCities()) {
      PKWProfileCityData* record = profile.FindCityData(city->GetName());
      if (record == nullptr) {
        record = static_cast<PKWProfileCityData*>(PKWProfileCityData::CreateNamed(city->GetName()));
        records.Add(record);
      }
      PBaseArray<PKWProfileMissionData>& data = record->GetMissionData();
      PBaseArray<PKWProfileMissionData> rebuilt;
      for (POstrelMission* mission : city->GetMissions()) {
        PKWProfileMissionData* entry = record->FindMissionData(mission->GetName());
        if (entry != nullptr) {
          // Taken out of the old list so that the deletion below does not reach a record that is
          // kept.
          data.Remove(entry);
        } else {
          entry = static_cast<PKWProfileMissionData*>(
              PKWProfileMissionData::CreateNamed(mission->GetName()));
          for (POstrelCity* old : m_oldCities) {
            // p is the mission's place in the old city, and the old scores are stored by place.
            // With p = 2 and the old scores 500, 0, 300, the new record gets 300 and its present
            // city is unlocked.
            const int p =
                old->GetMissions().IndexOf(old->GetMissions().FindByName(mission->GetName()));
            if (p < 0) {
              continue;
            }
            PKWProfileCityData* oldRecord = profile.FindCityData(old->GetName());
            if (oldRecord != nullptr && p < oldRecord->GetMissionScores().GetCount()) {
              entry->SetMissionScore(oldRecord->GetMissionScores()[p]);
              if (entry->GetMissionScore() > 0) {
                record->SetUnlocked(1);
              }
            }
            // The first old city that contains the mission settles the matter, even when it has no
            // score for it.
            break;
          }
        }
        rebuilt.Add(entry);
      }
      // What is left at this point belongs to missions the catalogue city no longer has, or is a
      // repeated name.
      DeleteRecords(data);
      for (PKWProfileMissionData* entry : rebuilt) {
        data.Add(entry);
      }
      // The catalogue can open a city but not close one that the profile has already unlocked.
      if (city->GetUnlocked() != 0) {
        record->SetUnlocked(1);
      }
      // Two catalogue cities of the same name share one record, which may enter the list only
      // once.
      if (ordered.IndexOf(record) < 0) {
        ordered.Add(record);
      }
    }
  }
  // Done after all cities, because a mission may have moved to another city and its old scores
  // must still be there when that city's turn comes.
  for (PKWProfileCityData* record : records) {
    record->GetMissionScores().Clear();
  }
  // Cities outside the present catalogue are kept and moved to the end, unlike surplus missions,
  // which are deleted.
  for (PKWProfileCityData* record : records) {
    if (ordered.IndexOf(record) < 0) {
      ordered.Add(record);
    }
  }
  // The records themselves live on in the ordered list and are put back in the new order.
  records.Clear();
  for (PKWProfileCityData* record : ordered) {
    records.Add(record);
  }
  POstrelGameState* state = GetOstrelGameState();
  // Off the PC each achievement with a statistic gets its record in advance, starting at 0.
  if (state != nullptr && PlatformTarget() != kPlatformPc) {
    for (PAchievement* achievement : state->GetAchievements()) {
      if (achievement->GetStatsName()[0] != '\0') {
        profile.FindOrAddStat(achievement->GetStatsName());
      }
    }
  }
  if (state != nullptr && state->GetPlayingCementLevel() == 0 &&
      state->GetEnableBlackCowMarket() != 0) {
    for (POstrelStoreItem* offer : state->GetStoreItems()) {
      // Offers for instant use are passed over; the items of the others get a record with quantity
      // 0 to be counted in.
      if (offer->GetInstantUse() == 0) {
        for (PMissionItem* item : offer->GetCreditedItems()) {
          profile.FindOrAddItem(item->GetName());
        }
      }
    }
  }
  // The scores are credited once: a profile that spent everything does not get them again.
  if (!profile.HasUnlockedExtra(kScoresCreditedMarker)) {
    // Only an empty balance is filled: mission scores of 500 and 300 credit 800.
    if (profile.GetSpacebucks() == 0) {
      for (PKWProfileCityData* record : records) {
        for (PKWProfileMissionData* entry : record->GetMissionData()) {
          if (entry->GetMissionScore() > 0) {
            profile.AddSpacebucks(entry->GetMissionScore());
          }
        }
      }
    }
    // Set even when nothing was credited, so a balance that falls to 0 later does not trigger the
    // credit.
    profile.AddUnlockedExtra(kScoresCreditedMarker);
  }
}

void PKWProfileManager::InitAllProfiles() {
  for (PKWProfile* profile : m_profiles) {
    InitProfile(*profile);
  }
}

// The file names are gathered first, because they come from the profiles deleted below.
void PKWProfileManager::ResetAll() {
  PStringArray cloudFiles;
  cloudFiles.Add(kListFile);
  for (PKWProfile* profile : m_profiles) {
    PString name;
    name.AppendFormat("%s.xml", profile->GetName());
    cloudFiles.Add(name.c_str());
  }
  // Cleared before the deletion, since the profiles are destroyed at once here and not kept in the
  // removed list.
  m_currentProfile = nullptr;
  DeleteRecords(m_profiles);
  SelectLastProfile(true);
  SaveAll();
  // The array only points into cloudFiles, which must outlive the call below. It has room for the
  // list file and 255 profiles; further names are left out.
  const char* names[256];
  int count = 0;
  for (int i = 0; i < cloudFiles.GetCount() && count < 256; ++i) {
    names[count++] = cloudFiles[i].c_str();
  }
  g_SteamManager.ResetAll(true, names, count);
}

// Changes only the profile in memory; the file follows at the next save.
void PKWProfileManager::ResetTutorialMessagesDisplayed() {
  if (PKWProfile* profile = GetCurrentProfile()) {
    profile->GetPreferences().ResetTutorialMessagesDisplayed();
  }
}
