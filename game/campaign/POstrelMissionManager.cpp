/*
 * Keeps the selected campaign's cities and missions and runs the change from one mission to the
 * next. The cities own the missions; m_missions is a flat list of the same pointers in city order,
 * so it must be cleared or trimmed before missions are deleted. Selecting a campaign reloads the
 * cities and rebuilds that list, and making a mission current stops the old one and starts the
 * new. Once its level is loaded, the mission's type and the play mode decide which location and
 * screens are added.
 */
#include "game/campaign/POstrelMissionManager.h"

#include <cstring>

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "editor/PCementLevel.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PScriptLists.h"
#include "gfx/PRessourceMaster.h"
#include "render/rw/RtFileSystem.h"
#include "scene/level/PGameContentScope.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"

namespace {

// Borrowed, not owned: the constructor points it at the newest manager, and it is null before the
// first one exists.
POstrelMissionManager* g_manager = nullptr;

}  // namespace

POstrelMissionManager* GetMissionManager() { return g_manager; }

// Nodes are appended to out, which is not cleared first; selecting several campaigns while
// binaries are created relies on that. For "campaigns" the two sources are
// "resources/campaigns.prb" under the data root and "../media/config/campaigns.xml".
void LoadConfigNodes(const char* base, PBaseArray<PNode>& out, int typeId) {
  if (!IsPlainBaseName(base)) {
    PENGINE_ERROR("configuration list '%s' is not a plain file name; not loaded",
                  base != nullptr ? base : "");
    return;
  }
  PString binary = GetDataRootPath();
  binary.AppendFormat("resources/%s.prb", base);
  PString xml;
  xml.AppendFormat("../media/config/%s.xml", base);
  PArray<PNode> nodes;
  GetRessourceMaster()->LoadConfig(binary.c_str(), xml.c_str(), nodes, 0);
  for (PNode* node : nodes) {
    if (node == nullptr) {
      continue;
    }
    // Callers use the entries as the type they asked for, so a node of another type is deleted
    // here instead of being handed on. The rest of the list still loads.
    if (!node->IsOfType(typeId)) {
      PENGINE_ERROR("configuration list '%s': %s '%s' is not a %s; refused", base,
                    node->GetTypeName(), node->GetName(), GetTypeNameById(typeId));
      delete node;
      continue;
    }
    out.Add(node);
  }
  // The accepted nodes now belong to out; the temporary list just lets go of its pointers.
  nodes.Clear();
}

