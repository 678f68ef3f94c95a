#pragma once
#include <cstdint>
#include <utility>

#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"
#include "engine/game/PLevelInfo.h"

class PXMLDocument;
class TiXmlElement;

// A level built with the level editor: a level info that knows the level's author, last edit
// time and workshop item, owns the level's mission and the XML document it was read from, and
// applies itself to the running level (the edited layer from its document). Custom levels live
// in "customLevels" of the save folder as one XML file with a PNG thumbnail of the same base
// name; downloads of the workshop in "workshopLevels"; shipped ones as "cementLevel.xml" in
// their level folder. A custom or workshop file is outside content. Main thread only.
//
// Block after the level info's: AuthorName, LastEditTimestamp, PublishedFileID (strings).
class PCementLevel : public PLevelInfo {
  PNODE_CLASS(PCementLevel, PLevelInfo)

 public:
  // The author name's buffer in the game's code page, its terminator included.
  static constexpr int kAuthorNameBytes = 64;
  // "_" + 14 digits of date and time + "__" + 16 hexadecimal digits.
  static constexpr int kFileBaseNameLength = 33;
  // The layers of a new level: the level's own and the empty mission's.
  static constexpr const char* kNewLevelLayer = "newLevel";
  static constexpr const char* kEmptyMissionLayer = "templateEmptyMission";

  PCementLevel();
  // Releases the document's layer registration, deletes the document and the mission.
  ~PCementLevel() override;

  // Into the given record or a new one of the same node name: long name, custom flag, author
  // name, last edit time and published file id (not the mission, document, file base name or
  // workshop data).
  PNode* Clone(PNode* target) override;
  // The LongName element's text, read as UTF-8, in the code page.
  int ReadXml(TiXmlElement* element) override;

  // The level's extra folder := the node name; the document's "Layer" element named (or made)
  // and registered with the level; the level info's layers; then the own layer and its
  // "layerEntities", or the edit layer loaded when the level lists neither it nor "newLevel".
  void ApplyToLevel() override;
  // The level's extra folder cleared. Called when the level of this record unloads.
  void ReleaseFromLevel() override;

  // --- Files ---
  // "<save folder>customLevels/<base>.xml" for a custom level, else
  // "<data root>levels/<base>/cementLevel.xml".
  static PString GetFilePath(const char* baseName, bool custom);
  PString GetRecordFilePath() const { return GetFilePath(m_fileBaseName.c_str(), m_custom != 0); }
  // The record file's path with ".png" for ".xml" ("workshopLevels" for "customLevels" for a
  // workshop level); empty without a file base name.
  PString GetThumbnailPath() const;
  // The thumbnail can be read (pack or disk).
  bool HasThumbnail() const;
  // The node name for a custom level, else the node name + "_editor".
  PString GetEditLayerName() const;
  // The published file id as a number (ParsePublishedFileID).
  uint64_t GetPublishedFileIDValue() const;

  // --- Operations ---
  // A new custom level: a new file base name (also the level and node name), the untitled long
  // name, the layers "newLevel" and "templateEmptyMission", a default mission.
  static PCementLevel* CreateNewLevel();
  // A custom file: the record of its first "CementLevel" element (null when there is none),
  // keeping the document and the first "OstrelMission" as its mission, read as outside content.
  // A shipped file: its first node, or a new record named name with long name name when it
  // cannot be read. The file base name is the path's file name without extension.
  static PCementLevel* Load(const char* path, const char* name, bool custom);
  // Writes the record, its mission and the edited layer to its file (a download of another
  // player's becomes a new custom level without its id). 1 when written: the document is then
  // read again from the file, and a missing thumbnail is requested from the editor. 0, logged,
  // when the write failed: the old file and document stay.
  int Save();
  // A new file base name "_" + a time-stamp name; the editor level location renames its nodes.
  void MakeNewFileName();
  // Writes a copy of the document as a new custom level: every name equal to the node name
  // renamed, the long name with the copy suffix, the id kept only for the workshop item's own
  // owner; the thumbnail copied byte for byte. 1 when the copy was written.
  int CopyToCustomLevels();
  // A default mission when the record has none.
  void EnsureMission();
  // Author, rating (workshop levels) and last edit time, as the level browser shows them.
  PString GetInfoText() const;

