/*
 * Moves a level record between its XML file, memory and the running level. Load builds a record
 * from a file; for a custom level it also keeps the parsed document and the mission, both owned by
 * the record. ApplyToLevel then gives the document's layer node the edit layer's name and
 * registers the document with the level before the layer is loaded by that name. Save writes
 * record, mission and edited layer into a fresh document, and only a successful write replaces the
 * tree the record holds. The long name and the author name are code-page text in memory and UTF-8
 * in the file, so they are converted on the way in and out.
 */
#include "editor/PCementLevel.h"

#include <tinyxml.h>

#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PSystem.h"
#include "editor/ICementMissions.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "engine/IScriptHost.h"
#include "engine/script/PEditorMaster.h"
#include "gfx/PRessourceMaster.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "services/save/SaveFolder.h"
#include "services/steam/CSteamManager.h"

PNODE_DESCRIPTION(PCementLevel) {
  using T = PCementLevel;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "AuthorName", &T::GetAuthorName, &T::SetAuthorName>().Listed(
          4),
      Attr::Property<ATTRTYPE_STRING, "LastEditTimestamp", &T::GetLastEditTimestamp,
                     &T::SetLastEditTimestamp, &T::m_lastEditTimestamp, &T::m_lastEditTimestamp>()
          .Listed(5),
      Attr::Property<ATTRTYPE_STRING, "PublishedFileID", &T::GetPublishedFileID,
                     &T::SetPublishedFileID, &T::m_publishedFileID, &T::m_publishedFileID>()
          .Listed(6),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementLevel", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementLevel);

PNODE_DESCRIPTION(PCementLevelTemplate) {
  using T = PCementLevelTemplate;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "Description", &T::GetDescription, &T::SetDescription,
                     &T::m_description, &T::m_description>()
          .Listed(0),
      Attr::Property<ATTRTYPE_STRING_LIST, "Layers", &T::GetLayers, nullptr, &T::m_layers,
                     &T::m_layers>()
          .Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CementLevelTemplate", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PCementLevelTemplate);

// The mission takes the record's name, so the record must be named before this is called. The
// result is null when the factory cannot make the type; EnsureMission then tries again on its next
// call.
PNode* PNullCementMissions::CreateDefaultMission(PCementLevel* record) {
  PNode* mission = GetNodeFactory()->CreateNodeByTypeName("POstrelMission");
  if (mission != nullptr && record != nullptr) {
    mission->SetName(record->GetName());
  }
  return mission;
}

namespace {

constexpr const char* kCustomFolder = "customLevels";
constexpr const char* kWorkshopFolder = "workshopLevels";
// A custom level file read whole: more than this is refused.
constexpr long kMaxLevelFileBytes = 64L << 20;

// Returns an empty string instead of null, so callers can pass the result straight to a format or
// append it.
const char* Text(const char* key) {
  PRessourceMaster* texts = GetRessourceMaster();
  const char* text = texts != nullptr ? texts->GetText(key, 0) : nullptr;
  return text != nullptr ? text : "";
}

// Built on first use: an empty first character in the global buffer means the path has not been
// made yet.
const char* SaveFolder() {
  if (g_SaveFolderPath[0] == '\0') {
    BuildSaveFolderPath(g_SaveFolderPath);
  }
  return g_SaveFolderPath;
}

PLevel* RunningLevel() {
  PMainGroup* group = GetGlobalMainGroup();
  return group != nullptr ? group->GetLevel() : nullptr;
}

std::string CodePageToUtf8Text(const char* text) {
  const size_t n = std::strlen(text);
  // Room for three UTF-8 bytes per input byte plus the terminator: 10 bytes of text get a buffer
  // of 31.
  std::string out(3 * n + 1, '\0');
  const int written = CodePageToUtf8(text, out.data(), out.size());
  out.resize(written > 0 ? std::strlen(out.c_str()) : 0);
  // A failed conversion hands back the input unchanged rather than losing the text; an empty input
  // is not treated as a failure.
  return n == 0 || written > 0 ? out : std::string(text);
}

// The cut to most bytes comes after the conversion, so it counts code-page bytes and not UTF-8
// ones; npos means no cut. Text that fails to convert is kept as it is, but still cut.
std::string Utf8ToCodePageText(const char* text, size_t most) {
  const size_t n = std::strlen(text);
  std::string out(n + 1, '\0');
  if (Utf8ToCodePage(text, out.data(), out.size()) <= 0) {
    out = text;
  }
  out.resize(std::strlen(out.c_str()));
  if (out.size() > most) {
    out.resize(most);
  }
  return out;
}

// The element's text replaced by its code-page text in UTF-8.
void TextToUtf8(TiXmlElement* parent, const char* tag) {
  TiXmlElement* element = parent != nullptr ? parent->FirstChildElement(tag) : nullptr;
  if (element == nullptr || element->GetText() == nullptr) {
    return;
  }
  // Copied out before Clear, which deletes the child node that GetText points into.
  const std::string text = CodePageToUtf8Text(element->GetText());
  element->Clear();
  element->LinkEndChild(new TiXmlText(text.c_str()));
}

// The text must not point into this same element: Clear frees the old content before the new node
// copies the text.
bool SetElementText(TiXmlElement* element, const char* text) {
  element->Clear();
  element->LinkEndChild(new TiXmlText(text));
  return true;
}

// The names in the copy of a level: old name -> new name wherever a name, text or attribute
// value equals it; the long name gets the copy suffix; the published id emptied with clearId.
void CopyRename(TiXmlElement* element, const char* oldName, const char* newName, bool clearId) {
  // Walks the siblings in this loop and the children by recursion. Only whole values match: with
  // "_a" renamed to "_b", an attribute "_a" changes while "_a_editor" stays.
  for (; element != nullptr; element = element->NextSiblingElement()) {
    if (std::strcmp(element->Value(), oldName) == 0) {
      element->SetValue(newName);
    }
    const char* text = element->GetText();
    if (text != nullptr && std::strcmp(text, oldName) == 0) {
      SetElementText(element, newName);
    }
    for (TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
      if (std::strcmp(a->Value(), oldName) == 0) {
        a->SetValue(newName);
      }
    }
    // Runs after the rename, so a long name equal to the old name becomes the new name plus the
    // suffix. The suffix comes from the game's texts in the code page and is converted because the
    // tree holds UTF-8.
    if (std::strcmp(element->Value(), "LongName") == 0) {
      std::string longName = element->GetText() != nullptr ? element->GetText() : "";
      longName += " ";
      longName += CodePageToUtf8Text(Text("/global/customLevelMenu/copyAppend"));
      SetElementText(element, longName.c_str());
    }
    // The element itself stays, only its content goes; an empty id parses as 0.
    if (clearId && std::strcmp(element->Value(), "PublishedFileID") == 0) {
      element->Clear();
    }
    CopyRename(element->FirstChildElement(), oldName, newName, clearId);
  }
}

// The thumbnail's bytes from the disk, else from the pack.
bool ReadThumbnail(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
  CResourcePack* pack = CResourcePack::GetGlobal();
  int length = 0;
  void* data = pack != nullptr ? pack->ReadWholeFile(path, &length) : nullptr;
  if (data == nullptr) {
    return false;
  }
  // The pack's buffer belongs to this function, so it is copied first and then returned to the
  // heap manager that frees it.
  bytes.assign(static_cast<const char*>(data), size_t(length));
  PHeapManager::Free(data);
  return true;
}

uint64_t SignedInUser() { return g_SteamManager.GetSteamId(); }

}  // namespace

PCementLevel::PCementLevel() = default;

// The setters do the releasing: given null, they take the document off the level's list and delete
// it, then clean up and delete the mission.
PCementLevel::~PCementLevel() {
  SetDocument(nullptr);
  SetMission(nullptr);
}

// Takes ownership of the document. Setting the one already held must return early, or it would be
// deleted and then kept.
void PCementLevel::SetDocument(PXMLDocument* document) {
  if (m_document == document) {
    return;
  }
  if (m_document != nullptr) {
    // PLevel may still list this document from ApplyToLevel, so it is removed there before the
    // delete; otherwise the list would keep a dangling pointer.
    PLevel::RemoveLayerDocument(m_document);
    delete m_document;
  }
  m_document = document;
}

// Takes ownership, with the same early return as SetDocument. The old mission is finalised before
// it is deleted.
void PCementLevel::SetMission(PNode* mission) {
  if (m_mission == mission) {
    return;
  }
  if (m_mission != nullptr) {
    m_mission->FinalCleanup();
    delete m_mission;
  }
  m_mission = mission;
}

void PCementLevel::EnsureMission() {
  if (m_mission == nullptr) {
    m_mission = CementMissions().CreateDefaultMission(this);
  }
}

// A target of another type receives only the PLevelInfo part. Document and mission are not handed
// over here, since each record deletes its own and sharing them would delete them twice.
PNode* PCementLevel::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PLevelInfo::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto& copy = static_cast<PCementLevel&>(*target);
    copy.SetLongName(GetLongName());
    copy.m_custom = m_custom;
    // The name is held in the code page, so it goes to UTF-8 and back, ending within the same
    // limit that SetAuthorName applies.
    copy.m_authorName =
        Utf8ToCodePageText(CodePageToUtf8Text(m_authorName.c_str()).c_str(), kAuthorNameBytes - 1)
            .c_str();
    copy.m_lastEditTimestamp = m_lastEditTimestamp;
    copy.m_publishedFileID = m_publishedFileID;
  }
  return target;
}

