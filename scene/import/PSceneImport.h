#pragma once
#include "scene/level/PLevelHooks.h"

// The level's import side: scene files through the token loader, layer dictionaries as
// group dictionaries, and the import master's texture dictionary stack, character dictionary
// and animation lists. Install(&import) at start; nullptr restores the default.
class PSceneImport : public ILevelImport {
 public:
  ILayerDictionary* CreateLayerDictionary() override;
  bool LoadSceneFile(const char* path, PGroup* group) override;
  PTextureDictionary* LoadTextureDictionary(const char* path) override;
  // The master builds the file name itself (the name given is always "charDictionary").
  void LoadCharDictionary(const char* name) override;
  void FinishCharDictionary() override;
  void SaveTextureDictionaryIfEnabled() override;
  void ReleaseLevelTextureDictionary() override;
  void DeleteAnimationLists() override;
};

// The program's one import side.
PSceneImport& GetSceneImport();
