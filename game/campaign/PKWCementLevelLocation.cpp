/*
 * Hosts the level editor inside the game and turns the editor's requests into changes of the game
 * state. PlayLevel and QuitEditor share one pending slot: each stores itself there while a
 * screenshot is outstanding, and FrameMove calls it again afterwards. Playing, saving and renaming
 * work on the current level record, and the mission tied to that record has to keep the same name
 * for the game to find it. LoadCharacterDummies stands apart from this flow and needs a current
 * level with its characters.
 */
#include "game/campaign/PKWCementLevelLocation.h"

#include <cstring>

#include "editor/PCementDefs.h"
#include "editor/PCementLevel.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/IMissionFrontEnd.h"
#include "game/campaign/PMissionLevelLocation.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/world/PDayCycle.h"
#include "game/world/POstrelCameras.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PGameContentScope.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PKWCementLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "KWCementLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PKWCementLevelLocation);

namespace {

// The record's own mission when it is one of the game's.
POstrelMission* OwnMission(PCementLevel& record) {
  PNode* node = record.GetMission();
  return node != nullptr && node->IsOfType(POstrelMission::s_typeId)
             ? static_cast<POstrelMission*>(node)
             : nullptr;
}

}  // namespace

PKWCementLevelLocation::PKWCementLevelLocation() {
  // PlayLevel sets this flag on its way out to a test run; a new editor session takes it back.
  SetEditorTestPlay(0);
  // The session starts in START when it becomes active.
  SetActivatedStateIndex(START);
}

PNode* PKWCementLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<PCementLevelLocation>(*this, target);
}

void PKWCementLevelLocation::InitOnce(PDNode* group) {
  // The plain level location's start-up: the editor session has none of its own to run.
  PLevelLocation::InitOnce(group);
  auto* dayCycle = PDayCycleManager::CreateNamed("dayCycleManager");
  // PostInitOnce sets the time of day through this handle, so the manager has to be created in
  // this earlier step.
  m_dayCycle = dayCycle;
  if (group != nullptr) {
    group->AddChild(dayCycle);
  }
}

PDayCycleManager* PKWCementLevelLocation::GetDayCycleManager() const { return m_dayCycle.Get(); }

void PKWCementLevelLocation::PostInitOnce(PDNode* group) {
  PCementLevelLocation::PostInitOnce(group);
  // The cursor and the sky ring are optional: a level without them is edited as it is.
  if (PLevelCharacters* characters = GetCurrentLevelCharacters()) {
    PCharacter* cursor = characters->GetCharacterByName(kHiddenCharacter);
    if (cursor != nullptr && cursor->GetRootObject() != nullptr) {
      cursor->GetRootObject()->SetVisible(0);
    }
    PCharacter* sky = characters->GetCharacterByName(kSkyCharacter);
    PDNode* ring = sky != nullptr ? sky->GetObjectByName(kSkyRing) : nullptr;
    if (ring != nullptr && ring->IsOfType(PObject::s_typeId)) {
      static_cast<PObject*>(ring)->SetVisibleIncludeChilds(0);
    }
  }
  if (PDayCycleManager* dayCycle = m_dayCycle.Get()) {
    dayCycle->SetDayTime(kEditorDayTime);
    dayCycle->SetDayPaused(true);
  }
  if (POstrelGameState* state = GetOstrelGameState()) {
    // The game state keeps a day time of its own, so it is given the same value as the manager.
    state->SetDayCycleTime(kEditorDayTime);
  }
}

// The request and the state are both checked, so the gap between asking for a screenshot and
// entering TAKE_SCREENSHOT counts as busy too.
bool PKWCementLevelLocation::IsBusy() const {
  return GetScreenshotRequested() != 0 || GetStateIndex() == TAKE_SCREENSHOT;
}

void PKWCementLevelLocation::FrameMove(float dt) {
  PCementLevelLocation::FrameMove(dt);
  if (m_pendingAction == kNoAction || IsBusy()) {
    return;
  }
  const int action = m_pendingAction;
  // Cleared before the action runs, so that a request made during the action stays in the slot for
  // a later frame instead of being wiped.
  m_pendingAction = kNoAction;
  if (action == kExitEditor) {
    QuitEditor();
  } else if (action == kPlayLevel) {
    PlayLevel();
  }
}

POstrelMission* PKWCementLevelLocation::FindMissionToPlay() const {
  PCementLevel* record = GetCurrentCementLevel();
  if (record == nullptr) {
    return nullptr;
  }
  // A custom level is played through the mission its record carries. That mission is tied to the
  // record and renamed here, because PlayLevel passes on its name and checks its level record.
  if (record->GetCustom() != 0) {
    POstrelMission* mission = OwnMission(*record);
    if (mission != nullptr) {
      mission->SetLevelRecord(record);
      mission->SetName(record->GetName());
    }
    return mission;
  }
  POstrelMissionManager* manager = GetMissionManager();
  if (manager == nullptr) {
    return nullptr;
  }
  // A level that is not custom is matched by level name against the game's mission list.
  for (POstrelMission* mission : manager->GetMissions()) {
    if (std::strcmp(mission->GetLevelName(), record->GetName()) == 0) {
      return mission;
    }
  }
  return nullptr;
}

