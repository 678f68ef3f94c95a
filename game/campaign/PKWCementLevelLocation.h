#pragma once
#include "editor/ICementMissions.h"
#include "editor/PCementLevelLocation.h"
#include "engine/PNodeHandle.h"
#include "game/world/PDayCycle.h"

class POstrelMission;

// The game's editor level location: the editor's session with the day frozen at noon and the
// sky tidied, its character definitions loaded with hidden dummies, and the game's answers to
// the editor: play the edited level as a mission, save and rename its record, leave for the
// main menu. A request to play or leave while the session is busy waits for the first frame
// after it is free; the later request wins. The record is the game state's current level
// when that is a level record; without one nothing is done to a record.
class PKWCementLevelLocation : public PCementLevelLocation {
  PNODE_CLASS(PKWCementLevelLocation, PCementLevelLocation)

 public:
  // The pending actions.
  static constexpr int kNoAction = 0;
  static constexpr int kExitEditor = 1;
  static constexpr int kPlayLevel = 2;
  // The day time the editor shows, in seconds of the day.
  static constexpr float kEditorDayTime = 150.0f;
  // The level character whose root object the editor hides: the game's cursor.
  static constexpr const char* kHiddenCharacter = "worldCursor";
  // The sky's character and its ring object the editor hides.
  static constexpr const char* kSkyCharacter = "skyCube";
  static constexpr const char* kSkyRing = "mirrorSkyRing1";
  // The main menu's state of the custom levels.
  static constexpr int kCustomLevelMenuState = 10;

  // The editor test-play flag is cleared.
  PKWCementLevelLocation();

  PNode* Clone(PNode* target) override;

  // The plain level location's start-up, then a day-cycle manager in the group.
  void InitOnce(PDNode* group) override;
  // The editor's set-up; the cursor's root object and the sky ring hidden; the day at
  // kEditorDayTime, paused, and the game state's day time with it.
  void PostInitOnce(PDNode* group) override;
  // The editor's frame; then a pending action runs once the session is free.
  void FrameMove(float dt) override;

  // Busy: postponed. Else the record's mission (its own for a custom level, else the first
  // listed mission on the record's level) becomes the start mission and, with a level record,
  // the current mission; StartCement is cleared, the next level forced and the test-play flag
  // set. Nothing without a mission.
  void PlayLevel() override;
  // Saves the game state's current level record: 1 when written (or without a record), 0
  // when the write failed.
  int SaveLevel() override;
  // The action cameras' IDs, labels and render targets brought up to date.
  void OnLevelEdited() override;
  // The record's long name := longName; it becomes a custom level, the names follow and
  // eLevelNameChanged is thrown.
  void RenameLevel(const char* longName) override;
  // Busy: postponed. Else StartCement is cleared, the main menu starts in its custom levels,
  // no mission is current and the level "main" follows.
  void QuitEditor() override;
  // The editor's renaming, then the record's own mission takes the record's name as its node
  // name and its LevelName.
  void UpdateNodeNames() override;

  // The game state's start-up work: the editor's character definitions (when the level has
  // none), each definition bound to its category; a layer definition's layer loaded and
  // hidden; a char ref "<definition>_CementDummy" of each patterned character definition (of
  // every one while binaries are created) in the main group, hidden.
  void LoadCharacterDummies();

  // The session cannot act now: a thumbnail is asked for or being taken.
  bool IsBusy() const;
  int GetPendingAction() const { return m_pendingAction; }
  bool GetDummiesForAll() const { return m_dummiesForAll; }
  PDayCycleManager* GetDayCycleManager() const;

 private:
  // The mission PlayLevel plays, or null.
  POstrelMission* FindMissionToPlay() const;

  bool m_dummiesForAll = false;
  PNodeHandle<PDayCycleManager> m_dayCycle;
  int m_pendingAction = kNoAction;
};

// The game's default missions of level records: POstrelMission::CreateForCementLevel.
class POstrelCementMissions : public ICementMissions {
 public:
  PNode* CreateDefaultMission(PCementLevel* record) override;
};
ICementMissions& OstrelCementMissionsProvider();