int PCementLevel::ReadXml(TiXmlElement* element) {
  // The file's long name is UTF-8 and is converted here without a length limit. The base class
  // then reads the same element, and its result is the one returned.
  TiXmlElement* longName = element != nullptr ? element->FirstChildElement("LongName") : nullptr;
  if (longName != nullptr && longName->GetText() != nullptr) {
    SetLongName(Utf8ToCodePageText(longName->GetText(), std::string::npos).c_str());
  }
  return PLevelInfo::ReadXml(element);
}

void PCementLevel::SetAuthorName(const char* name) {
  // Expects UTF-8, such as the Steam persona name that Save passes. Null counts as an empty name.
  m_authorName = Utf8ToCodePageText(name != nullptr ? name : "", kAuthorNameBytes - 1).c_str();
}

// ---------------------------------------------------------------------------------------
// Paths

PString PCementLevel::GetFilePath(const char* baseName, bool custom) {
  PString path;
  // A refused name yields an empty path; Save, CopyToCustomLevels and GetThumbnailPath test for
  // that before they go on.
  if (baseName == nullptr || !IsPlainBaseName(baseName)) {
    PENGINE_ERROR("level record file '%s' refused: %s", baseName != nullptr ? baseName : "",
                  ContentPathRefusal(false));
    return path;
  }
  PString name;
  // For the base name "abc", a custom level gives customLevels/abc.xml under the save folder, any
  // other gives levels/abc/cementLevel.xml under the data root.
  if (custom) {
    name.Format("%s/%s.xml", kCustomFolder, baseName);
    ResolveContentPath(SaveFolder(), SaveFolder(), name.c_str(), true, path);
  } else {
    name.Format("levels/%s/cementLevel.xml", baseName);
    ResolveContentPath(GetDataRootPath(), GetDataRootPath(), name.c_str(), true, path);
  }
  return path;
}

