#include "gamemodule/PGameState.h"

#include <cstring>

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PLevelInfo.h"
#include "engine/script/PPythonMaster.h"
#include "scene/level/PLevel.h"

PNODE_DESCRIPTION(PGameState) {
  static constexpr PClassDescription kDescription{
      .typeName = "GameState",
  };
};

PNODE_DEFINE(PGameState);

PGameState* GetGameState() {
  PGameStateBase* state = GetMainGroupView().GetGameState();
  if (state == nullptr || !state->IsOfType(PGameState::s_typeId)) {
    return nullptr;
  }
  return static_cast<PGameState*>(state);
}

void PGameState::FinalCleanup() {
  m_levelLocation = nullptr;
  m_musicPlayer.FinalCleanup();
  PGameStateBase::FinalCleanup();
}

void PGameState::Init() {
  InitGameState();
  StartDefaultLevel();
  m_musicPlayer.InitOnce(nullptr);
}

PMusicPlayer* GetMusicPlayer() {
  PGameState* state = GetGameState();
  return state != nullptr ? &state->GetMusicPlayer() : nullptr;
}

void PGameState::SetCurrentLevelByName(const char* name) {
  GetPythonMaster()->Printf("-----Change to level: %s-----\n", name != nullptr ? name : "");
  PGameStateBase::SetCurrentLevelByName(name);
}

void PGameState::LoadDistributionData() {
  PSettings* settings = GetSettings();
  settings->SetLoadBinaries(1);
  settings->SetLoadCharDictionary(1);
  settings->SetLoadLayerDictionary(1);
  settings->SetLoadTextureDictionary(0);
}

void PGameState::StartDefaultLevel() { LoadDistributionData(); }

void PGameState::StartFirstLevel() {
  if (GetLevelCount() > 0) {
    SetCurrentLevelByName(GetLevelArray()[0]->GetName());
  }
}

void PGameState::ChooseStartLevel() {
  PSettings* settings = GetSettings();
  if (settings->GetAutoTest() != 0 || settings->GetCreateBinaries() != 0) {
    StartFirstLevel();
    return;
  }
  const char* loadLevel = settings->GetLoadLevel();
  if (loadLevel != nullptr && loadLevel[0] != '\0') {
    bool known = false;
    for (int i = 0; i < GetLevelCount() && !known; ++i) {
      known = std::strcmp(GetLevelArray()[i]->GetName(), loadLevel) == 0;
    }
    if (!known) {
      auto* info = new PLevelInfo;
      info->SetName(loadLevel);
      info->GetLayers().Add(loadLevel);
      PString screen = loadLevel;
      screen += "Screen";
      info->GetScreenLayers().Add(screen.c_str());
      info->SetLevelName(loadLevel);
      AddLevelInfo(info);
    }
    SetCurrentLevelByName(loadLevel);
    return;
  }
  if (!m_startLevel.IsEmpty()) {
    for (int i = 0; i < GetLevelCount(); ++i) {
      if (std::strcmp(GetLevelArray()[i]->GetName(), m_startLevel.c_str()) == 0) {
        SetCurrentLevelByName(m_startLevel.c_str());
        return;
      }
    }
  }
  StartDefaultLevel();
}

void PGameState::GetLevelLayers(PStringArray& layers, PStringArray& screenLayers) {
  if (GetSettings()->GetStartCement() != 0) {
    layers.Add("cementLayer");
    layers.Add("commonFXLayer");
    layers.Add("editorDefaultMissionElements");
    screenLayers.Add("cementScreenLayer");
  }
  PLevelInfo* info = GetCurrentLevel();
  const char* name = info != nullptr ? info->GetName() : "";
  if (std::strcmp(name, "main") != 0 && std::strcmp(name, "updater") != 0 &&
      std::strcmp(name, "test") != 0) {
    layers.Add("commonLayer");
  }
  screenLayers.Add("commonScreenLayer");
}

void PGameState::OnLevelLoaded(PLevel& level) {
  PlayersNotify1();
  PStringArray layers;
  PStringArray screenLayers;
  GetLevelLayers(layers, screenLayers);
  for (int i = 0; i < layers.GetCount(); ++i) {
    level.LoadLayer(layers[i].c_str());
  }
  for (int i = 0; i < screenLayers.GetCount(); ++i) {
    level.LoadScreenLayer(screenLayers[i].c_str());
  }
  PString folder = "levels/";
  folder += level.GetName();
  folder += "/";
  level.AddIncludePath("");
  level.AddIncludePath(folder.c_str());
}
