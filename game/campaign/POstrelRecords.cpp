/*
 * Supplies the catalogue's records: how each is described to configuration and scripts, copied,
 * named for display and, for missions, started, stopped, ranked and unlocked. Cities own their
 * missions and missions own their start items, with no pointer back, so a mission finds its city
 * by searching the manager's list. Starting a mission hands its level name to the game state,
 * which does the switching; stopping it undoes the listener registration, the spawned item lists
 * and the layer. Item quantities and costs follow the manager's play mode, while unlocking and
 * scores are read from the current profile.
 */
#include "game/campaign/POstrelRecords.h"

#include <cstring>

#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/PLevelInfo.h"
#include "engine/script/PPythonMaster.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/POstrelMissionManager.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PScriptLists.h"
#include "gfx/PRessourceMaster.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"

namespace {

// The text of key when it exists and is not empty, else fallback.
const char* TextOr(const PString& key, const char* fallback) {
  // The result is not a copy: it points at the resource text or at fallback itself. Callers
  // therefore pass a name that outlives the call as fallback, not their local key string.
  const char* text = GetRessourceMaster()->GetText(key.c_str(), 0);
  return text != nullptr && text[0] != '\0' ? text : fallback;
}

// Replaces the contents of to, so a copy made into a filled record does not end up with both sets
// of values. The two must be different lists: clearing to would empty from as well.
void CopyList(const PStdArray<int>& from, PStdArray<int>& to) {
  to.Clear();
  for (int i = 0; i < from.GetCount(); ++i) {
    to.Add(from[i]);
  }
}

// Without a manager the mode counts as campaign play, which makes the item getters below answer
// their base values.
int PlayMode() {
  const POstrelMissionManager* manager = GetMissionManager();
  return manager != nullptr ? manager->GetPlayMode() : POstrelMissionManager::kPlayCampaign;
}

}  // namespace

// --- Campaign ---