PString PCementLevel::GetThumbnailPath() const {
  PString path;
  if (m_fileBaseName.IsEmpty()) {
    return path;
  }
  path = GetRecordFilePath();
  // A refused base name gives no record path, and so no thumbnail path either.
  if (path.IsEmpty()) {
    return path;
  }
  // A record path ending in customLevels/abc.xml loses its four-character extension and becomes
  // customLevels/abc.png, or workshopLevels/abc.png for a workshop level.
  if (path.EndsWith(".xml")) {
    path.DropRight(4);
  }
  path += ".png";
  if (m_workshopLevel != 0) {
    path.ReplaceAll(kCustomFolder, kWorkshopFolder);
  }
  return path;
}

// Looks on the disk first and then in the pack, in the same order as ReadThumbnail, so both agree
// on which picture counts.
bool PCementLevel::HasThumbnail() const {
  const PString path = GetThumbnailPath();
  if (path.IsEmpty()) {
    return false;
  }
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
    return true;
  }
  CResourcePack* pack = CResourcePack::GetGlobal();
  return pack != nullptr && pack->Exists(path.c_str());
}

// A custom level's layer bears the level's own name; for any other, "abc" gives "abc_editor".
// ApplyToLevel renames the document's layer node to this and looks the layer up by it, so both
// uses must get the same name.
PString PCementLevel::GetEditLayerName() const {
  PString name = GetName();
  if (m_custom == 0) {
    name += "_editor";
  }
  return name;
}

