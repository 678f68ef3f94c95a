#pragma once
#include "scene/level/PLevelHooks.h"

// The level's import side: scene files through the token loader and layer dictionaries as
// group dictionaries. Install(&import) at start; nullptr restores the default.
class PSceneImport : public ILevelImport {
 public:
  ILayerDictionary* CreateLayerDictionary() override;
  bool LoadSceneFile(const char* path, PGroup* group) override;
};

// The program's one import side.
PSceneImport& GetSceneImport();