PNODE_DESCRIPTION(POstrelCampaign) {
  using T = POstrelCampaign;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "OneCityAchievement", &T::m_oneCityAchievement,
                     &T::m_oneCityAchievement>()
          .Listed(0),
      Attr::Property<ATTRTYPE_STRING, "CompletionAchievement", &T::m_completionAchievement,
                     &T::m_completionAchievement>()
          .Listed(1),
      Attr::Property<ATTRTYPE_STRING, "AllStarsAchievement", &T::m_allStarsAchievement,
                     &T::m_allStarsAchievement>()
          .Listed(2),
      Script::Method<&T::GetDisplayName>("GetDisplayName"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelCampaign", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(POstrelCampaign);

// Works from the row table above instead of naming fields, unlike the mission and city copies
// further down, where a new field has to be added by hand.
PNode* POstrelCampaign::Clone(PNode* target) { return PCloneFromRows<PNode>(*this, target); }

// The text key ends with the campaign's name; the keys of missions and cities have "/name" after
// it.
const char* POstrelCampaign::GetDisplayName() const {
  PString key;
  key.AppendFormat("/global/campaigns/%s", GetName());
  return TextOr(key, GetName());
}

// --- Mission item ---

PNODE_DESCRIPTION(PMissionItem) {
  using T = PMissionItem;
  // Quantity and Cost are read through the getters, so an attribute read depends on the play mode
  // too. RampageQuantity and RampageCost give the overrides themselves.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "Quantity", &T::GetQuantity, &T::SetQuantity>().Listed(0),
      Attr::Property<ATTRTYPE_INT, "Cost", &T::GetCost, &T::SetCost>().Listed(1),
      Attr::Pair<"RampageQuantity", &T::GetRampageQuantity, &T::SetRampageQuantity>(),
      Attr::Pair<"RampageCost", &T::GetRampageCost, &T::SetRampageCost>(),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MissionItem", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PMissionItem);

// The rampage value applies in every mode other than campaign, survival and the level editor's
// included, and only when it is not negative. With a quantity of 3, a rampage quantity of 0 gives
// 3 in campaign play and 0 elsewhere, while -1 gives 3 in all modes.
int PMissionItem::GetQuantity() const {
  return PlayMode() != POstrelMissionManager::kPlayCampaign && m_rampageQuantity >= 0
             ? m_rampageQuantity
             : m_quantity;
}

// Chosen like the quantity but independently of it: an item may override its cost and keep its
// base quantity.
int PMissionItem::GetCost() const {
  return PlayMode() != POstrelMissionManager::kPlayCampaign && m_rampageCost >= 0 ? m_rampageCost
                                                                                  : m_cost;
}

// Null target means a new item of the same name; null comes back when that cannot be made. A
// target of another class receives the PNode part only.
PNode* PMissionItem::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<PMissionItem*>(target);
    // Takes the value in force now, not the stored one. An item with quantity 3 and rampage
    // quantity 5, copied during rampage play, gives a copy whose base quantity is 5.
    copy->m_quantity = GetQuantity();
    copy->m_cost = GetCost();
    copy->m_rampageQuantity = m_rampageQuantity;
    copy->m_rampageCost = m_rampageCost;
  }
  return target;
}

// --- Mission ---

PNODE_DESCRIPTION(POstrelMission) {
  using T = POstrelMission;
  // The mission takes the item over: its destructor disposes of the whole list, so an item must
  // not be appended to two missions.
  static void AppendItem(T & mission, PMissionItem * item) { mission.m_startItems.Add(item); }
  // Stored as it is given or read; answered and written as -1.
  static int GetCoinCount(T&) { return -1; }
  static void SetCoinCount(T & mission, int count) { mission.m_coinCount = count; }
  // Positions 0 to 20 are each used once, with Reserved holding 16. A new row must not repeat one
  // of them.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "LevelName", &T::m_levelName, &T::m_levelName>().Listed(0),
      Attr::Property<ATTRTYPE_STRING, "LayerName", &T::m_layerName, &T::m_layerName>().Listed(1),
      Attr::Property<ATTRTYPE_INT, "MissionType", &T::m_missionType, &T::m_missionType>().Listed(2),
      Attr::Property<ATTRTYPE_FLOAT, "MissionFailedTimeoutSecs", &T::m_timeout, &T::m_timeout>()
          .Listed(3),
      Attr::Property<ATTRTYPE_INT, "CoinCount", &GetCoinCount, &SetCoinCount>().Listed(4),
      Attr::Property<ATTRTYPE_INT, "ContractReward", &T::m_contractReward, &T::m_contractReward>()
          .Listed(5),
      Attr::Property<ATTRTYPE_INT, "StartItemType", &T::m_startItemType, &T::m_startItemType>()
          .Listed(6),
      Attr::Property<ATTRTYPE_INT, "StartItemCost", &T::m_startItemCost, &T::m_startItemCost>()
          .Listed(7),
      Attr::Property<ATTRTYPE_INT, "StartItemQuantity", &T::m_startItemQuantity,
                     &T::m_startItemQuantity>()
          .Listed(8),
      Attr::IntList<&T::m_rankScores, &T::m_rankScores>("RankScores").Listed(9),
      Attr::Property<ATTRTYPE_BOOL, "Unlocked", &T::m_unlocked, &T::m_unlocked>().Listed(10),
      Attr::Property<ATTRTYPE_INT, "NumStarsToUnlock", &T::m_numStarsToUnlock,
                     &T::m_numStarsToUnlock>()
          .Listed(11),
      Attr::Property<ATTRTYPE_STRING, "FirstSelectedItem", &T::m_firstSelectedItem,
                     &T::m_firstSelectedItem>()
          .Listed(12),
      Attr::Property<ATTRTYPE_STRING, "LevelSkinName", &T::m_levelSkinName, &T::m_levelSkinName>()
          .Listed(13),
      Attr::Property<ATTRTYPE_BOOL, "PlatformExclusive", &T::m_platformExclusive,
                     &T::m_platformExclusive>()
          .Listed(14),
      Attr::IntList<&T::m_hintFailCounts, &T::m_hintFailCounts>("HintFailCounts").Listed(15),
      Attr::Int<&T::m_reserved, &T::m_reserved>("Reserved").BlockOnly(16),
      Attr::StringList<&T::m_unlockedExtras, &T::m_unlockedExtras>("UnlockedExtras").Listed(17),
      Attr::Property<ATTRTYPE_BOOL, "NoLeaderboards", &T::m_noLeaderboards, &T::m_noLeaderboards>()
          .Listed(18),
      Attr::Property<ATTRTYPE_BOOL, "HighMemoryNeeded", &T::m_highMemoryNeeded,
                     &T::m_highMemoryNeeded>()
          .Listed(19),
      Attr::NodeList<&T::m_startItems, &AppendItem>("StartItems").Listed(20),
      Script::Method<&T::GetUnlockedExtras>("GetUnlockedExtras"),
      Script::NodeArray<&T::GetStartItems, POwnedNodeListOps<PMissionItem, T, &T::GetStartItems>>(
          "GetStartItems"),
      Script::Method<&T::GetDisplayName>("GetDisplayName"),
      Script::Method<&T::GetRankIndex>("GetRankIndex"),
      Script::Method<&T::GetCity, PNode>("GetCity"),
      Script::Method<&T::IsFirstMission>("IsFirstMission"),
      Script::Method<&T::IsUnlocked>("IsUnlocked"),
      Script::Method<&T::HasNoScore>("HasNoScore"),
      Script::Action<&T::Start>("Start"),
      Script::Action<&T::Stop>("Stop"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelMission", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(POstrelMission);

POstrelMission::~POstrelMission() { DeleteRecords(m_startItems); }

// Type 1 gets the action entity and type 0 the puzzle entity; other types get none, without a
// message. The entity goes into the level's main group, so that group must exist before the call.
// Only a missing entity definition is logged.
void POstrelMission::CreateGameplayEntity(PLevel* level) {
  PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr;
  PLevelEntities* entities = PLevelEntities::GetCurrent();
  const char* name = m_missionType == 1   ? kActionGameplayEntity
                     : m_missionType == 0 ? kPuzzleGameplayEntity
                                          : nullptr;
  if (main == nullptr || entities == nullptr || name == nullptr) {
    return;
  }
  if (PEntity* entity = entities->CreateEntity(name, main)) {
    main->AddChild(entity);
  } else {
    PENGINE_WARNING("mission '%s': no entity definition '%s'", GetName(), name);
  }
}

// Copies just the values named here. Start items, level skin, hint counts and unlocked extras are
// not among them; the start items belong to the mission that holds them, and sharing the pointers
// would have two destructors dispose of the same items.
PNode* POstrelMission::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](POstrelMission& from, POstrelMission& to) {
    to.m_levelName = from.m_levelName;
    to.m_layerName = from.m_layerName;
    to.m_missionType = from.m_missionType;
    to.m_timeout = from.m_timeout;
    to.m_contractReward = from.m_contractReward;
    to.m_unlocked = from.m_unlocked;
    to.m_numStarsToUnlock = from.m_numStarsToUnlock;
    CopyList(from.m_rankScores, to.m_rankScores);
    to.m_firstSelectedItem = from.m_firstSelectedItem;
    to.m_noLeaderboards = from.m_noLeaderboards;
    to.m_highMemoryNeeded = from.m_highMemoryNeeded;
  });
}