// Returns 0 for null, empty, non-digit or overflowing text, so 0 stands for no usable id.
uint64_t ParsePublishedFileID(const char* text) {
  if (text == nullptr || text[0] == '\0') {
    return 0;
  }
  uint64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      return 0;
    }
    const uint64_t digit = uint64_t(*c - '0');
    // Tested before the multiplication, because unsigned arithmetic would wrap silently. With
    // value 1844674407370955161, digit 5 passes and gives exactly UINT64_MAX, while digit 6 lowers
    // the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) {
      return 0;
    }
    value = value * 10 + digit;
  }
  return value;
}

uint64_t PCementLevel::GetPublishedFileIDValue() const {
  return ParsePublishedFileID(m_publishedFileID.c_str());
}

// ---------------------------------------------------------------------------------------
// Operations

void PCementLevel::MakeNewFileName() {
  char stamp[64];
  MakeTimeStampName(stamp);
  m_fileBaseName = "_";
  m_fileBaseName += stamp;
  // The base name has just changed, so the current location, if there is one, is asked to update
  // its node names.
  if (PCementLevelLocation* location = PCementLevelLocation::GetCurrent()) {
    location->UpdateNodeNames();
  }
}

// The caller gets a record with no document; the first successful Save makes one. The file name
// comes first because the level name and the node name are copied from it, and the mission comes
// last because its maker is handed the record and may use its name.
PCementLevel* PCementLevel::CreateNewLevel() {
  auto* level = new PCementLevel;
  level->MakeNewFileName();
  level->SetLevelName(level->m_fileBaseName.c_str());
  level->SetName(level->m_fileBaseName.c_str());
  level->SetLongName(Text("/global/customLevelMenu/untitled"));
  level->GetLayers().Add(kNewLevelLayer);
  level->GetLayers().Add(kEmptyMissionLayer);
  level->m_custom = 1;
  level->SetOutsideContent(true);
  level->EnsureMission();
  return level;
}

// m_fileBaseName must be set before this call, since it replaces a refused record name. The name
// matters beyond display: ApplyToLevel uses it as the level folder.
void PCementLevel::KeepPlainNames(const char* file) {
  if (!IsPlainBaseName(GetName())) {
    PENGINE_ERROR("%s: level record name '%s' refused: %s; the file's name is used", file,
                  GetName(), ContentPathRefusal(false));
    SetName(m_fileBaseName.c_str());
  }
  PStringArray* lists[] = {&GetLayers(), &GetScreenLayers()};
  const char* names[] = {"Layers", "ScreenLayers"};
  for (int l = 0; l < 2; ++l) {
    PStringArray& list = *lists[l];
    // Runs backwards so that a removal shifts only entries already checked: dropping index 1 of
    // three moves the last one to index 1, and the loop goes on with index 0.
    for (int i = list.GetCount() - 1; i >= 0; --i) {
      if (!IsPlainBaseName(list[i].c_str())) {
        PENGINE_ERROR("%s: %s entry '%s' skipped: %s", file, names[l], list[i].c_str(),
                      ContentPathRefusal(false));
        list.RemoveAt(i);
      }
    }
  }
}

