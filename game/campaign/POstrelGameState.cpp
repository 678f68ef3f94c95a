/*
 * Brings the game up and decides what it plays first. Init reads the configuration lists into
 * arrays this class owns and initialises the two embedded managers; ChooseStartLevel relies on
 * that, since it searches the campaigns and missions loaded there. A chosen start ends as the
 * mission manager's current mission, and level-editor levels join the same path by being put in
 * the level list with a mission linked to their record. Around a load, SetCurrentLevel settles the
 * dictionary settings beforehand and OnLevelLoaded adds the mission's or the editor's content
 * afterwards.
 */
#include "game/campaign/POstrelGameState.h"

#include <cstring>

#include "core/CLogFile.h"
#include "core/PFileUtils.h"
#include "editor/PCementLevel.h"
#include "engine/IShell.h"
#include "engine/PDNode.h"
#include "engine/PEngineLog.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/PLevelInfo.h"
#include "game/campaign/PKWCementLevelLocation.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "gamemodule/PGameModule.h"
#include "gamemodule/PScriptLists.h"
#include "gfx/PRessourceMaster.h"
#include "render/rw/RtFileSystem.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/import/PImportMaster.h"
#include "services/steam/CSteamManager.h"

PNODE_DESCRIPTION(POstrelGameState) {
  using T = POstrelGameState;
  static PNode* MissionManager(T & state) { return &state.m_missionManager; }
  static PNode* ProfileManager(T & state) { return &state.m_profileManager; }
  static constexpr PClassRow kRows[] = {
      // Reached by name only, and not settable.
      Attr::Node<&MissionManager>("MissionManager"),
      Attr::Node<&ProfileManager>("ProfileManager"),
      Script::Method<+[](T& state) -> PNode* { return &state.m_missionManager; }>(
          "GetMissionManager"),
      Script::Method<+[](T& state) -> PNode* { return &state.m_profileManager; }>(
          "GetProfileManager"),
      Attr::Pair<"StartMission", &T::GetStartMission, &T::SetStartMission>(),
      Attr::Pair<"StartCampaign", &T::GetStartCampaign, &T::SetStartCampaign>(),
      Attr::Pair<"DisableMissionFail", &T::GetDisableMissionFail, &T::SetDisableMissionFail>(),
      Attr::Pair<"ShowHelp", &T::GetShowHelp, &T::SetShowHelp>(),
      Script::NodeArray<&T::GetUnlockables,
                        POwnedNodeListOps<PLockedFreeplayItem, T, &T::GetUnlockables>>(
          "GetUnlockables"),
      Attr::Pair<"EnableBlackCowMarket", &T::GetEnableBlackCowMarket,
                 &T::SetEnableBlackCowMarket>(),
      Script::Action<&T::SetStartGameplayMode>("SetStartGameplayMode"),
      Attr::Pair<"AllFreeplayItems", &T::GetAllFreeplayItems, &T::SetAllFreeplayItems>(),
      Script::Method<&T::FindMissionByLevelName, PNode>("FindMissionByLevelName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelGameState", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(POstrelGameState);

// The type id is checked before the static cast, so the result is null both without a game state
// and with one of another class, and callers need one null test for the two cases.
POstrelGameState* GetOstrelGameState() {
  PGameState* state = GetGameState();
  return state != nullptr && state->IsOfType(POstrelGameState::s_typeId)
             ? static_cast<POstrelGameState*>(state)
             : nullptr;
}

// The lists hold owned pointers, so the records are deleted explicitly. The body runs before the
// member destructors, so the mission and profile managers still exist while the records go.
POstrelGameState::~POstrelGameState() {
  DeleteRecords(m_achievements);
  DeleteRecords(m_storeItems);
  DeleteRecords(m_unlockables);
}

int POstrelGameState::OnEvent(int groupId, int eventId, PDNode* sender,
                              PEventParameter* parameter) {
  if (eventId == kJniMessageReceived) {
    m_enableBlackCowMarket = 1;
  }
  return PGameState::OnEvent(groupId, eventId, sender, parameter);
}

void POstrelGameState::Init() {
  m_enableBlackCowMarket = 1;
  PSettings* settings = GetSettings();
  // On platform target 0 without binary creation the list is not read, so m_achievements stays
  // empty there and its readers must cope with a count of 0.
  if (settings->GetPlatformTarget() != 0 || settings->GetCreateBinaries() != 0) {
    LoadConfigNodes("achievements", m_achievements);
    CLogFile::Printf(g_pLogFile, 3, "Loaded %d achievements", m_achievements.GetCount());
  }
  // The level list has to stand before the mission manager is initialised: selecting a campaign
  // runs ReplaceByEditorLevel, which keeps a listed mission when its level is found here and
  // otherwise looks for an editor record file.
  LoadLevelInfos();
  // This already selects a campaign, which also initialises the profiles if a profile manager can
  // be reached, so that call comes before the profile manager's own InitOnce.
  m_missionManager.InitOnce(nullptr);
  m_profileManager.InitOnce(nullptr);
  LoadConfigNodes("unlockables", m_unlockables);
  m_enableBlackCowMarket = 1;
  LoadConfigNodes("spacebuckStore", m_storeItems);
  const int platform = settings->GetPlatformTarget();
  if (platform == 4 || platform == 5) {
    // Walking from the end keeps the indices still to be visited valid when RemoveAt closes the
    // gap, and removes repeated entries of that name too.
    for (int i = m_storeItems.GetCount() - 1; i >= 0; --i) {
      if (std::strcmp(m_storeItems[i]->GetName(), kMobileOnlyOffer) == 0) {
        // The pointer is kept because the slot is gone after RemoveAt; the array no longer refers
        // to the offer by the time it is deleted.
        POstrelStoreItem* offer = m_storeItems[i];
        m_storeItems.RemoveAt(i);
        offer->FinalCleanup();
        delete offer;
      }
    }
  }
  CreateGlobalEventListenerLists();
  PGameState::Init();
}

void POstrelGameState::ChooseStartLevel() {
  if (Shell().DistributionMode()) {
    DestroyTexturesWhenLowOnMemory();
    LoadDistributionData();
  }
  // The campaign comes first because selecting one replaces the mission list that StartMission is
  // searched in. A name that matches no campaign changes nothing, and the one Init selected stays.
  if (!m_startCampaign.IsEmpty()) {
    for (POstrelCampaign* campaign : m_missionManager.GetCampaigns()) {
      if (std::strcmp(campaign->GetName(), m_startCampaign.c_str()) == 0) {
        m_missionManager.SetCurrentCampaign(campaign);
        break;
      }
    }
  }
  bool started = false;
  if (!m_startMission.IsEmpty()) {
    // A mission of a survival city starts a survival run.
    POstrelMission* named = m_missionManager.FindMissionByName(m_startMission.c_str());
    // The mode must be set here, before the mission starts: StartCurrentMission takes survival
    // mode away outside a survival city but does not set it inside one. The mode later picks the
    // level location's class as well.
    if (named != nullptr && dynamic_cast<POstrelSurvivalCity*>(named->GetCity()) != nullptr) {
      m_missionManager.SetPlayMode(POstrelMissionManager::kPlaySurvival);
    }
    m_missionManager.SetCurrMissionByName(m_startMission.c_str());
    // An unknown name makes the current mission null, which is how the failure shows. The editor
    // branches below are then not tried: with an unknown StartMission and the start level
    // "editorm", the base makes the choice.
    started = m_missionManager.GetCurrentMission() != nullptr;
    if (!started) {
      PENGINE_ERROR("game state: no mission '%s' to start; the start level is chosen instead",
                    m_startMission.c_str());
    }
  } else if (std::strcmp(GetStartLevel(), kMobileEditorLevel) == 0) {
    started = StartMobileEditorLevel();
  } else if (StartsCementLevel()) {
    started = StartCementLevel();
  }
  if (!started) {
    PGameState::ChooseStartLevel();
  }
  m_enableBlackCowMarket = 1;
}

namespace {

// The level record's mission, made when it has none, with the record as its level record and
// the record's name as its level when it names none.
POstrelMission* RecordMission(PCementLevel& record) {
  record.EnsureMission();
  PNode* node = record.GetMission();
  // The record hands its mission out as a plain PNode, so the type is checked before the cast;
  // callers treat null as a failed start.
  if (node == nullptr || !node->IsOfType(POstrelMission::s_typeId)) {
    PENGINE_ERROR("level record '%s' has no mission to play", record.GetName());
    return nullptr;
  }
  auto* mission = static_cast<POstrelMission*>(node);
  // This link is what marks a mission as a level-editor one: SetCurrentLevel, PlaysOutsideContent
  // and the manager's IsPlayingCementMission all test for it.
  mission->SetLevelRecord(&record);
  if (mission->GetLevelName()[0] == '\0') {
    mission->SetLevelName(record.GetName());
  }
  return mission;
}

}  // namespace

// The comparison is exact and case-sensitive, and name must not be null because it goes straight
// to strcmp. Empty slots in the level list are skipped.
PLevelInfo* POstrelGameState::FindLevelInfo(const char* name) {
  for (PLevelInfo* info : GetLevelArray()) {
    if (info != nullptr && std::strcmp(info->GetName(), name) == 0) {
      return info;
    }
  }
  return nullptr;
}

bool POstrelGameState::StartMobileEditorLevel() {
  const PString path = PCementLevel::GetFilePath(kMobileEditorLevel, true);
  PCementLevel* record =
      path.IsEmpty() ? nullptr : PCementLevel::Load(path.c_str(), kMobileEditorLevel, true);
  // One test covers both an empty path, where no load was tried, and a load that gave nothing.
  if (record == nullptr) {
    PENGINE_ERROR("game state: no level '%s' at '%s'; the start level is chosen instead",
                  kMobileEditorLevel, path.c_str());
    return false;
  }
  // The mode changes once the record has been read, so a missing level leaves the play mode as it
  // was for the fallback choice.
  m_missionManager.SetPlayMode(POstrelMissionManager::kPlayEditorMobile);
  record->SetCustom(1);
  // The mission's level is found by name in the level list.
  AddLevelInfo(record);
  POstrelMission* mission = RecordMission(*record);
  if (mission == nullptr) {
    return false;
  }
  m_missionManager.SetCurrMission(mission);
  return true;
}

bool POstrelGameState::StartCementLevel() {
  // The start-up script names the level by the settings' load level; else the start level.
  const char* loadLevel = GetSettings()->GetLoadLevel();
  // An empty setting counts like a null one. With load level "" and start level "docks" the name
  // is "docks"; with both empty it becomes "newLevel" below.
  PString name = loadLevel != nullptr && loadLevel[0] != '\0' ? loadLevel : GetStartLevel();
  if (name.IsEmpty()) {
    name = kNewCementLevel;
  }
  PLevelInfo* info = FindLevelInfo(name.c_str());
  // A listed record is reused, so it is neither read nor listed a second time. An ordinary level
  // info of that name does not count as a record.
  PCementLevel* record = info != nullptr && info->IsOfType(PCementLevel::s_typeId)
                             ? static_cast<PCementLevel*>(info)
                             : nullptr;
  if (record == nullptr) {
    // A built-in level first, then the player's own; a new level when neither has a file.
    bool custom = false;
    // GetFilePath can name a file that is not there, so existence is tested separately for both
    // places. If the built-in file is missing, custom turns true and the player's path is tried;
    // if that is missing too, custom is not used and a new level is made.
    PString path = PCementLevel::GetFilePath(name.c_str(), false);
    if (path.IsEmpty() || !RwFileExists(path.c_str())) {
      custom = true;
      path = PCementLevel::GetFilePath(name.c_str(), true);
    }
    if (!path.IsEmpty() && RwFileExists(path.c_str())) {
      record = PCementLevel::Load(path.c_str(), name.c_str(), custom);
      if (record != nullptr) {
        record->SetCustom(custom ? 1 : 0);
      }
    }
    // Also reached when a file exists but could not be loaded, so from here on the record comes
    // from the list, a file or a new level.
    if (record == nullptr) {
      record = PCementLevel::CreateNewLevel();
    }
    AddLevelInfo(record);
  }
  POstrelMission* mission = RecordMission(*record);
  if (mission == nullptr) {
    return false;
  }
  PString title;
  // With the text "Loading" and a mission displayed as "Docks", the title reads "Loading Docks".
  title.Format("%s %s", GetRessourceMaster()->GetText(kLoadingText, 0), mission->GetDisplayName());
  GetLoadingScreen()->SetTitleText(title.c_str());
  m_missionManager.SetCurrMission(mission);
  // OnLevelLoaded and LoadMissionLayers read this flag: it brings in the editor's level location
  // and keeps the mission's location and layers out.
  SetPlayingCementLevel(1);
  return true;
}

// Shared by ChooseStartLevel and SetCurrentLevel so that the choice of level and the dictionary
// settings follow the same condition. StartCement alone is not enough without a running Steam
// layer.
bool POstrelGameState::StartsCementLevel() {
  return GetSettings()->GetStartCement() != 0 && g_SteamManager.IsInitialised();
}

void POstrelGameState::SetCurrentLevel(PLevelInfo* info) {
  PSettings* settings = GetSettings();
  if (settings->GetLoadAnyBinaries() != 0) {
    const POstrelMission* mission = m_missionManager.GetCurrentMission();
    // Level-editor levels are excluded by either sign: a record on the current mission, or an
    // editor start. For a plain campaign mission this is true, with a record it is false.
    const bool dictionaries =
        (mission == nullptr || mission->GetLevelRecord() == nullptr) && !StartsCementLevel();
    // The bundled levels ship their characters as files, not in a dictionary.
    bool characters = false;
    PString folder;
    // The order matters: info is tested before its name is read, and the name must be a plain file
    // name before a folder is derived from it. If dictionaries is false, characters stays false as
    // well.
    if (dictionaries && info != nullptr && IsPlainBaseName(info->GetName()) &&
        PGameModule::LevelFolder(info->GetName(), folder)) {
      characters = RwFileExists(PImportMaster::CharDictionaryFile(folder.c_str()).c_str());
    }
    settings->SetLoadLayerDictionary(dictionaries ? 1 : 0);
    settings->SetLoadCharDictionary(characters ? 1 : 0);
  }
  // The base takes the level last, so whatever it does with it finds both settings decided.
  PGameState::SetCurrentLevel(info);
}

bool POstrelGameState::PlaysOutsideContent() const {
  const POstrelMission* mission = m_missionManager.GetCurrentMission();
  // The record alone decides, not its custom flag, so a catalogue mission that
  // ReplaceByEditorLevel swapped for a built-in editor level answers true as well.
  return PGameState::PlaysOutsideContent() ||
         (mission != nullptr && mission->GetLevelRecord() != nullptr);
}

void POstrelGameState::DestroyTexturesWhenLowOnMemory() {
  PSettings* settings = GetSettings();
  settings->SetDestroyTexturesOnRemoveLevel(settings->GetLowMem());
  CLogFile::Printf(g_pLogFile, 3, "DestroyTexturesOnRemoveLevel: %d",
                   settings->GetDestroyTexturesOnRemoveLevel());
}

void POstrelGameState::StartDefaultLevel() {
  PGameState::StartDefaultLevel();
  DestroyTexturesWhenLowOnMemory();
  // Comes last so that "main" replaces any level the base call may have picked.
  SetCurrentLevelByName(kMainLevel);
}

void POstrelGameState::StartFirstLevel() { SetCurrentLevelByName(kMainLevel); }

void POstrelGameState::OnLevelLoaded(PLevel& level) {
  PLevelInfo* info = GetCurrentLevel();
  if (info != nullptr && std::strcmp(info->GetName(), "cement") == 0) {
    GetSettings()->SetStartCement(1);
  }
  PGameState::OnLevelLoaded(level);
  // Returns early while an editor level plays, so this call and the block below exclude each other
  // and the level gets the content of one of them.
  m_missionManager.LoadMissionLayers(level);
  if (GetPlayingCementLevel() != 0) {
    GetSettings()->SetStartCement(1);
    auto* editor = PKWCementLevelLocation::CreateNamed(info != nullptr ? info->GetName() : "");
    level.GetMainGroup()->AddChild(editor);
    editor->LoadCharacterDummies();
  }
}

PNode* POstrelGameState::FindMissionForLevel(const char* name) {
  return FindMissionByLevelName(name);
}

void POstrelGameState::PrepareLevelRecord(PLevelInfo* info) {
  if (info == nullptr || !info->IsOfType(PCementLevel::s_typeId)) {
    return;
  }
  auto* record = static_cast<PCementLevel*>(info);
  PStringArray& layers = record->GetLayers();
  PNode* node = record->GetMission();
  if (node != nullptr && node->IsOfType(POstrelMission::s_typeId)) {
    auto* mission = static_cast<POstrelMission*>(node);
    // Once moved, the layer is loaded as one of the record's own. The mission's name is emptied
    // because the mission manager's LoadLayers would otherwise load the same layer again; a second
    // call finds it empty and adds nothing.
    if (mission->GetLayerName()[0] != '\0') {
      layers.AddUnique(mission->GetLayerName());
      mission->SetLayerName("");
    }
  }
  // Done after the move above, so a mission layer that equals the edit layer goes too. With layers
  // "a", "edit", "b" and own "edit", the backward walk leaves "a", "b".
  const PString own = record->GetEditLayerName();
  for (int i = layers.GetCount() - 1; i >= 0; --i) {
    if (layers[i] == own) {
      layers.RemoveAt(i);
    }
  }
}

POstrelMission* POstrelGameState::FindMissionByLevelName(const char* name) {
  // A null name searches for the empty string, which matches the first mission without a
  // LevelName.
  const char* wanted = name != nullptr ? name : "";
  for (POstrelMission* mission : m_missionManager.GetMissions()) {
    // Both names are tested per mission, so list order decides: an earlier mission whose node name
    // matches wins over a later one whose LevelName does.
    if (std::strcmp(mission->GetLevelName(), wanted) == 0 ||
        std::strcmp(mission->GetName(), wanted) == 0) {
      return mission;
    }
  }
  return nullptr;
}

// The state lives in the cheat list rather than in a member, so this pair of accessors and the
// cheat list cannot disagree.
int POstrelGameState::GetAllFreeplayItems() const {
  return m_cheats.IsCheatActive(PCheatHelper::kAllFreeplayItems, 0) ? 1 : 0;
}

void POstrelGameState::SetAllFreeplayItems(int on) {
  m_cheats.SetCheat(PCheatHelper::kAllFreeplayItems, 0, on != 0);
}