void POstrelMission::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  while (m_rankScores.GetCount() < 2) {
    m_rankScores.Add((m_rankScores.GetCount() + 1) * m_contractReward);
  }
}

// Passes the event on with this mission in the sender's place, so listeners see the mission and
// not the state or node that threw it.
int POstrelMission::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  return ThrowEventId(groupId, eventId, this, parameter);
}

// A level record that is not a PLevelInfo is passed over, and the name then comes from the text
// table, or from the node name when there is no text.
const char* POstrelMission::GetDisplayName() const {
  // A level of the level editor is called by its title, or its name when it has none.
  if (PNode* record = GetLevelRecord();
      record != nullptr && record->IsOfType(PLevelInfo::s_typeId)) {
    const char* title = static_cast<PLevelInfo*>(record)->GetLongName();
    return title[0] != '\0' ? title : record->GetName();
  }
  PString key;
  key.AppendFormat("/global/missions/%s/name", GetName());
  return TextOr(key, GetName());
}

// Answers the first entry that score reaches, so the list has to run from the highest score to the
// lowest and 0 is the best rank. With 2000000 and 1500000, a score of 2100000 gives 0, 1600000
// gives 1 and 900000 gives 2, the count, meaning no entry was reached. A score of exactly 0 gives
// -1, for not played or nothing scored.
int POstrelMission::GetRankIndex(int score) const {
  if (score == 0) {
    return -1;
  }
  for (int i = 0; i < m_rankScores.GetCount(); ++i) {
    if (m_rankScores[i] <= score) {
      return i;
    }
  }
  return m_rankScores.GetCount();
}