void PKWCementLevelLocation::PlayLevel() {
  if (IsBusy()) {
    m_pendingAction = kPlayLevel;
    return;
  }
  POstrelMission* mission = FindMissionToPlay();
  POstrelGameState* state = GetOstrelGameState();
  // Leaves before anything is changed, so a level without a mission keeps the editor session as it
  // was.
  if (mission == nullptr || state == nullptr) {
    return;
  }
  state->SetStartMission(mission->GetName());
  // A custom level's mission has just been given its record, so it becomes current here; a listed
  // mission without a record is passed on by name alone.
  if (mission->GetLevelRecord() != nullptr) {
    state->GetMissionManager().SetCurrMission(mission);
  }
  GetSettings()->SetStartCement(0);
  state->SetForceNextLevel(1);
  SetEditorTestPlay(1);
}

void PKWCementLevelLocation::OnLevelEdited() { PActionCamera::UpdateAllCameraIds(); }

int PKWCementLevelLocation::SaveLevel() {
  PCementLevel* level = GetCurrentCementLevel();
  return level != nullptr ? level->Save() : 1;
}

void PKWCementLevelLocation::RenameLevel(const char* longName) {
  PCementLevel* level = GetCurrentCementLevel();
  if (level == nullptr) {
    return;
  }
  level->SetLongName(longName != nullptr ? longName : "");
  // From here on FindMissionToPlay uses the record's own mission and no longer searches the list.
  // A null name has been stored as an empty one, and the event comes last so that its listeners
  // find the new names in place.
  level->SetCustom(1);
  UpdateNodeNames();
  ThrowEventId(eCementEvent::kGroupId, eCementEvent::eLevelNameChanged, this, nullptr);
}

void PKWCementLevelLocation::QuitEditor() {
  if (IsBusy()) {
    m_pendingAction = kExitEditor;
    return;
  }
  GetSettings()->SetStartCement(0);
  // Set before the level change is requested, so the menu's start state is ready when the main
  // level comes up.
  MissionFrontEnd().SetMainMenuStartState(kCustomLevelMenuState);
  POstrelGameState* state = GetOstrelGameState();
  if (state == nullptr) {
    return;
  }
  state->GetMissionManager().SetCurrMissionByIndex(-1);
  state->SetCurrentLevelByName(POstrelGameState::kMainLevel);
}

void PKWCementLevelLocation::UpdateNodeNames() {
  // The base class goes first, because the mission then copies whatever name the record has.
  PCementLevelLocation::UpdateNodeNames();
  PCementLevel* record = GetCurrentCementLevel();
  POstrelMission* mission = record != nullptr ? OwnMission(*record) : nullptr;
  if (mission != nullptr) {
    mission->SetName(record->GetName());
    mission->SetLevelName(record->GetName());
  }
}

void PKWCementLevelLocation::LoadCharacterDummies() {
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PLevel* level = GetCurrentLevel();
  if (characters == nullptr || level == nullptr) {
    PENGINE_ERROR("level editor: no level to load the character definitions into");
    return;
  }
  // The definitions and the layers they name are the game's own.
  PGameContentScope own;
  // Definitions already present are kept, so they are not loaded a second time.
  if (characters->GetCharDefs().IsEmpty()) {
    characters->LoadCharDefs();
  }
  m_dummiesForAll = GetSettings()->GetCreateBinaries() != 0;
  PBaseArray<PCharInfoCategory>& categories = characters->GetCharDefCategories();
  for (int c = 0; c < categories.GetCount(); ++c) {
    PCharInfoCategory* category = categories[c];
    if (category == nullptr) {
      continue;
    }
    for (int d = 0; d < category->GetCharDefCount(); ++d) {
      PCharInfoDNode* definition = category->GetCharDef(d);
      if (definition == nullptr) {
        continue;
      }
      definition->SetCategory(category);
      // A definition of another type stands for a layer of the same name, which is loaded and
      // hidden and gets no dummy.
      if (!definition->IsOfType(PCementCharDef::s_typeId)) {
        PGroup* layer = level->LoadLayer(definition->GetName());
        if (layer != nullptr && layer->IsOfType(PLayer::s_typeId)) {
          static_cast<PLayer*>(layer)->SetVisible(0);
        }
        continue;
      }
      auto* charDef = static_cast<PCementCharDef*>(definition);
      // Without a cell pattern a character gets a dummy only while binaries are being created.
      if (!m_dummiesForAll && charDef->GetCellPattern().IsEmpty()) {
        continue;
      }
      PString name;
      // A definition named "Crate" gives a dummy "Crate_CementDummy" whose character file is still
      // "Crate".
      name.Format("%s_CementDummy", definition->GetName());
      POCharRef* dummy = POCharRef::CreateNamed(name.c_str());
      dummy->SetCharFileName(definition->GetName());
      level->GetMainGroup()->AddChild(dummy);
      dummy->SetVisible(0);
    }
  }
}

PNode* POstrelCementMissions::CreateDefaultMission(PCementLevel* record) {
  return POstrelMission::CreateForCementLevel(record);
}

ICementMissions& OstrelCementMissionsProvider() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static POstrelCementMissions missions;
  return missions;
}
