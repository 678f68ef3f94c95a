/*
 * Owns the level infos and the player master, tracks which level is current, and turns statistic
 * events into counts. InitGameState builds this state in a fixed order, and FinalCleanup takes
 * down the level infos and the event listener. Level infos arrive from the configuration list, the
 * attribute or scripts, and each way of choosing a level ends in SetCurrentLevel. The free
 * functions at the end find the current state through the main group view at each call, so they
 * follow a change of game state and cope with there being none.
 */
#include "engine/game/PGameStateBase.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/SFileFunctions.h"
#include "engine/PConfigList.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/IGameState.h"
#include "engine/IGameStats.h"
#include "engine/ILevelMaster.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PMPGameStateBase.h"
#include "engine/game/PPlayerMaster.h"
#include "engine/game/PSMPGameStateBase.h"

PNODE_DESCRIPTION(PGameStateBase) {
  using S = PGameStateBase;
  // The game state owns its level infos: the array's handle adds through AddLevelInfo and
  // destroys what it removes.
  using LevelArrayOps = PScriptOwnedArrayOps<PLevelInfo, S, &S::AddLevelInfo, &S::DeleteLevelInfos,
                                             &S::DestroyLevelInfoAt>;
  // The LevelArray attribute adds through AppendLevelInfoEntry, which skips duplicates silently
  // and leaves the owner alone; scripts add through AddLevelInfo, which sets the owner and logs
  // what it refuses.
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PGameStateBase::m_levelInfos, &PGameStateBase::AppendLevelInfoEntry>(
          "LevelArray"),
      Attr::Node<&PGameStateBase::m_playerMaster>("PlayerMaster"),
      Script::Action<&S::SetShowValidMemoryCardNote>("SetShowValidMemoryCardNote"),
      Script::Action<&S::SetNeedsSaving>("SetNeedsSaving"),
      Script::Method<&S::GetShowValidMemoryCardNote>("GetShowValidMemoryCardNote"),
      Script::Method<&S::GetNeedsSaving>("GetNeedsSaving"),
      Script::Action<&S::ScheduleLevelInputReplay>("ScheduleLevelInputReplay"),
      Script::Action<&S::ScheduleLevelInputRecord>("ScheduleLevelInputRecord"),
      Script::Action<&S::Reset>("Reset"),
      Script::Action<&S::SetCurrentLevelByName>("SetCurrentLevelByName"),
      Script::Action<&S::SetCurrentLevelByIndex>("SetCurrentLevelByIndex"),
      Script::Action<&S::SetCurrentLevel>("SetCurrentLevel"),
      Script::Method<&S::GetCurrentLevel>("GetCurrentLevel"),
      Script::Action<&S::AddLevelInfo>("AddLevelInfo"),
      Script::NodeArray<&S::GetLevelArray, LevelArrayOps>("GetLevelArray"),
      Script::Action<&S::SetForceNextLevel>("SetForceNextLevel"),
      Script::Method<&S::GetForceNextLevel>("GetForceNextLevel"),
      Script::Action<&S::SetForceMapMode>("SetForceMapMode"),
      Script::Method<&S::GetForceMapMode>("GetForceMapMode"),
      Script::Method<&S::GetLevelCount>("GetLevelCount"),
      Script::Action<&S::SetSilentMode>("SetSilentMode"),
      Script::Action<&S::SetCurrentAutoSaveSlot>("SetCurrentAutoSaveSlot"),
      Script::Method<&S::GetSilentMode>("GetSilentMode"),
      Script::Method<&S::GetCurrentAutoSaveSlot>("GetCurrentAutoSaveSlot"),
      Script::Method<&S::GetMPGameState>("GetMPGameStateBase"),
      Script::Method<&S::GetPlayerMaster>("GetPlayerMaster"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameStateBase",
      .rows = kRows,
  };
};
PNODE_DEFINE(PGameStateBase);

namespace {

constexpr const char* kLevelInfosBinary = "resources/levelinfos.prb";
constexpr const char* kLevelInfosXml = "../media/config/levelinfos.xml";
constexpr const char* kVersionFile = "version.txt";

// One text shared by the whole process, built on first use, so GetVersionString works without a
// game state and answers an empty text before any version is read.
PString& VersionText() {
  static PString text;
  return text;
}

}  // namespace

// Repeats the deregistration for a state destroyed without FinalCleanup. After FinalCleanup the
// level list is already empty, but the player master is still held and is deleted here.
PGameStateBase::~PGameStateBase() {
  DeregisterGlobalEventListener(eGameplayStatiticsEvent::eIncreaseStat, this);
  m_levelInfos.DeleteAll();
  delete m_playerMaster;
}

void PGameStateBase::FinalCleanup() {
  PBehaviour::FinalCleanup();
  DeleteLevelInfos();
  DeregisterGlobalEventListener(eGameplayStatiticsEvent::eIncreaseStat, this);
  m_currentLevel = nullptr;
}