// Null for a mission on a level record, and for one that is in none of the current campaign's
// cities. IsUnlocked treats both as locked.
POstrelCity* POstrelMission::GetCity() const {
  POstrelMissionManager* manager = GetMissionManager();
  if (manager == nullptr || GetLevelRecord() != nullptr) {
    return nullptr;
  }
  for (POstrelCity* city : manager->GetCities()) {
    // The search compares pointers, so a clone of a listed mission has no city. The cast only fits
    // the list's element type; the mission is not changed.
    if (city->GetMissions().IndexOf(const_cast<POstrelMission*>(this)) >= 0) {
      return city;
    }
  }
  return nullptr;
}

// The manager holds the cities of the current campaign only, so its first city says something
// about the whole game only while the first campaign is current.
bool POstrelMission::IsFirstMission() const {
  POstrelMissionManager* manager = GetMissionManager();
  if (manager == nullptr || manager->GetCities().IsEmpty() || manager->GetCampaigns().IsEmpty() ||
      manager->GetCurrentCampaign() != manager->GetCampaigns()[0]) {
    return false;
  }
  PBaseArray<POstrelMission>& first = manager->GetCities()[0]->GetMissions();
  return !first.IsEmpty() && first[0] == this;
}

// The switch is requested from the game state here. Failures are logged and leave the function
// early, with no result for the caller.
void POstrelMission::Start() {
  if (m_levelName.IsEmpty()) {
    // The fallback is stored, not just used: from here on the mission has a level name, and the
    // comparison and the lookup below both work with it.
    m_levelName = GetName();
  }
  // Set ahead of the level switch, and for a mission without a skin too, so that the suffix of the
  // mission before does not carry over.
  GetSettings()->SetTextureNameSuffix(m_levelSkinName.c_str());
  GetPythonMaster()->Printf("-----Starting mission: '%s' of type %d-----\n", GetName(),
                            m_missionType);
  PGameState* state = GetGameState();
  if (state == nullptr) {
    PENGINE_ERROR("mission '%s': no game state; its level is not started", GetName());
    return;
  }
  // The level running now is the mission's: it is loaded again.
  const PLevelInfo* running = state->GetCurrentLevel();
  // Must be worked out before SetCurrentLevelByName, after which the current level is the
  // requested one and the comparison would tell nothing.
  const bool same =
      running != nullptr && std::strcmp(running->GetLevelName(), m_levelName.c_str()) == 0;
  state->SetCurrentLevelByName(m_levelName.c_str());
  // The switch reports no result, so an unknown name is recognised by there being no current level
  // afterwards.
  if (state->GetCurrentLevel() == nullptr) {
    PENGINE_ERROR("mission '%s': no level info '%s'", GetName(), m_levelName.c_str());
    return;
  }
  // Asking for the level that is already running is no change of level by itself; the force flag
  // is what makes a restarted mission load it afresh.
  if (same) {
    state->SetForceNextLevel(1);
  }
}

// May be called again without harm to the registration: it is forgotten after the first call. Once
// the spawned lists are cleared, GetStartItemOfType finds nothing until items are spawned again.
// The layer is only scheduled for unloading, so it can still be there on return.
void POstrelMission::Stop() {
  if (PDNode* listener = m_registeredListener.Get()) {
    DeregisterEventIdListener(m_registeredEventId, listener);
  }
  m_registeredListener = nullptr;
  m_registeredEventId = 0;
  for (PMissionItem* item : m_startItems) {
    item->GetSpawnedItems().Clear();
  }
  if (!m_layerName.IsEmpty()) {
    if (PLevel* level = GetCurrentLevel()) {
      level->ScheduleLayerUnload(m_layerName.c_str());
    }
  }
}

void POstrelMission::ThrowStarted() {
  ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionStarted, this, nullptr);
}

// Registers nothing itself; it notes what Stop has to deregister. There is room for one
// registration, and a later call replaces the earlier note.
void POstrelMission::SetEventIdRegistration(PDNode* listener, int eventId) {
  m_registeredListener = listener;
  m_registeredEventId = eventId;
}

