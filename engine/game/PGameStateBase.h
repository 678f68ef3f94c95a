#pragma once
#include "core/PArray.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PBehaviour.h"
#include "engine/game/PLevelInfo.h"
#include "engine/game/PMPGameStateBase.h"
#include "engine/game/PSMPGameStateBase.h"

class PPlayerMaster;

// The engine's game state: the level infos of the configuration list "levelinfos" and the
// current one, a player master, the menu hints, and flags the game and its scripts read and
// write. The game derives its own game state and runs InitGameState from its one-time
// initialisation; the main group holds the current game state. Main thread only.
class PGameStateBase : public PBehaviour {
  PNODE_CLASS(PGameStateBase, PBehaviour)

 public:
  ~PGameStateBase() override;

  // The behaviour's clean-up; the level infos are cleaned up and deleted, the listener of
  // "eIncreaseStat" is removed and no level info is current.
  void FinalCleanup() override;
  // "eIncreaseStat" increments the statistic its string parameter names by 1 and answers 1;
  // every other event is handled as by a dynamic node.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // CurrentAutoSaveSlot := -1, every level info's Reset, then the script's "Update".
  virtual void Reset();
  // The player master's players (nothing, or 0, without a player master).
  virtual int PlayersQuery();
  virtual void PlayersNotify1();
  virtual void PlayersClearListeners();
  virtual void PlayersNotify2();
  // ForceNextLevel := 1 when the info is the current one, else 0; the info becomes current.
  virtual void SetCurrentLevel(PLevelInfo* info);
  virtual void GameStateHook() {}
  // A new player master named "PlayerMaster" replaces the one held.
  virtual void CreatePlayerMaster();

  // From the game's one-time initialisation: the platform, Reset, the behaviour's
  // initialisation without a group, the menu hints, the level infos (when there are none),
  // the player master, the post-initialisation, the version text, and the listener of
  // "eIncreaseStat".
  void InitGameState();
  // Replaces the level infos by those of the configuration list "levelinfos"; an empty
  // LevelName takes the node's name. Nodes of other classes are refused (logged). Answers 1.
  int LoadLevelInfos();
  // The info's owner becomes this game state; appended. None, an info listed already and one
  // listed by another game state are refused (logged): the array owns what it lists.
  void AddLevelInfo(PLevelInfo* info);
  // The first info with that node name, or no current info.
  void SetCurrentLevelByName(const char* name);
  // An index outside the level infos is refused with a logged warning.
  void SetCurrentLevelByIndex(int index);
  PLevelInfo* GetCurrentLevel() const { return m_currentLevel.Get(); }
  PArray<PLevelInfo>& GetLevelArray() { return m_levelInfos; }
  int GetLevelCount() const { return m_levelInfos.GetCount(); }

  void SetForceNextLevel(int on) { m_forceNextLevel = on; }
  int GetForceNextLevel() const { return m_forceNextLevel; }
  void SetForceMapMode(int on) { m_forceMapMode = on; }
  int GetForceMapMode() const { return m_forceMapMode; }
  void SetSilentMode(int on) { m_silentMode = on; }
  int GetSilentMode() const { return m_silentMode; }
  void SetNeedsSaving(int on) { m_needsSaving = on; }
  int GetNeedsSaving() const { return m_needsSaving; }
  void SetShowValidMemoryCardNote(int on) { m_showValidMemoryCardNote = on; }
  int GetShowValidMemoryCardNote() const { return m_showValidMemoryCardNote; }
  void SetCurrentAutoSaveSlot(int slot) { m_currentAutoSaveSlot = slot; }
  int GetCurrentAutoSaveSlot() const { return m_currentAutoSaveSlot; }

  // The names the level reads at its construction (input replay, input record).
  void ScheduleLevelInputReplay(const char* name) { m_levelInputReplay = name; }
  void ScheduleLevelInputRecord(const char* name) { m_levelInputRecord = name; }
  const PString& GetLevelInputReplay() const { return m_levelInputReplay; }
  const PString& GetLevelInputRecord() const { return m_levelInputRecord; }

  // The hint keys of the texts' "menu_hint" element, each with a counter (0 when added).
  const PStringArray& GetMenuHintNames() const { return m_menuHintNames; }
  PStdArray<int>& GetMenuHintCounters() { return m_menuHintCounters; }

  PPlayerMaster* GetPlayerMaster() const { return m_playerMaster; }
  PMPGameStateBase* GetMPGameState() const { return m_mpGameState.Get(); }
  void SetMPGameState(PMPGameStateBase* state) { m_mpGameState = state; }
  PSMPGameStateBase* GetSMPGameState() const { return m_smpGameState.Get(); }
  void SetSMPGameState(PSMPGameStateBase* state) { m_smpGameState = state; }

  // Nonzero while a level made with the level editor is played.
  int GetPlayingCementLevel() const { return m_playingCementLevel; }
  void SetPlayingCementLevel(int on) { m_playingCementLevel = on; }

  // The "LevelArray" attribute: appends the info (its owner is not set).
  void AppendLevelInfoEntry(PLevelInfo* info);

 private:
  // Clean-up, then delete: every level info, or the one at index (nothing outside the list).
  void DeleteLevelInfos();
  void DestroyLevelInfoAt(int index);
  void CollectMenuHints();
  void ReadVersionText();

  PPlayerMaster* m_playerMaster = nullptr;
  PArray<PLevelInfo> m_levelInfos;
  PNodeHandle<PLevelInfo> m_currentLevel;
  int m_forceNextLevel = 0;
  int m_forceMapMode = 0;
  int m_silentMode = 0;
  PString m_levelInputReplay;
  PString m_levelInputRecord;
  PStdArray<int> m_menuHintCounters;
  PStringArray m_menuHintNames;
  int m_needsSaving = 0;
  int m_showValidMemoryCardNote = 1;
  int m_currentAutoSaveSlot = -1;
  PNodeHandle<PMPGameStateBase> m_mpGameState;
  PNodeHandle<PSMPGameStateBase> m_smpGameState;
  int m_playingCementLevel = 0;
};

// The main group's game state, or null.
PGameStateBase* GetCurrentGameState();
// The version text: the bytes of the data root's "version.txt" once a game state read it.
const char* GetVersionString();
// The current game state's multi-player and single-player parts; null without a game state.
PMPGameStateBase* GetMPGameStateBase();
PSMPGameStateBase* GetSMPGameStateBase();
// The current game state as the settings' IGameState.
class IGameState;
IGameState& CurrentGameStateProvider();
