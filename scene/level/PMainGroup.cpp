/*
 * Replaces, moves and tears down the current level, and keeps a checked reference to the game
 * state. A load first unloads the old level, then creates and publishes the new one, and only then
 * reads dictionaries, sound lists and layers into it. Unloading runs the other way: dictionaries
 * and level info are finished while the level still exists, and the level is deleted after that.
 * The adapters at the end present the one main group to the engine core, the game classes and the
 * scripts.
 */
#include "scene/level/PMainGroup.h"

#include "audio/PAudioMaster.h"
#include "engine/game/PLevelInfo.h"
#include "services/input/PTouchMaster.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PDataPaths.h"
#include "engine/PEngineLog.h"
#include "engine/IImportMaster.h"
#include "engine/ILevelMaster.h"
#include "scene/level/PScreenGroup.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "engine/script/PScriptServices.h"
#include "gfx/PRessourceMaster.h"
#include "scene/level/PGameContentScope.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/nodes/IImportGroup.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PMainGroup) {
  static constexpr PClassDescription kDescription{
      .typeName = "MainGroup",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PMainGroup);

PMainGroup::PMainGroup() { SetName("MainGroup"); }

PGameStateBase* PMainGroup::GetGameState() const {
  // The unchecked cast relies on SetGameState, which lets only null or a PGameStateBase node into
  // the handle.
  return static_cast<PGameStateBase*>(m_gameState.Get());
}

void PMainGroup::SetGameState(PNode* node) {
  // A refused node leaves the previous game state in place.
  if (node != nullptr && !node->IsOfType(PGameStateBase::s_typeId)) {
    PENGINE_WARNING("main group: %s '%s' is not a game state; refused", node->GetTypeName(),
                    node->GetName());
    return;
  }
  m_gameState = node;
}

void PMainGroup::LoadLevel(const char* path) {
  // The flag is consumed here and put back to true at once, so a false value set beforehand
  // affects exactly one load.
  const bool trusted = m_nextTrusted;
  m_nextTrusted = true;
  LockTouchInput();
  // The level path is the path without the extension of its file name; the level's data
  // path is the data root followed by its folder (up to and including the last separator).
  const PString given(path != nullptr ? path : "");
  // For "levels\\a\\world.xml" the level path is "levels\\a\\world" and the data path is the root
  // plus "levels\\a\\". A null path is treated as an empty one.
  PString levelPath = given;
  levelPath.CutExtension();
  const PString dataPath = PString(GetDataRootPath()) + given.GetDirectory();

  // The old level must be gone before the members are overwritten below, since they are the
  // pointers through which it is deleted.
  UnloadLevel();

  PGameStateBase* state = GetGameState();
  // A game state with a current level info supplies the level's name and include path; otherwise
  // the name is the path without its extension. The data path comes from the argument in both
  // cases.
  PLevelInfo* info = state != nullptr ? state->GetCurrentLevel() : nullptr;
  PLevel* level = nullptr;
  if (info != nullptr) {
    level = PLevel::Create(info->GetName());
    level->AddIncludePath(info->GetIncludePath());
  } else {
    level = PLevel::Create(levelPath.c_str());
  }
  level->SetTrusted(trusted);
  level->BeginOutsideLoad();
  level->SetDataPath(dataPath.c_str());
  // Published before anything is read, so that code running during the load and asking the main
  // group for its level gets this one. Both members point to the same object and must be set and
  // cleared together.
  m_level = level;
  m_levelNode = level;

  PSettings* settings = GetSettings();
  PString dictionary = GetDataRootPath();
  // A nonzero dictionary mode shares one dictionary, root plus "global", among levels. With mode 0
  // each level has its own, such as root plus "levels\\a\\world".
  dictionary += settings->GetDictionaryMode() != 0 ? "global" : levelPath.c_str();
  level->SetTextureDictionary(LevelImport().LoadTextureDictionary(dictionary.c_str()));
  LevelImport().LoadCharDictionary(level->GetDataPath());
  {
    // The sound lists are the game's own.
    PGameContentScope own;
    // The braces limit the scope object to this call; it has ended before the layer dictionary and
    // the layers are read.
    GetAudioMaster()->OnLevelLoad(level->GetDataPath());
  }
  // Has to come before the layers: a screen layer's reference looks in this dictionary first and
  // reads a file only when the layer is not there.
  level->LoadLayerDictionary();
  if (info != nullptr) {
    info->ApplyToLevel();
  }
  LevelGameHooks().LoadLevelLayers(*level);
  UnlockTouchInput();
}