// The type is asked of the first spawned node, not of the item record, so an item that has spawned
// nothing is skipped. The first match in list order wins.
PMissionItem* POstrelMission::GetStartItemOfType(int itemType) {
  for (PMissionItem* item : m_startItems) {
    PBaseArray<PNode>& spawned = item->GetSpawnedItems();
    if (spawned.IsEmpty() || spawned[0] == nullptr ||
        spawned[0]->GetAttributeType("ItemType") != ATTRTYPE_INT) {
      continue;
    }
    const auto* type = static_cast<const int*>(spawned[0]->GetAttribute("ItemType"));
    if (type != nullptr && *type == itemType) {
      return item;
    }
  }
  return nullptr;
}

// Builds an action mission for a level editor record, with a timeout of 300 seconds and its start
// items at quantity 0. The new mission is the caller's to keep or delete. Two rank scores are
// given, highest first as GetRankIndex needs, so InitOnce adds none.
POstrelMission* POstrelMission::CreateForCementLevel(PNode* levelRecord) {
  auto* mission = new POstrelMission;
  mission->m_timeout = 300.0f;
  mission->m_unlocked = 1;
  mission->m_missionType = 1;
  mission->m_contractReward = kDefaultContractReward;
  mission->m_rankScores.Add(2000000);
  mission->m_rankScores.Add(1500000);
  mission->SetLevelRecord(levelRecord);
  for (const char* name : kCementStartItems) {
    PMissionItem* item = PMissionItem::CreateNamed(name);
    item->SetQuantity(0);
    mission->m_startItems.Add(item);
  }
  const char* name = levelRecord != nullptr ? levelRecord->GetName() : "";
  mission->SetName(name);
  // The level name equals the record's name, which is how Start finds the level among the game
  // state's level infos.
  mission->m_levelName = name;
  return mission;
}

// --- City ---

PNODE_DESCRIPTION(POstrelCity) {
  using T = POstrelCity;
  static void AppendMission(T & city, POstrelMission * mission) { city.m_missions.Add(mission); }
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_BOOL, "Unlocked", &T::m_unlocked, &T::m_unlocked>().Listed(0),
      Attr::Property<ATTRTYPE_INT, "MissionsToUnlockNext", &T::m_missionsToUnlockNext,
                     &T::m_missionsToUnlockNext>()
          .Listed(1),
      Attr::Int<&T::m_reserved, &T::m_reserved>("Reserved").BlockOnly(2),
      Attr::Property<ATTRTYPE_INT, "UnlockSpacebuckReward", &T::m_unlockSpacebuckReward,
                     &T::m_unlockSpacebuckReward>()
          .Listed(3),
      Attr::NodeList<&T::m_missions, &AppendMission>("Missions").Listed(4),
      Script::NodeArray<&T::GetMissions, POwnedNodeListOps<POstrelMission, T, &T::GetMissions>>(
          "GetMissions"),
      Script::Method<&T::GetDisplayName>("GetDisplayName"),
      Script::Method<&T::GetMaxStars>("GetMaxStars"),
      Script::Method<&T::GetRankIndex>("GetRankIndex"),
      Script::Action<&T::RemoveMission>("RemoveMission"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelCity", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(POstrelCity);

POstrelCity::~POstrelCity() { DeleteRecords(m_missions); }

// Copies the city's values but not its missions: they are owned by this city, and a second owner
// would delete them again. A target that has missions keeps its own.
PNode* POstrelCity::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<POstrelCity*>(target);
    copy->m_unlocked = m_unlocked;
    copy->m_missionsToUnlockNext = m_missionsToUnlockNext;
    copy->m_reserved = m_reserved;
    copy->m_unlockSpacebuckReward = m_unlockSpacebuckReward;
  }
  return target;
}

const char* POstrelCity::GetDisplayName() const {
  PString key;
  key.AppendFormat("/global/cities/%s/name", GetName());
  return TextOr(key, GetName());
}

