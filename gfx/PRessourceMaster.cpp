/*
 * Keeps a set of XML documents by name and answers text lookups from the one called "texts", for
 * scripts, the engine interface and the number formatting. A language code passes from the table
 * to the settings and then picks the texts file; that file is parsed and checked before it
 * replaces the loaded one, so a failed load leaves the old texts usable. The current language is
 * process-wide state outside the class. Text pointers handed out point into the loaded document
 * and must not be kept across a reload.
 */
#include "gfx/PRessourceMaster.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "core/PDataPaths.h"
#include "core/PSystem.h"
#include "engine/PConfigList.h"
#include "engine/PEngineLog.h"
#include "engine/IResourceMaster.h"
#include "engine/ITextMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"
#include "engine/script/PPythonMaster.h"

namespace {

// The position is the language index, and kFirstPreparedFontLanguage counts on it: 7, 8 and 9 are
// jp, ko and zh. An entry added before jp shifts which languages get prepared fonts.
constexpr const char* kLanguageTable[kLanguageCount] = {"en", "de", "fr", "it", "es",
                                                        "pl", "ru", "jp", "ko", "zh"};
int g_languageIndex = 0;
PString g_languageCode;

const char* DumpPath(const char* path) { return ConvertToPlatformSpecificPath(path); }

// The glossary entry "/global/glossary/<name>" of the global master's texts, or null.
const char* GlossaryEntry(const char* name) {
  PString key = "/global/glossary/";
  key += name;
  return GetRessourceMaster()->GetText(key.c_str(), 0);
}

}  // namespace