int PGameStateBase::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId != eGameplayStatiticsEvent::eIncreaseStat) {
    return PBehaviour::OnEvent(groupId, eventId, sender, parameter);
  }
  // The parameter may be missing or of another kind; both cases end in the warning. The event
  // counts as handled either way, so the base class does not see it.
  PStringEventParameter* name = parameter != nullptr ? parameter->AsStringParameter() : nullptr;
  if (name == nullptr) {
    PENGINE_WARNING("game state '%s': eIncreaseStat without a statistic name; ignored", GetName());
  } else {
    GameStats().IncrementStat(name->GetText(), 1);
  }
  return 1;
}

void PGameStateBase::Reset() {
  m_currentAutoSaveSlot = -1;
  for (PLevelInfo* info : m_levelInfos) {
    if (info != nullptr) {
      info->Reset();
    }
  }
  // The script runs last, so its Update sees the cleared save slot and level infos that are
  // already reset.
  GetScript().CallMethod("Update");
}

int PGameStateBase::PlayersQuery() {
  return m_playerMaster != nullptr ? m_playerMaster->PlayersQuery() : 0;
}

void PGameStateBase::PlayersNotify1() {
  if (m_playerMaster != nullptr) {
    m_playerMaster->PlayersNotify1();
  }
}

void PGameStateBase::PlayersClearListeners() {
  if (m_playerMaster != nullptr) {
    m_playerMaster->PlayersClearListeners();
  }
}

void PGameStateBase::PlayersNotify2() {
  if (m_playerMaster != nullptr) {
    m_playerMaster->PlayersNotify2();
  }
}

void PGameStateBase::SetCurrentLevel(PLevelInfo* info) {
  // The comparison must come before the assignment, or it would always match. With A current,
  // choosing B gives 0 and choosing B again gives 1. Choosing null while no level is current also
  // gives 1.
  m_forceNextLevel = info == m_currentLevel.Get() ? 1 : 0;
  m_currentLevel = info;
}

void PGameStateBase::CreatePlayerMaster() {
  // The old master is deleted before the new one is made, so pointers obtained earlier from
  // GetPlayerMaster dangle after this call.
  delete m_playerMaster;
  m_playerMaster = PPlayerMaster::CreateNamed("PlayerMaster");
}

void PGameStateBase::InitGameState() {
  GetSettings()->SetPlatformIfNecessary();
  // Reset comes before the level infos are loaded, so infos loaded further down are not reset by
  // this call.
  Reset();
  PBehaviour::InitOnce(nullptr);
  CollectMenuHints();
  // Infos already listed are kept; calling LoadLevelInfos here regardless would delete them.
  if (m_levelInfos.IsEmpty()) {
    LoadLevelInfos();
  }
  CreatePlayerMaster();
  if (m_playerMaster != nullptr) {
    m_playerMaster->Setup();
  }
  PDNode::PostInitOnce(nullptr);
  ReadVersionText();
  // Registered last, so this registration delivers no statistic event until the state is fully set
  // up. The destructor and FinalCleanup both undo it.
  RegisterGlobalEventListener(eGameplayStatiticsEvent::eIncreaseStat, this);
}

void PGameStateBase::CollectMenuHints() {
  ResourceMaster().VisitChildTexts(
      "menu_hint", this, [](void* context, const char* name, const char* text) {
        PGameStateBase& self = *static_cast<PGameStateBase*>(context);
        if (name == nullptr || text == nullptr || std::strcmp(name, "title") == 0) {
          return;
        }
        // A name already listed keeps its place and its counter, so collecting again does not
        // restart counts.
        for (int i = 0; i < self.m_menuHintNames.GetCount(); ++i) {
          if (self.m_menuHintNames[i] == name) {
            return;
          }
        }
        // Names and counters are parallel arrays: index i in one belongs to index i in the other,
        // so both must grow together.
        self.m_menuHintNames.Add(name);
        self.m_menuHintCounters.Add(0);
      });
}

void PGameStateBase::ReadVersionText() {
  PString path = GetDataRootPath();
  path += kVersionFile;
  // A missing file leaves the earlier text as it was, whereas a file that exists but cannot be
  // read empties it.
  if (!GetFileFunctions()->exists(path.c_str())) {
    return;
  }
  int length = 0;
  void* data = ReadWholeFileWithPrefix(kVersionFile, &length, GetDataRootPath());
  if (data == nullptr) {
    VersionText() = "";
    return;
  }
  // The length is passed because the text is taken as counted bytes. The buffer belongs to this
  // method and goes back to the heap manager once copied.
  VersionText().SetN(static_cast<const char*>(data), length);
  PHeapManager::Free(data);
}

void PGameStateBase::DeleteLevelInfos() {
  // Taken from the array first: a level info's clean-up cannot reach a half-emptied list.
  PBaseArray<PLevelInfo> infos;
  for (PLevelInfo* info : m_levelInfos) {
    if (info != nullptr) {
      infos.Add(info);
    }
  }
  // From here the member list is empty and no level is current, so code reached from a
  // FinalCleanup below finds no info that is about to go. Null entries were dropped while copying.
  m_levelInfos.Clear();
  m_levelInfos.SetCapacity(0);
  m_currentLevel = nullptr;
  for (PLevelInfo* info : infos) {
    info->FinalCleanup();
    delete info;
  }
}