  // --- Values ---
  const char* GetAuthorName() const { return m_authorName.c_str(); }
  // From UTF-8 into the code page, at most kAuthorNameBytes - 1 bytes.
  void SetAuthorName(const char* name);
  const char* GetLastEditTimestamp() const { return m_lastEditTimestamp.c_str(); }
  void SetLastEditTimestamp(const char* text) { m_lastEditTimestamp = text; }
  const char* GetPublishedFileID() const { return m_publishedFileID.c_str(); }
  void SetPublishedFileID(const char* text) { m_publishedFileID = text; }
  int GetCustom() const { return m_custom; }
  void SetCustom(int custom) { m_custom = custom; }
  const char* GetFileBaseName() const { return m_fileBaseName.c_str(); }
  void SetFileBaseName(const char* name) { m_fileBaseName = name; }
  int GetWorkshopLevel() const { return m_workshopLevel; }
  void SetWorkshopLevel(int workshop) { m_workshopLevel = workshop; }
  uint64_t GetOwner() const { return m_owner; }
  void SetOwner(uint64_t owner) { m_owner = owner; }
  float GetRating() const { return m_rating; }
  void SetRating(float rating) { m_rating = rating; }
  int GetWorkshopGroup() const { return m_workshopGroup; }
  void SetWorkshopGroup(int group) { m_workshopGroup = group; }
  // The run-time workshop state the mission's end sets (not stored).
  int GetWorkshopState() const { return m_workshopState; }
  void SetWorkshopState(int state) { m_workshopState = state; }
  // The mission (a node of the game's mission class), owned; null before EnsureMission.
  PNode* GetMission() const { return m_mission; }
  // Takes the mission over (the old one is deleted).
  void SetMission(PNode* mission);
  // Hands the mission to the caller, who owns it from then on; the record holds none.
  PNode* ReleaseMission() { return std::exchange(m_mission, nullptr); }
  PXMLDocument* GetDocument() const { return m_document; }
  bool HasOwnLayer() const { return m_ownLayer; }

 private:
  friend struct PNodeDescriptionOf<PCementLevel>;
  // Takes the document over (the old one released and deleted).
  void SetDocument(PXMLDocument* document);
  // The record's names and layer lists from outside content: what is no plain base name is
  // logged and dropped (the node name becomes the file base name).
  void KeepPlainNames(const char* file);

  PString m_authorName;
  PString m_lastEditTimestamp;
  PString m_publishedFileID;
  PString m_fileBaseName;
  PNode* m_mission = nullptr;
  PXMLDocument* m_document = nullptr;
  uint64_t m_owner = 0;
  float m_rating = 0.0f;
  int m_custom = 0;
  int m_workshopLevel = 0;
  int m_workshopGroup = 0;
  int m_workshopState = 0;
  bool m_ownLayer = false;
};

// A published file id text read strictly as an unsigned 64-bit decimal: digits only, no sign,
// blank or other character, and no more than fits; anything else (and "") is 0, which asks
// for nothing.
uint64_t ParsePublishedFileID(const char* text);

// A template of a new level: its description and the layers a level made from it loads.
//
// Block: Description (string), Layers (string list).
class PCementLevelTemplate : public PNode {
  PNODE_CLASS(PCementLevelTemplate, PNode)

 public:
  PCementLevelTemplate() = default;

  // Into the given template or a new one of the same name: both attributes.
  PNode* Clone(PNode* target) override;

  // The description, then "\nLayers:" and "\n" + name for each layer.
  PString GetInfoText() const;

  const char* GetDescription() const { return m_description.c_str(); }
  void SetDescription(const char* text) { m_description = text; }
  PStringArray& GetLayers() { return m_layers; }

 private:
  friend struct PNodeDescriptionOf<PCementLevelTemplate>;
  PString m_description;
  PStringArray m_layers;
};
