#pragma once
#include "editor/ICementMissions.h"
#include "editor/PCementLevelLocation.h"

// The game's editor level location: it saves and renames the edited level record.
class PKWCementLevelLocation : public PCementLevelLocation {
  PNODE_CLASS(PKWCementLevelLocation, PCementLevelLocation)

 public:
  PKWCementLevelLocation() = default;

  PNode* Clone(PNode* target) override;
  // Saves the game state's current level record.
  void SaveLevel() override;
  // The record's long name := longName; it becomes a custom level, the nodes are renamed and
  // eLevelNameChanged is thrown.
  void RenameLevel(const char* longName) override;
};

// The game's default missions of level records: POstrelMission::CreateForCementLevel.
class POstrelCementMissions : public ICementMissions {
 public:
  PNode* CreateDefaultMission(PCementLevel* record) override;
};
ICementMissions& OstrelCementMissionsProvider();