PNODE_DESCRIPTION(POstrelMissionManager) {
  using T = POstrelMissionManager;
  // Adds to the city list alone; the missions of such a city enter m_missions at the next
  // RebuildMissionList.
  static void AppendCity(T & manager, POstrelCity * city) { manager.m_cities.Add(city); }
  static void AppendParam(T & manager, PScoreParam * param) { manager.m_scoreParams.Add(param); }
  // The CurrMission attribute is an index into m_missions, with -1 for no mission. Writing an
  // index outside the list leaves no mission current.
  static int GetCurr(T & manager) { return manager.GetCurrMission(); }
  static void SetCurr(T & manager, int index) { manager.SetCurrMissionByIndex(index); }
  static constexpr PClassRow kRows[] = {
      Attr::Int<&GetCurr, &SetCurr>("CurrMission").Listed(0),
      Attr::NodeList<&T::m_cities, &AppendCity>("Cities").Listed(1),
      Attr::NodeList<&T::m_scoreParams, &AppendParam>("ScoreParams").Listed(2),
      Script::NodeArray<&T::GetCities, POwnedNodeListOps<POstrelCity, T, &T::GetCities>>(
          "GetCities"),
      Script::NodeArray<&T::GetScoreParams, POwnedNodeListOps<PScoreParam, T, &T::GetScoreParams>>(
          "GetScoreParams"),
      Script::Action<&T::SetCurrMission>("SetCurrMission"),
      Script::Method<&T::GetCurrMission>("GetCurrMission"),
      Script::Method<&T::GetCurrentMission, PNode>("GetCurrentMission"),
      Script::Action<&T::SetCurrMissionByName>("SetCurrMissionByName"),
      Script::Action<&T::SetCurrMissionByIndex>("SetCurrMissionByIndex"),
      Script::Method<&T::GetMissionCount>("GetMissionCount"),
      Script::Method<&T::GetPlayMode>("GetPlayMode"),
      Script::Action<&T::SetPlayMode>("SetPlayMode"),
      Script::Method<+[](T& manager) { return manager.GetMissionModeName(); }>(
          "GetMissionModeName"),
      Script::Action<&T::SetCurrentCampaign>("SetCurrentCampaign"),
      Script::Method<&T::GetCurrentCampaign, PNode>("GetCurrentCampaign"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelMissionManager", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(POstrelMissionManager);

POstrelMissionManager::POstrelMissionManager() { g_manager = this; }

POstrelMissionManager::~POstrelMissionManager() {
  // A manager constructed later has taken the pointer over, and destroying this one must not clear
  // it.
  if (g_manager == this) {
    g_manager = nullptr;
  }
  // The flat list borrows its missions from the cities, so it is emptied before they are deleted.
  m_missions.Clear();
  DeleteCities();
  DeleteRecords(m_scoreParams);
  DeleteRecords(m_campaigns);
}

void POstrelMissionManager::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  LoadConfigNodes("campaigns", m_campaigns);
  // The dropped campaign goes before one is selected, or it could be the first entry and become
  // current. The backward walk keeps the remaining indices valid after a removal.
  for (int i = m_campaigns.GetCount() - 1; i >= 0; --i) {
    if (std::strcmp(m_campaigns[i]->GetName(), kDroppedCampaign) == 0) {
      POstrelCampaign* dropped = m_campaigns[i];
      m_campaigns.RemoveAt(i);
      dropped->FinalCleanup();
      delete dropped;
    }
  }
  if (!m_campaigns.IsEmpty()) {
    // While binaries are created, each campaign is selected in turn and SetCurrentCampaign keeps
    // the earlier cities, so with three campaigns the lists of all three end up loaded and the
    // last is current.
    if (GetSettings()->GetCreateBinaries() != 0) {
      for (POstrelCampaign* campaign : m_campaigns) {
        SetCurrentCampaign(campaign);
      }
    } else {
      SetCurrentCampaign(m_campaigns[0]);
    }
  }
  if (GetSettings()->GetLowMem() != 0) {
    for (POstrelCity* city : m_cities) {
      PBaseArray<POstrelMission>& missions = city->GetMissions();
      for (int i = missions.GetCount() - 1; i >= 0; --i) {
        if (missions[i]->GetHighMemoryNeeded() != 0) {
          // The flat list drops its pointer first, while the city's slot can still be read;
          // RemoveMission then takes the slot away. Counting down keeps the lower indices valid.
          m_missions.Remove(missions[i]);
          city->RemoveMission(i);
        }
      }
    }
  }
  LoadConfigNodes("scoreParams", m_scoreParams);
}

void POstrelMissionManager::DeleteCities() { DeleteRecords(m_cities); }

void POstrelMissionManager::SetCurrentCampaign(POstrelCampaign* campaign) {
  // Selecting the current campaign again does nothing, so the cities and the mission pointers held
  // elsewhere stay valid.
  if (campaign == nullptr || campaign == m_currentCampaign.Get()) {
    return;
  }
  // The current and previous missions may live in the cities that go: they are found again
  // by name once the new list stands.
  PString current = m_currentMission.Get() != nullptr ? m_currentMission.Get()->GetName() : "";
  PString previous = m_previousMission.Get() != nullptr ? m_previousMission.Get()->GetName() : "";
  // The references are cleared before the cities go, and their names are already copied. They are
  // set directly rather than through SetCurrMission, so neither Stop nor Start runs for a change
  // of campaign.
  m_currentMission = nullptr;
  m_previousMission = nullptr;
  if (GetSettings()->GetCreateBinaries() == 0) {
    m_missions.Clear();
    DeleteCities();
  }
  m_currentCampaign = campaign;
  PString list;
  // A campaign named "main" reads the configuration list "missions_main".
  list.AppendFormat("missions_%s", campaign->GetName());
  LoadConfigNodes(list.c_str(), m_cities);
  RebuildMissionList();
  // A mission whose name does not occur in the new list is not restored, so there may be no
  // current mission after a change of campaign.
  m_currentMission = current.IsEmpty() ? nullptr : FindMissionByName(current.c_str());
  m_previousMission = previous.IsEmpty() ? nullptr : FindMissionByName(previous.c_str());
  if (PKWProfileManager* profiles = GetProfileManager()) {
    profiles->InitAllProfiles();
  }
  // Sent last, so listeners find the new campaign, its mission list and the restored missions in
  // place.
  ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eCampaignChanged, this, nullptr);
}

void POstrelMissionManager::RebuildMissionList() {
  m_missions.Clear();
  for (POstrelCity* city : m_cities) {
    PBaseArray<POstrelMission>& missions = city->GetMissions();
    for (int i = 0; i < missions.GetCount(); ++i) {
      // The call may delete the listed mission and return another, so the old pointer must not be
      // used afterwards. The result goes back into the city's slot as well as the flat list, which
      // keeps the two in step.
      POstrelMission* mission = ReplaceByEditorLevel(missions[i]);
      missions[i] = mission;
      m_missions.Add(mission);
      mission->InitOnce(nullptr);
    }
  }
}

POstrelMission* POstrelMissionManager::ReplaceByEditorLevel(POstrelMission* listed) {
  const char* levelName =
      listed->GetLevelName()[0] != '\0' ? listed->GetLevelName() : listed->GetName();
  POstrelGameState* state = GetOstrelGameState();
  // A level already in the level list keeps its mission. That also holds for one replaced earlier,
  // whose record was listed then, so rebuilding the list does not replace it twice. Without a game
  // state there is no list to add a record to.
  if (state == nullptr || !IsPlainBaseName(levelName) ||
      state->FindLevelInfo(levelName) != nullptr) {
    return listed;
  }
  const PString path = PCementLevel::GetFilePath(levelName, false);
  if (path.IsEmpty() || !RwFileExists(path.c_str())) {
    return listed;
  }
  PCementLevel* record = PCementLevel::Load(path.c_str(), levelName, false);
  record->SetCustom(0);
  state->AddLevelInfo(record);
  record->EnsureMission();
  // Taken out of the record so that it has one owner: the city, if it is accepted below. The
  // record keeps no claim on it.
  PNode* own = record->ReleaseMission();
  if (own == nullptr || !own->IsOfType(POstrelMission::s_typeId)) {
    PENGINE_ERROR("level editor level '%s' has no mission; the listed mission '%s' stays",
                  levelName, listed->GetName());
    // Deletes a node of the wrong type; for null this does nothing.
    delete own;
    return listed;
  }
  // The city owns the record's mission from now on, in the listed one's place.
  auto* mission = static_cast<POstrelMission*>(own);
  mission->SetLevelRecord(record);
  // The star price and the skin come from the catalogue entry, so they are carried over before
  // that entry is deleted. The other values are the record's own.
  mission->SetNumStarsToUnlock(listed->GetNumStarsToUnlock());
  mission->SetLevelSkinName(listed->GetLevelSkinName());
  listed->FinalCleanup();
  delete listed;
  return mission;
}

// Passing the mission that is already current stops it, starts it again and makes it its own
// predecessor; SetCurrMissionByName avoids that by returning early.
void POstrelMissionManager::SetCurrMission(POstrelMission* mission) {
  if (POstrelMission* old = m_currentMission.Get()) {
    m_previousMission = old;
    old->Stop();
  } else {
    // The previous mission reaches back one step: going from A to none leaves A as previous, and
    // going from none to B then clears it.
    m_previousMission = nullptr;
  }
  m_currentMission = mission;
  if (mission != nullptr) {
    StartCurrentMission();
  }
}

void POstrelMissionManager::SetCurrMissionByIndex(int index) {
  // An index outside the list, such as -1, passes null, which stops the current mission and starts
  // none.
  SetCurrMission(index >= 0 && index < m_missions.GetCount() ? m_missions[index] : nullptr);
}

void POstrelMissionManager::SetCurrMissionByName(const char* name) {
  const char* wanted = name != nullptr ? name : "";
  POstrelMission* current = m_currentMission.Get();
  // The mission already running is left alone instead of being restarted. An unknown name, by
  // contrast, ends it, because the search below gives null.
  if (current != nullptr && std::strcmp(current->GetName(), wanted) == 0) {
    return;
  }
  SetCurrMission(FindMissionByName(wanted));
}

void POstrelMissionManager::ContinueSurvivalRun(POstrelMission* mission) {
  // StartCurrentMission reads the flag during the call below, so it is raised for just that call;
  // the next ordinary start of a survival mission resets the run again.
  m_continuingRun = true;
  SetCurrMission(mission);
  m_continuingRun = false;
}

// Needs a current mission, which SetCurrMission checks before calling. The play mode is settled
// before the mission's Start runs.
void POstrelMissionManager::StartCurrentMission() {
  if (auto* survival = dynamic_cast<POstrelSurvivalCity*>(m_currentMission.Get()->GetCity())) {
    // Only a run's start resets it: the next mission of a run keeps what the run carries.
    if (!m_continuingRun) {
      ResetSurvivalRun(survival);
    }
  } else if (m_playMode == kPlaySurvival) {
    // Survival mode does not outlast the survival cities: a mission in another city, or in none,
    // turns it back to the campaign, while the other modes stay as they are.
    m_playMode = kPlayCampaign;
  }
  m_currentMission.Get()->Start();
  if (PKWProfileManager* profiles = GetProfileManager()) {
    profiles->EnsureCurrentProfile();
  }
}

bool POstrelMissionManager::IsPlayingCementMission() const {
  const POstrelMission* mission = m_currentMission.Get();
  return mission != nullptr && mission->GetLevelRecord() != nullptr;
}

// The mission of a started editor level is current without having been added to m_missions, so
// having a current mission does not mean that it has a place in the list.
int POstrelMissionManager::GetCurrMission() const {
  POstrelMission* current = m_currentMission.Get();
  return current != nullptr ? m_missions.IndexOf(current) : -1;
}

POstrelMission* POstrelMissionManager::GetLastMission() const {
  return m_missions.IsEmpty() ? nullptr : m_missions[m_missions.GetCount() - 1];
}

POstrelMission* POstrelMissionManager::FindMissionByName(const char* name) const {
  for (POstrelMission* mission : m_missions) {
    if (std::strcmp(mission->GetName(), name) == 0) {
      return mission;
    }
  }
  return nullptr;
}

PScoreParam* POstrelMissionManager::GetScoreParamByName(const char* name) const {
  for (PScoreParam* param : m_scoreParams) {
    if (std::strcmp(param->GetName(), name != nullptr ? name : "") == 0) {
      return param;
    }
  }
  return nullptr;
}

POstrelCity* POstrelMissionManager::GetPreviousCity(POstrelCity* city) const {
  const int index = m_cities.IndexOf(city);
  // One test covers the first city, at index 0, and a city that is not in the list. For the city
  // at index 2 the result is the one at index 1.
  return index > 0 ? m_cities[index - 1] : nullptr;
}

int POstrelMissionManager::GetPreviousCityMissionsToUnlockNext(POstrelCity* city) const {
  POstrelCity* previous = GetPreviousCity(city);
  // The first city has no predecessor, so it asks for 0 missions.
  return previous != nullptr ? previous->GetMissionsToUnlockNext() : 0;
}

PString POstrelMissionManager::GetMissionModeName() const {
  // With "docks" current in campaign mode the result is "docks_campaign"; without a mission it is
  // just "_campaign". Modes not listed below, survival among them, give "_unknown".
  PString name = m_currentMission.Get() != nullptr ? m_currentMission.Get()->GetName() : "";
  switch (m_playMode) {
    case kPlayCampaign:
      name += "_campaign";
      break;
    case kPlayRampage:
      name += "_rampage";
      break;
    case kPlayEditorMobile:
      name += "_editormobile";
      break;
    default:
      name += "_unknown";
      break;
  }
  return name;
}

void POstrelMissionManager::LoadMissionLayers(PLevel& level) {
  POstrelMission* mission = m_currentMission.Get();
  if (mission == nullptr) {
    return;
  }
  // While the level editor runs, its own location and layers take the mission's place: the
  // mission's screens and layers come with its play.
  const PGameState* state = GetGameState();
  if (state != nullptr && state->GetPlayingCementLevel() != 0) {
    return;
  }
  CreateLevelLocation(*mission, level);
  LoadLayers(*mission, level);
  // The scope lasts to the end of the method, so it covers the common layers below but not the
  // mission's own layer, which LoadLayers loads before opening a scope of its own.
  PGameContentScope own;
  level.LoadLayer("commonFXLayer");
  level.LoadLayer("commonMissionLayer");
  level.LoadLayer("itemLayer");
  level.LoadScreenLayer("commonOstrelMissionsScreens");
}

void POstrelMissionManager::CreateLevelLocation(POstrelMission& mission, PLevel& level) {
  const char* className = nullptr;
  // Types other than 0 and 1 get no location at all, not even the base one.
  if (mission.GetMissionType() == 0) {
    className = "PPuzzleLevelLocation";
  } else if (mission.GetMissionType() == 1) {
    className = m_playMode == kPlaySurvival ? "PSurvivalLevelLocation" : "PActionLevelLocation";
  } else {
    return;
  }
  // The location classes are made by name through the node factory: a class registered
  // with the game's classes is made here as it is. One not registered (yet) leaves the
  // mission's level to the game's base location: its music and road surfaces.
  PNode* node = GetNodeFactory()->CreateNodeByTypeName(className);
  POstrelLevelLocation* location = nullptr;
  // The factory returns a plain node, so its type is checked before the cast. A node of another
  // class is deleted, and the base location takes its place.
  if (node != nullptr && node->IsOfType(POstrelLevelLocation::s_typeId)) {
    location = static_cast<POstrelLevelLocation*>(node);
  } else {
    delete node;
    location = POstrelLevelLocation::CreateNamed("");
    // Without its mission location the level still gets the mission's gameplay entity.
    mission.CreateGameplayEntity(&level);
  }
  // The name is set before the location joins the level, because its PreInitOnce picks the music
  // track by that name.
  location->SetName(mission.GetLevelName());
  level.GetMainGroup()->AddChild(location);
}

void POstrelMissionManager::LoadLayers(POstrelMission& mission, PLevel& level) {
  const char* layer = mission.GetLayerName();
  if (layer[0] != '\0') {
    // The layer name comes from mission data and names a file, so it must be a plain file name. A
    // refused one is logged, and the common screens below still load.
    if (!IsPlainBaseName(layer)) {
      PENGINE_ERROR("mission '%s': LayerName '%s' is not a plain file name; not loaded",
                    mission.GetName(), layer);
    } else {
      // A layer of that name already in the level is scheduled to go first, so the mission gets a
      // newly loaded one.
      if (level.GetLayerByName(layer) != nullptr) {
        level.ScheduleLayerUnload(layer);
      }
      level.LoadLayer(layer);
    }
  }
  PGameContentScope own;
  if (mission.GetMissionType() == 0) {
    level.LoadScreenLayer("commonPuzzleScreens");
  } else if (mission.GetMissionType() == 1) {
    level.LoadScreenLayer("commonActionScreens");
    const PSettings* settings = GetSettings();
    // The survival screens are left out in one case: creating binaries for platform target 0.
    // Creating them for another target, or playing normally, loads them.
    if (settings->GetCreateBinaries() == 0 || settings->GetPlatformTarget() != 0) {
      if (PLayer* survival = level.LoadScreenLayer("commonSurvivalScreens")) {
        // Other modes load the layer too and just hide it, so it is present in the level whichever
        // mode the action mission runs in.
        if (m_playMode != kPlaySurvival) {
          survival->SetVisible(0);
        }
      }
    }
  }
}
