#pragma once
// A level loaded as the game loads a mission ("testCity" or any other): its layers from the
// level list, then the scene, then the initialisation passes; unloaded and the settings put
// back when the loader goes.
#include <initializer_list>
#include <string>

#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PLevelInfo.h"
#include "gamemodule/PGameModule.h"
#include "gamemodule/PGameState.h"
#include "core/PDataPaths.h"
#include "engine/PDNode.h"
#include "scene/import/PSceneImport.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "tools/levelgen/CityPlan.h"
#include "scene/import/SceneImportEntry.h"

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
    // The level's process-wide routes made their events' listener lists, as the game's own
    // shutdown does these go.
    ResetGlobalEventListeners();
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
    // Characters are read from their models and scene files: the city ships no packed ones.
    return LoadLevel(root, citygen::kLevelName, {citygen::kGroundLayer, citygen::kBuildingsLayer},
                     citygen::kSceneName, binaries, 0);
  }

  // "testCity" entered by the game's module, as the game enters a level: the module loads
  // the layers of the level info, the scene and the initialisation passes.
  PLevel* Enter(const std::string& root, PGameModule& module) {
    GetSettings()->SetLoadLayerBinaries(1);
    GetSettings()->SetLoadCharBinaries(0);
    StartEntry(SceneImportEntry());
    GetSettings()->SetLoadTextureDictionary(1);
    if (!SetDataRootPath(root.c_str())) {
      return nullptr;
    }
    m_state = PGameState::CreateNamed("gameState");
    auto* info = new PLevelInfo;
    info->SetName(citygen::kLevelName);
    for (const char* layer : {citygen::kGroundLayer, citygen::kBuildingsLayer}) {
      info->GetLayers().Add(layer);
    }
    m_state->AddLevelInfo(info);
    m_state->SetCurrentLevel(info);
    GetGlobalMainGroup()->SetGameState(m_state);
    module.Enter();
    return GetGlobalMainGroup()->GetLevel();
  }

  // The level of that name from the data root: the layers of its level info, then the scene,
  // then the initialisation passes; layerBinaries and charBinaries choose the forms read.
  // With screenLayers, the game's own game state (its level flow: the level location and
  // menu characters) and those screen layers as the game loads them; with levelFlow, that game
  // state without screen layers.
  PLevel* LoadLevel(const std::string& root, const char* name,
                    std::initializer_list<const char*> layers, const char* scene, int layerBinaries,
                    int charBinaries, std::initializer_list<const char*> screenLayers = {},
                    bool levelFlow = false) {
    GetSettings()->SetLoadLayerBinaries(layerBinaries);
    GetSettings()->SetLoadCharBinaries(charBinaries);
    StartEntry(SceneImportEntry());
    // The level's textures come from its dictionaries.
    GetSettings()->SetLoadTextureDictionary(1);
    if (!SetDataRootPath(root.c_str())) {
      return nullptr;
    }
    m_state = screenLayers.size() != 0 || levelFlow ? PGameState::CreateNamed("gameState")
                                                    : PGameStateBase::CreateNamed("gameState");
    auto* info = new PLevelInfo;
    info->SetName(name);
    for (const char* layer : layers) {
      info->GetLayers().Add(layer);
    }
    m_state->AddLevelInfo(info);
    m_state->SetCurrentLevel(info);
    GetGlobalMainGroup()->SetGameState(m_state);
    GetGlobalMainGroup()->LoadLevel((std::string("levels\\") + name + "\\world").c_str());
    PLevel* level = GetGlobalMainGroup()->GetLevel();
    if (level != nullptr) {
      for (const char* screen : screenLayers) {
        level->LoadScreenLayer(screen);
      }
      level->LoadScene(scene);
      level->InitAfterLoad();
    }
    return level;
  }

 private:
  PGameStateBase* m_state = nullptr;
};
