#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"
#include "gfx/PXMLNodeHandle.h"

class PXMLDocument;
class TiXmlDocument;

// The one service object for shared resources that are not scene nodes: the localised texts
// document and its lookups, the texture folders, the report of missing textures and the
// loader of configuration lists. One process-wide instance (GetRessourceMaster); scripts may
// create further, independent ones. It has no attributes and no binary block. Main thread only.
class PRessourceMaster : public PNode {
  PNODE_CLASS(PRessourceMaster, PNode)

 public:
  static constexpr const char* kTextsDocument = "texts";
  static constexpr const char* kTextsPathFormat = "data/texts_%s.xml";

  PRessourceMaster() = default;
  ~PRessourceMaster() override;

  // --- Folders ---
  static const char* GetTextureFolder() { return "textures\\"; }
  // The data root followed by "characters\\" and "textures\\", in path; returns it.
  static PString& GetCharacterTexturePath(PString& path);
  // Every backslash of path turned into a slash, in place.
  static void ConvertToPlatformSpecificPathInPlace(PString& path);

  // --- Texts ---
  // Loads "data/texts_<code>.xml" as the texts document and points GlobalTexts at its
  // "texts/global". True when that element was found. A file that cannot be read or parsed,
  // or that lacks "texts/global", is logged and leaves the texts loaded before in place.
  bool LoadTexts(const char* code);
  // LoadTexts with the settings' language code; from the first language with prepared fonts
  // on, the text master prepares its fonts from the texts.
  bool ReloadTexts();
  // The text of a '/'-separated key below the root "texts" ("/global/..."), or null when the
  // texts, the root or the key are missing. Valid until the texts are reloaded.
  const char* GetText(const char* key, int flag) const;
  bool IsTextKeyExisting(const char* key) const { return GetText(key, 0) != nullptr; }
  // The element at path below the root "texts", into out; false when a segment is missing.
  bool FindTextNode(const char* path, PXMLNodeHandle& out) const;
  // The text of "/global/SimpleTexts/_<n>" of the texts loaded now, or null.
  const char* GetSimpleText(int n) const;
  // The element "global" of the texts document; invalid while no texts are loaded.
  const PXMLNodeHandle& GlobalTexts() const { return m_globalTexts; }
  // The language of the texts loaded now, "" when none.
  const char* GetTextsLanguage() const { return m_textsLanguage.c_str(); }

  // --- Named XML documents ---
  // The document of that name (exact compare, first match), or null.
  PXMLDocument* FindXmlDocument(const char* name) const;
  // Loads path (relative to the folder that holds the data folder) as the document name,
  // replacing a document of that name. Null, with the document loaded before kept, when the
  // file cannot be read or parsed (logged).
  TiXmlDocument* LoadXmlDocument(const char* path, const char* name);

  // --- Missing textures ---
  void SetMissingTextureLogging(int on) { m_logMissingTextures = on; }
  int GetMissingTextureLogging() const { return m_logMissingTextures; }
  // While logging is on, adds the name unless it is listed already.
  void AddMissingTexture(const char* name);
  const PStringArray& GetMissingTextures() const { return m_missingTextures; }
  // While logging is on: "List of Missing Textures Start.", each name, "List of Missing
  // Textures End.", one line each to the script console.
  void DumpMissingTextures();

  // --- Configuration lists ---
  // Loads a configuration list (engine/PConfigList.h): binaryPath absolute, xmlPath relative
  // to the folder that holds the data folder; the caller owns the list and its nodes.
  int LoadConfig(const char* binaryPath, const char* xmlPath, PBaseArray<PNode>& nodes,
                 int platformFlag);
  int LoadConfigFile(const char* binaryPath, const char* xmlPath, PBaseArray<PNode>& nodes,
                     int platformFlag);
  int ReadConfigBinary(const char* path, PBaseArray<PNode>& nodes);

  // --- Life cycle ---
  void Init() { SetNodeState(kInitialized); }
  void OnLevelCreated(PNode* level) {}
  void OnLevelUnloading(PNode* level) {}
  // The node's clean-up, the missing textures dumped, GlobalTexts cleared.
  void Shutdown();
  // As constructed: no documents, no texts, logging off, no missing textures, state 0.
  void Reset();

 private:
  TiXmlElement* TextsRoot() const;
  // A new document of that name read from path, or null (logged).
  PXMLDocument* ReadXmlDocument(const char* path, const char* name);
  // Replaces the document of the same name by fresh (appended at the end), deleting the old.
  void Adopt(PXMLDocument* fresh);

  PArray<PXMLDocument> m_documents;
  PXMLNodeHandle m_globalTexts;
  int m_logMissingTextures = 0;
  PStringArray m_missingTextures;
  PString m_textsLanguage;
};

// The process-wide resource master, made on first use.
PRessourceMaster* GetRessourceMaster();
// The resource master as the engine's resource interface (ResourceMaster()), which also
// answers the module functions "GetRessourceMaster" and "GetResourceMaster".
class IResourceMaster;
IResourceMaster& ResourceMasterProvider();

// --- Languages (process-wide) ---
// The language table: "en", "de", "fr", "it", "es", "pl", "ru", "jp", "ko", "zh".
constexpr int kLanguageCount = 10;
const char* GetLanguageTableCode(int index);  // null outside 0-9
// The first language whose texts need prepared fonts ("jp").
constexpr int kFirstPreparedFontLanguage = 7;
// When code is one of the table (exact, case-sensitive), it becomes the current language.
bool IsLanguageCodeKnown(const char* code);
int GetCurrentLanguageIndex();
const char* GetCurrentLanguageCode();
// The platform's language when the table knows it (it becomes current), else "en".
PString& GetDefaultLanguageCode(PString& out);
// Makes the current language the settings' (else their default), loads its texts, reloads the
// fonts and hands the text master the settings' two text-variant suffixes. When its texts
// cannot be loaded, the texts loaded before stay, and so does their language (logged).
void ReloadLanguage();
// The current language back to index 0 with no code, for tests.
void ResetLanguage();

// --- Number formatting with the glossary of the texts ---
// The value's digits in groups of three from the right, joined by
// "/global/glossary/thousandSeperator" (a sign stays in front); "" when the texts or the
// separator are missing.
PString& FormatThousands(PString& out, int value);
// value / unit with FormatThousands, then the decimal separator
// ("/global/glossary/decimalSeperator") and `decimals` digits of the rest; without keepZeros
// a zero rest writes no fraction and trailing zeros go. Without a decimal separator only the
// whole part is written; a unit of 0 or less writes the value as a whole.
PString& FormatFixedPoint(PString& out, int value, int unit, int decimals, bool keepZeros);

// The path with every backslash turned into a slash, in one static string (valid until the
// next call).
const char* ConvertToPlatformSpecificPath(const char* path);