PCementLevel* PCementLevel::Load(const char* path, const char* name, bool custom) {
  // The base name is the file name without folder and extension: "customLevels/abc.xml" gives
  // "abc".
  PString baseName = PString(path != nullptr ? path : "").GetFileName();
  baseName.CutExtension();
  PCementLevel* level = nullptr;
  if (custom) {
    auto* document = new PXMLDocument;
    PNode* record = nullptr;
    PNode* mission = nullptr;
    if (document->LoadDisk(path, kMaxLevelFileBytes)) {
      // Outside content: no script code, only the placed classes.
      PScriptTrustScope scripts(false);
      // Both scopes last to the end of this block, so they cover the creation of the record and of
      // the mission, and nothing after it.
      PNodeCreateFilterScope filter(
          +[](const char* name) { return PlacedClasses().MayCreate(name); });
      record = document->CreateNodeByType("CementLevel");
      if (record != nullptr && !record->IsOfType(s_typeId)) {
        delete record;
        record = nullptr;
      }
      // The mission is read only once a record of the right type exists, so the failure branch
      // below has just the document to delete.
      if (record != nullptr) {
        mission = document->CreateNodeByType("OstrelMission");
      }
    }
    // Unlike the branch for other levels, a custom file without a usable record gives null and no
    // substitute.
    if (record == nullptr) {
      PENGINE_ERROR("custom level '%s' has no level record", path != nullptr ? path : "");
      delete document;
      return nullptr;
    }
    level = static_cast<PCementLevel*>(record);
    level->m_custom = 1;
    level->SetOutsideContent(true);
    // The order counts: KeepPlainNames falls back on the base name, and EnsureMission makes a
    // default mission only after the file's own, possibly null, has been set.
    level->m_fileBaseName = baseName;
    level->KeepPlainNames(path);
    level->SetDocument(document);
    level->SetMission(mission);
    level->EnsureMission();
    return level;
  }
  PNode* node = nullptr;
  // A missing node or one of the wrong type is replaced by a new record with the given name, used
  // as its long name too. Deleting a null node is harmless.
  if (LoadSingleNode(path, name, node, true) && node != nullptr && node->IsOfType(s_typeId)) {
    level = static_cast<PCementLevel*>(node);
  } else {
    delete node;
    level = CreateNamed(name);
    level->SetLongName(name);
  }
  level->m_fileBaseName = baseName;
  return level;
}

int PCementLevel::Save() {
  std::time_t now = std::time(nullptr);
  // ctime_r writes 26 bytes, counting its newline and terminator, so 32 are enough. The newline
  // remains part of the stored timestamp.
  char stamp[32] = {};
  ctime_r(&now, stamp);
  m_lastEditTimestamp = stamp;
  // A saved workshop level turns into an ordinary custom file under a new name, so the downloaded
  // file is not overwritten. The published id survives only when the signed-in user is the owner.
  // This must precede GetRecordFilePath and HasThumbnail, which depend on the new base name and
  // the cleared flag.
  if (m_workshopLevel != 0) {
    if (SignedInUser() != m_owner) {
      m_publishedFileID = "";
    }
    m_workshopLevel = 0;
    MakeNewFileName();
  }
  PBaseArray<PNode> nodes;
  // The record goes in first: further down, the first "node" child of the root is taken to be its
  // element.
  nodes.Add(this);
  if (m_mission != nullptr) {
    nodes.Add(m_mission);
  }
  PCementLevelLocation* location = PCementLevelLocation::GetCurrent();
  if (location != nullptr && location->GetEditLayer() != nullptr) {
    nodes.Add(location->GetEditLayer());
  }
  SetAuthorName(g_SteamManager.GetPersonaName());
  if (m_fileBaseName.IsEmpty()) {
    m_fileBaseName = GetName();
  }
  const PString path = GetRecordFilePath();
  PXMLDocument written;
  written.Create(GetName());
  written.AddNodeList(nodes);
  TiXmlElement* recordElement = written.GetRootElement()->FirstChildElement("node");
  // The nodes have written these two texts in the code page, but the file is declared UTF-8.
  // Convert them once only, as a second pass would encode the text twice.
  TextToUtf8(recordElement, "LongName");
  TextToUtf8(recordElement, "AuthorName");
  // On failure the method leaves before SwapTree, so the held document still has its earlier tree.
  if (path.IsEmpty() || !written.Save(path.c_str(), "UTF-8")) {
    PENGINE_ERROR("level '%s' could not be written to '%s'; the file before stays", GetName(),
                  path.c_str());
    return 0;
  }
  // The document becomes what the file now holds: the tree just written to it.
  if (m_document == nullptr) {
    m_document = new PXMLDocument;
  }
  m_document->SwapTree(written, path.c_str());
  // Only a custom level without a picture asks for a screenshot, and only when there is a location
  // to take the request.
  if (!HasThumbnail() && location != nullptr && m_custom != 0) {
    location->SetScreenshotRequested(1);
  }
  return 1;
}