PNODE_DESCRIPTION(PRessourceMaster) {
  static constexpr PClassRow kRows[] = {
      Script::Method<+[](PRessourceMaster&, const char* path) { return DumpPath(path); }>(
          "ConvertToPlatformSpecificPath"),
      Script::Method<+[](PRessourceMaster& master, const char* key) {
        return master.IsTextKeyExisting(key);
      }>("IsTextKeyExisting"),
      Script::Action<&PRessourceMaster::DumpMissingTextures>("DumpMissingTextures"),
  };
  // No attributes: set ignores every name ("Name" too), get answers null.
  static constexpr PClassDescription kDescription{
      .typeName = "RessourceMaster", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PRessourceMaster);

PRessourceMaster::~PRessourceMaster() { m_documents.DeleteAll(); }

// --- Folders ---

PString& PRessourceMaster::GetCharacterTexturePath(PString& path) {
  path = GetDataRootPath();
  path += "characters\\";
  path += "textures\\";
  return path;
}

void PRessourceMaster::ConvertToPlatformSpecificPathInPlace(PString& path) {
  char* text = path.GetData();
  for (int i = 0; i < path.GetLength(); ++i) {
    if (text[i] == '\\') {
      text[i] = '/';
    }
  }
}

const char* ConvertToPlatformSpecificPath(const char* path) {
  // One buffer serves every call, so a second call overwrites the text an earlier pointer shows;
  // copy the first result before converting another path. A null path gives an empty string.
  static PString converted;
  converted = path != nullptr ? path : "";
  PRessourceMaster::ConvertToPlatformSpecificPathInPlace(converted);
  return converted.c_str();
}

// --- Named documents ---

PXMLDocument* PRessourceMaster::FindXmlDocument(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (PXMLDocument* document : m_documents) {
    if (std::strcmp(document->GetName(), name) == 0) {
      return document;
    }
  }
  return nullptr;
}

// Takes ownership of fresh. Documents enter the list only through here, so a name occurs at most
// once and the search can stop at the first match. Deleting the old document invalidates elements
// and texts taken from it, so handles into it must be renewed, as LoadTexts does with
// m_globalTexts.
void PRessourceMaster::Adopt(PXMLDocument* fresh) {
  for (int i = 0; i < m_documents.GetCount(); ++i) {
    if (std::strcmp(m_documents[i]->GetName(), fresh->GetName()) == 0) {
      delete m_documents[i];
      m_documents.RemoveAt(i);
      break;
    }
  }
  m_documents.Add(fresh);
}

PXMLDocument* PRessourceMaster::ReadXmlDocument(const char* path, const char* name) {
  auto* fresh = new PXMLDocument;
  if (path == nullptr || !fresh->Load(path, name, false)) {
    PENGINE_ERROR("resource master: the document %s cannot be loaded from %s",
                  name != nullptr ? name : "", path != nullptr ? path : "(none)");
    delete fresh;
    return nullptr;
  }
  return fresh;
}

TiXmlDocument* PRessourceMaster::LoadXmlDocument(const char* path, const char* name) {
  PXMLDocument* fresh = ReadXmlDocument(path, name);
  if (fresh == nullptr) {
    return nullptr;
  }
  Adopt(fresh);
  return fresh->GetTiXmlDocument();
}

// --- Texts ---

TiXmlElement* PRessourceMaster::TextsRoot() const {
  // Searched anew on each call rather than cached, so a lookup after a reload goes to the new
  // document. A root of another name counts as no texts.
  PXMLDocument* texts = FindXmlDocument(kTextsDocument);
  TiXmlElement* root = texts != nullptr ? texts->GetRootElement() : nullptr;
  return root != nullptr && std::strcmp(root->Value(), kTextsDocument) == 0 ? root : nullptr;
}

bool PRessourceMaster::LoadTexts(const char* code) {
  PString path;
  path.Format(kTextsPathFormat, code != nullptr ? code : "");
  // Read into a document of its own first, so that a file that fails leaves the texts loaded
  // before whole.
  PXMLDocument* fresh = ReadXmlDocument(path.c_str(), kTextsDocument);
  if (fresh == nullptr) {
    return false;
  }
  TiXmlElement* root = fresh->GetRootElement();
  PXMLNodeHandle global;
  // The handle is found in fresh before the swap and stays valid after it, since Adopt stores the
  // pointer and does not copy the document.
  if (root == nullptr || std::strcmp(root->Value(), kTextsDocument) != 0 ||
      !PXMLNodeHandle(root).FindPath("global", global)) {
    PENGINE_ERROR(
        "resource master: the texts %s have no element texts/global; the texts "
        "before stay",
        path.c_str());
    delete fresh;
    return false;
  }
  // All checks are done by now. The old document dies in Adopt, so m_globalTexts, which may still
  // point into it, is replaced directly after.
  Adopt(fresh);
  m_globalTexts = global;
  m_textsLanguage = code != nullptr ? code : "";
  return true;
}

bool PRessourceMaster::ReloadTexts() {
  const bool loaded = LoadTexts(GetSettings()->GetLanguageCode());
  // Decided by the current language index, not by the outcome of the load: from index 7 on, the
  // fonts are prepared even when LoadTexts failed and the earlier texts are still in place.
  if (GetCurrentLanguageIndex() >= kFirstPreparedFontLanguage) {
    TextMaster().PrepareFontsForTexts();
  }
  return loaded;
}

const char* PRessourceMaster::GetText(const char* key, int flag) const {
  TiXmlElement* root = TextsRoot();
  return root != nullptr ? PXMLNodeHandle(root).GetText(key, flag) : nullptr;
}

bool PRessourceMaster::FindTextNode(const char* path, PXMLNodeHandle& out) const {
  TiXmlElement* root = TextsRoot();
  return root != nullptr && PXMLNodeHandle(root).FindPath(path, out);
}

const char* PRessourceMaster::GetSimpleText(int n) const {
  // Looked up in the texts of now: an element of texts loaded before is never kept.
  PXMLNodeHandle simple;
  if (!FindTextNode("/global/SimpleTexts", simple)) {
    return nullptr;
  }
  char key[16];
  std::snprintf(key, sizeof key, "_%d", n);
  return simple.GetText(key);
}

// --- Missing textures ---

void PRessourceMaster::AddMissingTexture(const char* name) {
  if (m_logMissingTextures != 0 && name != nullptr && !m_missingTextures.Contains(name)) {
    m_missingTextures.Add(name);
  }
}

void PRessourceMaster::DumpMissingTextures() {
  if (m_logMissingTextures == 0) {
    return;
  }
  PPythonMaster* python = GetPythonMaster();
  python->Printf("List of Missing Textures Start.\n");
  for (int i = 0; i < m_missingTextures.GetCount(); ++i) {
    python->Printf("%s\n", m_missingTextures[i].c_str());
  }
  python->Printf("List of Missing Textures End.\n");
}

// --- Configuration lists ---

int PRessourceMaster::LoadConfig(const char* binaryPath, const char* xmlPath,
                                 PBaseArray<PNode>& nodes, int platformFlag) {
  return LoadConfigFile(binaryPath, xmlPath, nodes, platformFlag);
}

int PRessourceMaster::LoadConfigFile(const char* binaryPath, const char* xmlPath,
                                     PBaseArray<PNode>& nodes, int platformFlag) {
  return LoadConfigList(binaryPath, xmlPath, nodes, platformFlag);
}

int PRessourceMaster::ReadConfigBinary(const char* path, PBaseArray<PNode>& nodes) {
  return ReadConfigListBinary(path, nodes);
}

// --- Life cycle ---

void PRessourceMaster::Shutdown() {
  // This method does not delete m_documents itself; Reset and the destructor do. GetText goes
  // through that list and does not depend on the handle cleared below.
  FinalCleanup();
  DumpMissingTextures();
  m_globalTexts.Clear();
}

void PRessourceMaster::Reset() {
  m_documents.DeleteAll();
  m_documents.SetCapacity(0);
  m_globalTexts.Clear();
  m_logMissingTextures = 0;
  m_missingTextures.Clear();
  m_textsLanguage = "";
  SetNodeState(kCreated);
}

// --- Languages ---

const char* GetLanguageTableCode(int index) {
  return index >= 0 && index < kLanguageCount ? kLanguageTable[index] : nullptr;
}

bool IsLanguageCodeKnown(const char* code) {
  if (code == nullptr) {
    return false;
  }
  for (int i = 0; i < kLanguageCount; ++i) {
    if (std::strcmp(code, kLanguageTable[i]) == 0) {
      g_languageIndex = i;
      g_languageCode = code;
      return true;
    }
  }
  return false;
}

int GetCurrentLanguageIndex() { return g_languageIndex; }
const char* GetCurrentLanguageCode() { return g_languageCode.c_str(); }

PString& GetDefaultLanguageCode(PString& out) {
  // A platform language found in the table is also selected by this call, whereas the fallback
  // "en" is only written to out and the current language stays as it was. Asking for the default
  // can therefore change the language in use.
  const PString platform = PSystem::GetUserLanguage();
  out = IsLanguageCodeKnown(platform.c_str()) ? platform.c_str() : "en";
  return out;
}

void ReloadLanguage() {
  PRessourceMaster* master = GetRessourceMaster();
  PSettings* settings = GetSettings();
  const PString previous = master->GetTextsLanguage();
  settings->SetLanguageCode(GetCurrentLanguageCode());
  // Read back instead of reusing the current code, because the settings may answer with their own
  // default.
  const PString code = settings->GetLanguageCode();
  if (!master->LoadTexts(code.c_str())) {
    if (!previous.IsEmpty()) {
      PENGINE_ERROR("resource master: the language %s has no texts; %s stays", code.c_str(),
                    previous.c_str());
      // Called for its side effect: it sets the current index and code back to the language whose
      // texts are still loaded. The return below also skips the fonts and suffixes, which are left
      // as they were.
      IsLanguageCodeKnown(previous.c_str());
      settings->SetLanguageCode(previous.c_str());
    }
    return;
  }
  TextMaster().LoadFonts();
  TextMaster().SetTextVariantSuffixes(settings->GetPadPCSuffix(), settings->GetInputControlsName());
}

void ResetLanguage() {
  g_languageIndex = 0;
  g_languageCode = "";
}

// --- Number formatting ---

PString& FormatThousands(PString& out, int value) {
  out = "";
  const char* separator = GlossaryEntry("thousandSeperator");
  if (separator == nullptr) {
    return out;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  // The sign is stepped over in the text instead of negating value, which would overflow for the
  // smallest int. Groups are then counted over digits alone: with a comma, -123456 gives
  // "-123,456" and not "-,123,456".
  const char* first = digits[0] == '-' ? digits + 1 : digits;
  if (first != digits) {
    out.AppendChar('-');
  }
  const int length = int(std::strlen(first));
  // The first group takes the digits left over by threes, or three when none are left: 1234567 has
  // length 7, so it starts with "1", then "234" and "567". In the loop step, i must advance by the
  // old group size before group becomes 3.
  int group = length % 3 != 0 ? length % 3 : 3;
  for (int i = 0; i < length; i += group, group = 3) {
    if (i > 0) {
      out += separator;
    }
    out.AppendN(first + i, group);
  }
  return out;
}

PString& FormatFixedPoint(PString& out, int value, int unit, int decimals, bool keepZeros) {
  if (unit <= 0) {
    return FormatThousands(out, value);
  }
  // As repeated subtraction: a value below the unit (negative ones too) is all rest.
  const int whole = value >= unit ? value / unit : 0;
  const int rest = value - whole * unit;
  FormatThousands(out, whole);
  if (rest <= 0 && !keepZeros) {
    return out;
  }
  const char* separator = GlossaryEntry("decimalSeperator");
  if (separator == nullptr) {
    return out;
  }
  decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;  // the fraction stays an int
  // Scales the rest to the wanted digits and cuts instead of rounding: value 12345, unit 1000 and
  // 2 decimals leave a rest of 345, 34.5 after scaling, and a fraction of 34. As the rest is below
  // the unit, nine decimals stay under 1000000000 and fit an int.
  const int fraction = int(std::floor(std::pow(10.0, decimals) * double(rest) / double(unit)));
  if (fraction <= 0 && !keepZeros) {
    return out;
  }
  char digits[32];
  // Padding to the width keeps leading zeros that carry place value: a rest of 50 in 1000 with 2
  // decimals is fraction 5, written "05". Without keepZeros only zeros at the end go, so "50"
  // becomes "5".
  std::snprintf(digits, sizeof digits, "%0*d", decimals, fraction);
  int length = int(std::strlen(digits));
  if (!keepZeros) {
    while (length > 0 && digits[length - 1] == '0') {
      --length;
    }
  }
  out += separator;
  out.AppendN(digits, length);
  return out;
}

// --- The process-wide master and the engine's interface ---

namespace {

// The engine's view of the resource master.
class ResourceMasterService final : public IResourceMaster {
 public:
  PNode* Node() override { return GetRessourceMaster(); }
  void SetInitialised() override { GetRessourceMaster()->Init(); }
  void FinalCleanup() override { GetRessourceMaster()->Shutdown(); }
  const char* LanguageCode() override { return GetCurrentLanguageCode(); }
  const char* DefaultLanguageCode() override { return GetDefaultLanguageCode(m_default).c_str(); }
  // Not a pure query: a known code becomes the current language.
  bool KnowsLanguage(const char* code) override { return IsLanguageCodeKnown(code); }
  bool IsTextKeyExisting(const char* keyPath) override {
    return GetRessourceMaster()->IsTextKeyExisting(keyPath);
  }
  const char* GetText(const char* keyPath, int convert) override {
    return GetRessourceMaster()->GetText(keyPath, convert);
  }
  void VisitChildTexts(const char* path, void* context, ChildVisitor visit) override {
    PString full = "/global/";
    full += path != nullptr ? path : "";
    PXMLNodeHandle parent;
    if (!GetRessourceMaster()->FindTextNode(full.c_str(), parent)) {
      return;
    }
    for (TiXmlElement* child = parent.GetElement()->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      // Must run before GetText, so that the visitor receives the text as it stands after the
      // expansion. An element that does not begin with text hands the visitor null.
      ExpandTextPlaceholders(child);
      visit(context, child->Value(), child->GetText());
    }
  }

 private:
  PString m_default;
};

ResourceMasterService g_service;

}  // namespace

IResourceMaster& ResourceMasterProvider() { return g_service; }

PRessourceMaster* GetRessourceMaster() {
  static PRessourceMaster master;
  return &master;
}
