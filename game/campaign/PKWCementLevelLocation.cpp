#include "game/campaign/PKWCementLevelLocation.h"

#include "editor/PCementLevel.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "game/campaign/POstrelRecords.h"

PNODE_DESCRIPTION(PKWCementLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "KWCementLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PKWCementLevelLocation);

PNode* PKWCementLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PCementLevelLocation>(*this, target);
}

void PKWCementLevelLocation::SaveLevel() {
  if (PCementLevel* level = GetCurrentCementLevel()) {
    level->Save();
  }
}

void PKWCementLevelLocation::RenameLevel(const char* longName) {
  PCementLevel* level = GetCurrentCementLevel();
  if (level == nullptr) {
    return;
  }
  level->SetLongName(longName != nullptr ? longName : "");
  level->SetCustom(1);
  UpdateNodeNames();
  ThrowEventId(eCementEvent::kGroupId, eCementEvent::eLevelNameChanged, this, nullptr);
}

PNode* POstrelCementMissions::CreateDefaultMission(PCementLevel* record) {
  return POstrelMission::CreateForCementLevel(record);
}

ICementMissions& OstrelCementMissionsProvider() {
  static POstrelCementMissions missions;
  return missions;
}
