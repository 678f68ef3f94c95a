#pragma once
// The level "testCity" loaded as the game loads a mission: its layers from the level list,
// then the scene, then the initialisation passes; unloaded and the settings put back when
// the loader goes.
#include <string>

#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "core/PDataPaths.h"
#include "scene/import/PSceneImport.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "tools/levelgen/CityPlan.h"

class CityLoader {
 public:
  CityLoader() = default;
  CityLoader(const CityLoader&) = delete;
  CityLoader& operator=(const CityLoader&) = delete;
  ~CityLoader() { Unload(); }

  // The level unloaded (before the caller uninstalls what it installed); again does nothing.
  void Unload() {
    if (m_state == nullptr) {
      return;
    }
    GetGlobalMainGroup()->UnloadLevel();
    GetGlobalMainGroup()->SetGameState(nullptr);
    delete m_state;
    m_state = nullptr;
    InstallLevelImport(nullptr);
    GetSettings()->ResetToDefaults();
    SetDataRootPath("");
  }

  // The level from the data root; binaries chooses the layers' and world's forms. The
  // level contents provider is the caller's to install.
  PLevel* Load(const std::string& root, int binaries) {
    GetSettings()->SetLoadLayerBinaries(binaries);
    // Characters are read from their models and scene files: the city ships no packed ones.
    GetSettings()->SetLoadCharBinaries(0);
    InstallLevelImport(&GetSceneImport());
    // The level's textures come from its dictionaries.
    GetSettings()->SetLoadTextureDictionary(1);
    if (!SetDataRootPath(root.c_str())) {
      return nullptr;
    }
    m_state = PGameStateBase::CreateNamed("gameState");
    auto* info = new PLevelInfo;
    info->SetName(citygen::kLevelName);
    info->GetLayers().Add(citygen::kGroundLayer);
    info->GetLayers().Add(citygen::kBuildingsLayer);
    m_state->AddLevelInfo(info);
    m_state->SetCurrentLevel(info);
    GetGlobalMainGroup()->SetGameState(m_state);
    GetGlobalMainGroup()->LoadLevel("levels\\testCity\\world");
    PLevel* level = GetGlobalMainGroup()->GetLevel();
    if (level != nullptr) {
      level->LoadScene(citygen::kSceneName);
      level->InitAfterLoad();
    }
    return level;
  }

 private:
  PGameStateBase* m_state = nullptr;
};