void PMainGroup::UnloadLevel() {
  // The first load of a run leaves here, before touching input or settings.
  if (m_level == nullptr) {
    return;
  }
  LockTouchInput();
  PSettings* settings = GetSettings();
  // Saving needs its own setting on, and is still skipped when the shared dictionary is in use but
  // its loading is off. With mode 1, load 0 and save 1 nothing is saved; with mode 0, load 0 and
  // save 1 it is.
  if (!(settings->GetDictionaryMode() != 0 && settings->GetLoadTextureDictionary() == 0) &&
      settings->GetSaveTextureDictionary() != 0) {
    LevelImport().SaveTextureDictionaryIfEnabled();
  }
  PLevel* level = m_level;
  level->FinishLayerDictionary();
  LevelImport().FinishCharDictionary();
  // The info is reached through the level, so it has to be released before the level is deleted.
  if (PLevelInfo* info = level->GetLevelInfo()) {
    info->ReleaseFromLevel();
  }
  {
    PHeapFreeBatch frees;  // the level's blocks freed in runs
    // Clean-up runs while GetLevel still answers this level. The members are cleared before the
    // delete, so code reached from the destructor sees no current level instead of a
    // half-destroyed one.
    level->FinalCleanup();
    m_level = nullptr;
    m_levelNode = nullptr;
    delete level;
  }
  // Comes after the delete, so the level's own destructor has run by the time its textures are
  // released.
  if (settings->GetDestroyTexturesOnRemoveLevel() != 0) {
    LevelImport().ReleaseLevelTextureDictionary();
  }
  UnlockTouchInput();
}

void PMainGroup::FrameMove(float dt) {
  if (m_level != nullptr) {
    m_level->FrameMove(dt);
  }
}

void PMainGroup::PostRender() {
  if (m_level != nullptr) {
    m_level->PostRender();
  }
}

const PXMLNodeHandle& PMainGroup::GetConfigNode() const {
  return GetRessourceMaster()->GlobalTexts();
}

void PMainGroup::Shutdown() {
  PSettings* settings = GetSettings();
  // Tests for mode 1 exactly, whereas loading and unloading take any nonzero mode as shared. It
  // runs ahead of UnloadLevel, while the level is still present.
  if (settings->GetDictionaryMode() == 1 && settings->GetSaveCharDictionary() != 0) {
    ImportMaster().FinishTextureDictionary();
  }
  UnloadLevel();
}

PMainGroup* GetGlobalMainGroup() {
  // A function-local static is built on the first call, so other static objects may call this
  // during start-up whatever their order of construction.
  static PMainGroup group;
  return &group;
}