int PCementLevel::CopyToCustomLevels() {
  char stamp[64];
  MakeTimeStampName(stamp);
  PString newName = "_";
  newName += stamp;
  const PString oldName = GetName();
  // The id is kept only for a known owner who is signed in. The test for 0 is needed because an
  // unset owner would equal a user id of 0.
  const bool clearId = SignedInUser() != m_owner || m_owner == 0;
  if (m_document == nullptr || m_document->GetTiXmlDocument() == nullptr) {
    PENGINE_ERROR("level '%s' has no document to copy", GetName());
    return 0;
  }
  // The renaming works on a deep copy, so the document this record holds keeps its names.
  TiXmlDocument copy(*m_document->GetTiXmlDocument());
  CopyRename(copy.RootElement(), oldName.c_str(), newName.c_str(), clearId);
  PXMLDocument document;
  document.Create(newName.c_str());
  TiXmlDocument* target = document.GetTiXmlDocument();
  // What Create put into the document is dropped, then the renamed top-level nodes are copied in,
  // all but the XML declaration.
  target->Clear();
  for (TiXmlNode* n = copy.FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (n->ToDeclaration() == nullptr) {
      target->InsertEndChild(*n);
    }
  }
  const PString path = GetFilePath(newName.c_str(), true);
  if (path.IsEmpty() || !document.Save(path.c_str(), "UTF-8")) {
    PENGINE_ERROR("copy of level '%s' could not be written to '%s'", GetName(), path.c_str());
    return 0;
  }
  std::string bytes;
  // The picture is optional: a failed write is logged, yet the copy of the level still counts as
  // made and 1 is returned.
  if (HasThumbnail() && ReadThumbnail(GetThumbnailPath().c_str(), bytes)) {
    PString thumbnail = path;
    thumbnail.DropRight(4);
    thumbnail += ".png";
    if (!WriteWholeFile(thumbnail.c_str(), bytes.data(), int(bytes.size()))) {
      PENGINE_ERROR("thumbnail of the copy of level '%s' could not be written to '%s'", GetName(),
                    thumbnail.c_str());
    }
  }
  return 1;
}

PString PCementLevel::GetInfoText() const {
  PString text;
  text.AppendFormat("%s: %s\n", Text("/global/customLevelMenu/author"), m_authorName.c_str());
  if (m_workshopLevel != 0) {
    // Written as a negated comparison so that a NaN rating also counts as unrated and never
    // reaches the conversion to int.
    if (!(m_rating > 0.0f)) {
      text += Text("/global/customLevelMenu/noRating");
    } else {
      text.AppendFormat("%s: ", Text("/global/customLevelMenu/rating"));
      // Rounded up, so any positive rating shows at least one star: 0.5 gives 2.5 and so 3 stars,
      // 1.0 gives 5.
      const int stars = int(std::ceil(m_rating * 5.0f));
      for (int i = 0; i < stars; ++i) {
        text += Text("/global/missionSelectMenu/starIcon");
      }
    }
    text += "\n";
  }
  text.AppendFormat("\n%s: %s", Text("/global/customLevelMenu/lastEdit"),
                    m_lastEditTimestamp.c_str());
  return text;
}