int PGameStateBase::LoadLevelInfos() {
  // The current info gets its unload call, and the loaded level's info is reset, while the infos
  // still exist; DeleteLevelInfos destroys them right after.
  if (PLevelInfo* current = m_currentLevel.Get()) {
    current->OnLevelUnload();
    PLevel* level = GetMainGroupView().GetLevel();
    if (level != nullptr) {
      LevelMaster().ResetLevelInfo(level);
    }
  }
  DeleteLevelInfos();

  PString binary = GetDataRootPath();
  binary += kLevelInfosBinary;
  PArray<PNode> nodes;
  LoadConfigList(binary.c_str(), kLevelInfosXml, nodes, 0);
  for (PNode* node : nodes) {
    if (node == nullptr) {
      continue;
    }
    // The type check makes the cast below valid. The loaded nodes belong to this method, so a
    // refused one is deleted here and an accepted one passes to the list.
    if (!node->IsOfType(PLevelInfo::s_typeId)) {
      PENGINE_WARNING("level infos: %s '%s' is not a level info; refused", node->GetTypeName(),
                      node->GetName());
      delete node;
      continue;
    }
    m_levelInfos.Add(static_cast<PLevelInfo*>(node));
  }
  // An info named "cave" with an empty level name gets the level name "cave"; one that has a level
  // name keeps it.
  for (PLevelInfo* info : m_levelInfos) {
    if (*info->GetLevelName() == '\0') {
      info->SetLevelName(info->GetName());
    }
  }
  return 1;
}

void PGameStateBase::AddLevelInfo(PLevelInfo* info) {
  if (info == nullptr) {
    PENGINE_WARNING("game state '%s': AddLevelInfo without a level info; refused", GetName());
    return;
  }
  // A second entry for the same info would lead to a double delete, since the list deletes each
  // entry it holds.
  if (m_levelInfos.IndexOf(info) >= 0) {
    PENGINE_WARNING("game state '%s': level info '%s' is listed already; refused", GetName(),
                    info->GetName());
    return;
  }
  PGameStateBase* other = info->GetGameState();
  // An owner pointer alone does not block the move: the info is refused only if the other state
  // still lists it, because then both lists would delete it.
  if (other != nullptr && other != this && other->m_levelInfos.IndexOf(info) >= 0) {
    PENGINE_WARNING("game state '%s': level info '%s' belongs to game state '%s'; refused",
                    GetName(), info->GetName(), other->GetName());
    return;
  }
  info->SetGameState(this);
  m_levelInfos.Add(info);
}

void PGameStateBase::DestroyLevelInfoAt(int index) {
  if (index < 0 || index >= m_levelInfos.GetCount()) {
    return;
  }
  PLevelInfo* info = m_levelInfos[index];
  // Removed before the clean-up, so the list never holds an info that is being destroyed. Later
  // entries move down, so indices above this one change.
  m_levelInfos.RemoveAt(index);
  if (info == nullptr) {
    return;
  }
  info->FinalCleanup();
  delete info;
}

void PGameStateBase::AppendLevelInfoEntry(PLevelInfo* info) {
  if (info != nullptr && m_levelInfos.IndexOf(info) < 0) {
    m_levelInfos.Add(info);
  }
}

void PGameStateBase::SetCurrentLevelByName(const char* name) {
  PLevelInfo* found = nullptr;
  for (PLevelInfo* info : m_levelInfos) {
    if (info != nullptr && name != nullptr && std::strcmp(info->GetName(), name) == 0) {
      found = info;
      break;
    }
  }
  // An unknown or null name passes null on and so clears the current level, unlike a bad index
  // below, which leaves it unchanged. With duplicate names the first one wins.
  SetCurrentLevel(found);
}

void PGameStateBase::SetCurrentLevelByIndex(int index) {
  if (index < 0 || index >= m_levelInfos.GetCount()) {
    PENGINE_WARNING(
        "game state '%s': SetCurrentLevelByIndex(%d) outside the %d level infos; refused",
        GetName(), index, m_levelInfos.GetCount());
    return;
  }
  SetCurrentLevel(m_levelInfos[index]);
}

PGameStateBase* GetCurrentGameState() { return GetMainGroupView().GetGameState(); }

const char* GetVersionString() { return VersionText().c_str(); }

PMPGameStateBase* GetMPGameStateBase() {
  PGameStateBase* state = GetCurrentGameState();
  return state != nullptr ? state->GetMPGameState() : nullptr;
}

PSMPGameStateBase* GetSMPGameStateBase() {
  PGameStateBase* state = GetCurrentGameState();
  return state != nullptr ? state->GetSMPGameState() : nullptr;
}

namespace {
// What the settings ask of the current game state.
class CurrentGameState : public PNullGameState {
 public:
  // Looks the state up at each call instead of storing it, so the one provider object stays valid
  // across state changes; without a state the answer is false.
  bool PlayingCementLevel() override {
    PGameStateBase* state = GetCurrentGameState();
    return state != nullptr && state->GetPlayingCementLevel() != 0;
  }
};
CurrentGameState g_currentGameState;
}  // namespace

IGameState& CurrentGameStateProvider() { return g_currentGameState; }