namespace {
// The main group as the engine's game classes see it, installed at start-up.
class MainGroupView final : public IMainGroupView {
 public:
  PLevel* GetLevel() const override { return GetGlobalMainGroup()->GetLevel(); }
  PGameStateBase* GetGameState() const override { return GetGlobalMainGroup()->GetGameState(); }
  void SetGameState(PGameStateBase* state) override { GetGlobalMainGroup()->SetGameState(state); }
  void FrameMove(float dt) override { GetGlobalMainGroup()->FrameMove(dt); }
  void PostRender() override { GetGlobalMainGroup()->PostRender(); }
  void Shutdown() override { GetGlobalMainGroup()->Shutdown(); }
};
MainGroupView g_view;

// The main group's current level for the engine core.
class MainGroupLevelMaster : public PNullLevelMaster {
 public:
  PLevel* CurrentLevel() override { return GetGlobalMainGroup()->GetLevel(); }
  // Works on the level passed in, which need not be the current one; null is accepted and does
  // nothing, as in the overrides below.
  void RenderFrame(PLevel* level) override {
    if (level != nullptr) {
      level->RenderFrame();
    }
  }
  void ResetCharacterAnimControls(PLevel* level) override {
    if (level != nullptr) {
      LevelContents().ClearAnimationChangedFlags(*level);
    }
  }
  void RelayoutScreens(PLevel* level) override {
    if (level != nullptr && level->GetLevelScreens() != nullptr) {
      level->GetLevelScreens()->OnAspectRatioChanged();
    }
  }
  void ResetLevelInfo(PLevel* level) override {
    if (level != nullptr) {
      level->ResetLevelInfo();
    }
  }
  bool DebugCameraActive(PLevel* level) override {
    PDebugCamera* camera = DebugCamera(level);
    // False covers three cases: no level, no debug camera, or a camera that is switched off.
    return camera != nullptr && camera->GetActive();
  }
  void MoveDebugCamera(PLevel* level, float dt) override {
    if (PDebugCamera* camera = DebugCamera(level)) {
      camera->FrameMove(dt);
    }
  }
  void SetDebugCameraActive(PLevel* level, bool active) override {
    if (PDebugCamera* camera = DebugCamera(level)) {
      camera->SetActive(active);
    }
  }
  void CancelDebugCameraDrag(PLevel* level) override {
    if (PDebugCamera* camera = DebugCamera(level)) {
      camera->CancelDrag();
    }
  }
  // An object's world box, when it has one that a merge takes (a positive radius).
  bool WorldBoundingBox(PNode* object, float min[3], float max[3]) override {
    // The type check makes the cast below valid. On every false return min and max are left
    // unwritten, so callers must test the result first.
    if (object == nullptr || !object->IsOfType(PObject::s_typeId)) {
      return false;
    }
    const PBoundingBox* box = static_cast<PObject*>(object)->GetWorldBoundingBox();
    // Written as a negated comparison so that a NaN radius is rejected along with zero and
    // negative ones.
    if (box == nullptr || !(box->GetRadius() > 0.0f)) {
      return false;
    }
    const PVec3& lo = box->GetMin();
    const PVec3& hi = box->GetMax();
    // Both corners are copied out before either output is written, so min and max may even overlap
    // the box's own storage.
    const float low[3] = {lo.x, lo.y, lo.z};
    const float high[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
      min[i] = low[i];
      max[i] = high[i];
    }
    return true;
  }
  void LoadLayer(PLevel* level, const char* name) override {
    if (level != nullptr) {
      level->LoadLayer(name);
    }
  }
  void LoadScreenLayer(PLevel* level, const char* name) override {
    if (level != nullptr) {
      level->LoadScreenLayer(name);
    }
  }

 private:
  static PDebugCamera* DebugCamera(PLevel* level) {
    return level != nullptr ? level->GetDebugCamera() : nullptr;
  }
};
MainGroupLevelMaster g_levelMaster;

// The module functions "GetMainGroup", "GetLevel", "GetGameState" and "SetGameState".
class MainGroupScriptServices final : public IScriptServices {
 public:
  PNode* GetLevel() override { return GetGlobalMainGroup()->GetLevelNode(); }
  PNode* GetMainGroup() override { return GetGlobalMainGroup(); }
  PNode* GetGameState() override { return GetGlobalMainGroup()->GetGameState(); }
  bool SetGameState(PNode* node) override {
    GetGlobalMainGroup()->SetGameState(node);
    return true;
  }
  PNode* GetCurrentLoadedGroup() override { return ImportGroup().GetCurrentGroup(); }
  const char* GetLevelPath() override {
    const PLevel* level = GetGlobalMainGroup()->GetLevel();
    // Null, not an empty string, tells the caller that no level is loaded.
    return level != nullptr ? level->GetDataPath() : nullptr;
  }
  bool AddLayerRef(const char* name, bool load) override {
    PLevel* level = GetGlobalMainGroup()->GetLevel();
    if (level == nullptr) {
      return false;
    }
    PLayerRef* ref = level->AddLayerRef(name);
    // The reference is added in either case; the argument or the start-up setting only decides
    // whether its load is scheduled. Scheduling does not read the layer here. False is returned
    // only when there is no level.
    if (load || GetSettings()->GetLoadLayerRefsAtStartup() != 0) {
      ref->ScheduleLoad(PLayerRef::kLoadScheduled);
    }
    return true;
  }
};
MainGroupScriptServices g_scriptServices;
}  // namespace

// These return objects with static storage, so callers may keep the references for the whole run.
IMainGroupView& MainGroupViewProvider() { return g_view; }
ILevelMaster& LevelMasterProvider() { return g_levelMaster; }
IScriptServices& ScriptServicesProvider() { return g_scriptServices; }