// ---------------------------------------------------------------------------------------
// The running level

void PCementLevel::ApplyToLevel() {
  PLevel* level = RunningLevel();
  if (level == nullptr) {
    return;
  }
  level->SetLevelFolder(GetName());
  const PString layerName = GetEditLayerName();
  // Reset on each call, so the branches below reflect this document and not an earlier
  // application.
  m_ownLayer = false;
  if (m_document != nullptr && m_document->GetRootElement() != nullptr) {
    TiXmlElement* layer = m_document->FindNodeElementByType("Layer");
    if (layer != nullptr) {
      // The node takes the edit layer's name so that loading by that name finds it. A custom
      // document without a layer gets an empty one; for another level layer stays null and the
      // fallback at the end applies.
      layer->SetAttribute("name", layerName.c_str());
    } else if (m_custom != 0) {
      auto* element = new TiXmlElement("node");
      element->SetAttribute("name", layerName.c_str());
      element->SetAttribute("type", "Layer");
      m_document->GetRootElement()->LinkEndChild(element);
      layer = element;
    }
    if (layer != nullptr) {
      // Registered before the base class applies the record and before LoadLayer, both of which
      // may need the layer from this document.
      PLevel::AddLayerDocument(m_document);
      EnsureMission();
      m_ownLayer = true;
    }
  }
  PLevelInfo::ApplyToLevel();
  if (m_ownLayer) {
    // Looked up first because the base call may have loaded it already; loading again is only for
    // when it is absent.
    PGroup* layer = level->GetLayerByName(layerName.c_str());
    if (layer == nullptr) {
      layer = level->LoadLayer(layerName.c_str());
    }
    if (layer == nullptr) {
      return;
    }
    // The entities are read after the layer, since LoadLayerEntities needs the group they belong
    // to.
    TiXmlElement* entities = m_document->GetRootElement()->FirstChildElement("layerEntities");
    auto* list = static_cast<PLevelEntities*>(level->GetLevelEntities());
    if (entities != nullptr && list != nullptr) {
      list->LoadLayerEntities(layer, entities);
    }
    return;
  }
  // Without a layer of its own in a document, the edit layer is loaded by name unless it is
  // already there. The new-level layer also counts, so a level from CreateNewLevel that was never
  // saved does not look for a layer file.
  if (level->GetLayerByName(layerName.c_str()) == nullptr &&
      level->GetLayerByName(kNewLevelLayer) == nullptr) {
    level->LoadLayer(layerName.c_str());
  }
}

void PCementLevel::ReleaseFromLevel() {
  // Undoes only the folder setting and the editor's highlighting; the document stays registered
  // until SetDocument replaces it or the record is destroyed.
  if (PLevel* level = RunningLevel()) {
    level->SetLevelFolder("");
  }
  if (PEditorMaster* editor = GetEditorMaster()) {
    editor->GetHighlightedObjects().Clear();
  }
}

// ---------------------------------------------------------------------------------------
// Template

PNode* PCementLevelTemplate::Clone(PNode* target) { return PCloneFromRows<PNode>(*this, target); }

PString PCementLevelTemplate::GetInfoText() const {
  // The description comes first, then one line per layer: "Text" with layers a and b gives "Text",
  // "Layers:", "a" and "b" on four lines, with no newline at the end.
  PString text = m_description;
  text += "\nLayers:";
  for (int i = 0; i < m_layers.GetCount(); ++i) {
    text += "\n";
    text += m_layers[i];
  }
  return text;
}
