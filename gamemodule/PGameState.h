#pragma once
#include <cstdint>

#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/game/PGameStateBase.h"
#include "gamemodule/PMusicPlayer.h"

class PLevel;
class PLevelLocation;
class PSGData;
class POptionsMaster;
class PSteamWorkshopManager;
class CSaveSlot;

// The game module's game state: the one node held by the main group that outlives levels. It
// chooses the level to start with, names the layers every level loads beside its own, and
// keeps the pointer to the current level's level location. Main thread only.
class PGameState : public PGameStateBase {
  PNODE_CLASS(PGameState, PGameStateBase)

 public:
  // The bytes after the save record in the slot: a mark, the record's length and its digest.
  static constexpr int kSaveTrailerBytes = 4 + 4 + 16;

  PGameState() = default;
  // The save-game tree goes with it.
  ~PGameState() override;

  // Level location cleared, the options master's clean-up, then the base clean-up.
  void FinalCleanup() override;

  // The base initialisation (settings, level infos, player master, version text); the options
  // master "options" with its definitions and the player's options, unless one exists; the
  // workshop manager over the save folder's "workshopLevels/" with its first pass, unless one
  // exists or there is no save folder; then StartDefaultLevel.
  virtual void Init();
  // Hooks of the game: the mission of a level of that name (none here), and a level record of
  // the level editor readied for the level browser (nothing here).
  virtual PNode* FindMissionForLevel(const char* name) { return nullptr; }
  virtual void PrepareLevelRecord(PLevelInfo* record) {}
  virtual int HasOptions() { return 1; }
  // Auto test or create binaries: the first level. Else a load-level setting (a level info
  // made on the fly when none has that name: one layer of the name, one screen layer of the
  // name + "Screen"). Else StartLevel when a level info has that name. Else StartDefaultLevel.
  virtual void ChooseStartLevel();
  // LoadDistributionData.
  virtual void StartDefaultLevel();
  // The level info at index 0 (nothing without one).
  virtual void StartFirstLevel();
  // The layers and screen layers the game adds to the current level: the editor's when the
  // level editor starts, "commonLayer" unless the level is "main", "updater" or "test", and
  // always "commonScreenLayer".
  virtual void GetLevelLayers(PStringArray& layers, PStringArray& screenLayers);
  // After the main group loaded the level's own layers: the players are told, the layers of
  // GetLevelLayers are loaded into the level, and its data folder becomes "levels/<name>/".
  virtual void OnLevelLoaded(PLevel& level);
  // True when the current level is content from outside the game (a level players made or
  // downloaded): the game module loads it untrusted. Here: the current level info says so.
  virtual bool PlaysOutsideContent() const;

  // Logs the change, then the first level info of that exact name becomes current (none for
  // an unknown name).
  void SetCurrentLevelByName(const char* name);
  // Level data from the packed binaries and dictionaries, textures not from a dictionary.
  void LoadDistributionData();

  // Writes the save-game tree into the application's save slot (the slot argument is not
  // used). Fresh, or without a tree: a new tree with defaults first. The play time is brought
  // up to date. The record, followed by its length and digest, must fit the slot: a larger
  // one is not written (logged, 0), nor is a truncated one. 1 when the slot wrote its files
  // (through temporary names renamed into place).
  int SaveGame(int slot, int fresh);
  int SaveNewGame(int slot) { return SaveGame(slot, 1); }
  // Reads the slot and replaces the tree with the one it holds, applying its volumes. A slot
  // that cannot be read, whose record is cut off, damaged, does not match its digest, or
  // holds records of other classes is refused (logged, 0): the tree and the volumes stay.
  int LoadGame(int slot);
  // Deletes the slot's data and descriptor files; 1.
  int DeleteSaveGame(int slot);
  // Gives the slot the record followed by its length and digest; 0 (logged, slot unchanged)
  // when the two do not fit the slot together.
  static int StoreSaveRecord(CSaveSlot& slot, const void* record, std::uint32_t length);
  // The save-game tree, or null before the first save or load.
  PSGData* GetSaveData() const { return m_saveData; }

  void SetLevelLocation(PLevelLocation* location) { m_levelLocation = location; }
  PLevelLocation* GetLevelLocationPtr() const { return m_levelLocation; }
  PMusicPlayer& GetMusicPlayer() { return m_musicPlayer; }

  const char* GetStartLevel() const { return m_startLevel.c_str(); }
  void SetStartLevel(const char* name) { m_startLevel = name; }
  int GetStartNumPlayers() const { return m_startNumPlayers; }
  void SetStartNumPlayers(int count) { m_startNumPlayers = count; }
  int GetDisableEdgeScroll() const { return m_disableEdgeScroll; }
  void SetDisableEdgeScroll(int on) { m_disableEdgeScroll = on; }

 private:
  PLevelLocation* m_levelLocation = nullptr;
  PSGData* m_saveData = nullptr;
  POptionsMaster* m_optionsMaster = nullptr;           // made by Init, owned
  PSteamWorkshopManager* m_workshopManager = nullptr;  // made by Init, owned
  PMusicPlayer m_musicPlayer;
  PString m_startLevel;
  int m_startNumPlayers = -1;
  int m_disableEdgeScroll = 0;
};

// The main group's game state when it is the game module's, else null.
PGameState* GetGameState();