// An index outside the list is ignored. The mission leaves the list before it is cleaned up and
// deleted, so the list never holds a deleted one. The pointer is dead for callers afterwards.
void POstrelCity::RemoveMission(int index) {
  if (index < 0 || index >= m_missions.GetCount()) {
    return;
  }
  POstrelMission* mission = m_missions[index];
  m_missions.RemoveAt(index);
  mission->FinalCleanup();
  delete mission;
  // A negative count is not a count of stars: it is kept as the list gives it.
  if (m_missionsToUnlockNext >= 0) {
    // Three stars fewer are asked for per mission removed, but not less than 0: 10 becomes 7,
    // while 3 and 2 become 0.
    m_missionsToUnlockNext = m_missionsToUnlockNext > 3 ? m_missionsToUnlockNext - 3 : 0;
  }
}

// --- Store item ---

PNODE_DESCRIPTION(POstrelStoreItem) {
  using T = POstrelStoreItem;
  static void AppendItem(T & offer, PMissionItem * item) { offer.m_creditedItems.Add(item); }
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_INT, "SpacebuckCost", &T::m_spacebuckCost, &T::m_spacebuckCost>()
          .Listed(0),
      Attr::Property<ATTRTYPE_BOOL, "InstantUse", &T::m_instantUse, &T::m_instantUse>().Listed(1),
      Attr::NodeList<&T::m_creditedItems, &AppendItem>("CreditedItems").Listed(2),
      Script::NodeArray<&T::GetCreditedItems,
                        POwnedNodeListOps<PMissionItem, T, &T::GetCreditedItems>>(
          "GetCreditedItems"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "OstrelStoreItem", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(POstrelStoreItem);

POstrelStoreItem::~POstrelStoreItem() { DeleteRecords(m_creditedItems); }

// Only the cost is carried over. The credited items stay with this offer, which owns them.
PNode* POstrelStoreItem::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](POstrelStoreItem& from, POstrelStoreItem& to) {
    to.m_spacebuckCost = from.m_spacebuckCost;
  });
}

// --- Score parameter ---

PNODE_DESCRIPTION(PScoreParam) {
  using T = PScoreParam;
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "Multiplier", &T::GetMultiplier, &T::SetMultiplier>().Listed(
          0),
      Script::Method<&T::Apply>("Apply"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ScoreParam", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PScoreParam);

PNode* PScoreParam::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    static_cast<PScoreParam*>(target)->m_multiplier = m_multiplier;
  }
  return target;
}

// Adding 0.5 before the cut to int rounds to the nearest whole for results of zero and above: 15
// points at 1.5 are 22.5, then 23.0, so 23. The sum is done in float, which holds whole numbers
// exactly only up to 16777216.
int PScoreParam::Apply(int points) const { return int(float(points) * m_multiplier + 0.5f); }

// --- Free-play lock ---

PNODE_DESCRIPTION(PLockedFreeplayItem) {
  using T = PLockedFreeplayItem;
  // Both values are data for others to read; IsLocked below goes by the item's node name alone.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "MissionName", &T::m_missionName, &T::m_missionName>().Listed(
          0),
      Attr::Property<ATTRTYPE_INT, "MissionRank", &T::m_missionRank, &T::m_missionRank>().Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "LockedFreeplayItem", .rows = kRows, .scratchGets = true};
};
PNODE_DEFINE(PLockedFreeplayItem);

PNode* PLockedFreeplayItem::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target);
}

// Having no profile counts as having no score.
bool POstrelMission::HasNoScore() const {
  const PKWProfile* profile = GetCurrentProfile();
  return profile == nullptr || profile->GetMissionScore(this) <= 0;
}

// The city comes first: while it is locked, neither stars nor an earlier score open the mission.
// After that either will do. With 6 stars asked for and 5 earned, a mission with a score of 1200
// is open and one with 0 is not. The mission's own Unlocked value is not consulted.
bool POstrelMission::IsUnlocked() const {
  const PKWProfile* profile = GetCurrentProfile();
  POstrelCity* city = GetCity();
  if (profile == nullptr || city == nullptr || !profile->IsCityUnlocked(city->GetName())) {
    return false;
  }
  if (profile->GetCityStars(city->GetName()) >= m_numStarsToUnlock) {
    return true;
  }
  return profile->GetMissionScore(this) > 0;
}

// Without a profile everything is locked. The cast is there because GetPreferences is not const;
// the list is only searched.
bool PLockedFreeplayItem::IsLocked(const PKWProfile* profile) const {
  if (profile == nullptr) {
    return true;
  }
  return !const_cast<PKWProfile*>(profile)->GetPreferences().GetUnlockedUnlockables().Contains(
      GetName());
}
