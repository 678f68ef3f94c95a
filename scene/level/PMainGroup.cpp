#include "scene/level/PMainGroup.h"

#include "engine/PEngineLog.h"
#include "engine/PNeighbourHooks.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PGameStateBase.h"
#include "engine/script/PScriptServices.h"

PNODE_DESCRIPTION(PMainGroup) {
  static constexpr PClassDescription kDescription{
      .typeName = "MainGroup",
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PMainGroup);

PMainGroup::PMainGroup() { SetName("MainGroup"); }

PGameStateBase* PMainGroup::GetGameState() const {
  return static_cast<PGameStateBase*>(m_gameState.Get());
}

void PMainGroup::SetGameState(PNode* node) {
  if (node != nullptr && !node->IsOfType(PGameStateBase::s_typeId)) {
    PENGINE_WARNING("main group: %s '%s' is not a game state; refused", node->GetTypeName(),
                    node->GetName());
    return;
  }
  m_gameState = node;
}

void PMainGroup::Shutdown() {
  PSettings* settings = GetSettings();
  if (settings->GetDictionaryMode() == 1 && settings->GetSaveCharDictionary() != 0) {
    ImportMaster().FinishTextureDictionary();
  }
  UnloadLevel();
}

PMainGroup* GetGlobalMainGroup() {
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
[[maybe_unused]] const bool g_viewInstalled = (InstallMainGroupView(&g_view), true);

// The main group's current level for the engine core.
class MainGroupLevelMaster : public ILevelMaster {
 public:
  PLevel* CurrentLevel() override { return GetGlobalMainGroup()->GetLevel(); }
};
MainGroupLevelMaster g_levelMaster;

// The module functions "GetMainGroup", "GetLevel", "GetGameState" and "SetGameState".
class MainGroupScriptServices : public IScriptServices {
 public:
  PNode* GetLevel() override { return GetGlobalMainGroup()->GetLevelNode(); }
  PNode* GetMainGroup() override { return GetGlobalMainGroup(); }
  PNode* GetGameState() override { return GetGlobalMainGroup()->GetGameState(); }
  bool SetGameState(PNode* node) override {
    GetGlobalMainGroup()->SetGameState(node);
    return true;
  }
};
MainGroupScriptServices g_scriptServices;

// At start-up: the current level for the engine core (the settings relayout the level's
// screens after an aspect-ratio change) and the module functions.
[[maybe_unused]] const bool g_services = [] {
  InstallLevelMaster(&g_levelMaster);
  InstallScriptServices(&g_scriptServices);
  return true;
}();
}  // namespace
