#pragma once
#include "engine/IAnimMaster.h"
#include "engine/IAudioMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/IGameState.h"
#include "engine/IGameStats.h"
#include "engine/IGraphics.h"
#include "engine/IImportMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/ILoadingScreenScene.h"
#include "engine/IResourceMaster.h"
#include "engine/IShell.h"
#include "engine/ITextMaster.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelGameHooks.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILevelRender.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/ISharedCharacters.h"
#include "scene/level/ILayerDictionary.h"

// The level's import side: scene files through the token loader, layer dictionaries as
// group dictionaries, and the import master's texture dictionary stack, character dictionary
// and animation lists. Install(&import) at start; nullptr restores the default.
class PSceneImport : public ILevelImport {
 public:
  ILayerDictionary* CreateLayerDictionary() override;
  bool LoadSceneFile(const char* path, PGroup* group) override;
  PTextureDictionary* LoadTextureDictionary(const char* path) override;
  void LoadCharDictionary(const char* folder) override;
  void FinishCharDictionary() override;
  void SaveTextureDictionaryIfEnabled() override;
  void ReleaseLevelTextureDictionary() override;
  void DeleteAnimationLists() override;
};

// The program's one import side.
PSceneImport& GetSceneImport();

// The import master's dictionaries as the engine master and the main group reach them at
// shutdown.
class PImportMasterService : public IImportMaster {
 public:
  // A current texture dictionary exists and was read from its file.
  bool TextureDictionaryLoaded() override;
  // The current texture dictionary saved when the settings save texture dictionaries.
  void FinishTextureDictionary() override;
  // Every texture dictionary and the character dictionary go.
  void DropDictionaries() override;
};

// The program's one import master service.
PImportMasterService& GetImportMasterService();
