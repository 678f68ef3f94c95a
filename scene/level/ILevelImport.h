#pragma once
#include "core/PInstalled.h"
#include "scene/level/ILayerDictionary.h"

class PGroup;
class PTextureDictionary;

class PNullLevelImport;

// Makes layer dictionaries and reads scene files: the import side of the level.
class ILevelImport {
 public:
  using Null = PNullLevelImport;  // the default while no provider is installed
  virtual ~ILevelImport() = default;
  // A new, empty dictionary (the default keeps nothing).
  virtual ILayerDictionary* CreateLayerDictionary() = 0;
  // The scene file at path (no extension) read into the group; false when not read.
  virtual bool LoadSceneFile(const char* path, PGroup* group) = 0;
  // The texture dictionary at path loaded and made current; the current one is handed back
  // (not owned).
  virtual PTextureDictionary* LoadTextureDictionary(const char* path) = 0;
  // The character dictionary of the level whose data path is folder.
  virtual void LoadCharDictionary(const char* folder) = 0;
  virtual void FinishCharDictionary() = 0;
  virtual void SaveTextureDictionaryIfEnabled() = 0;
  // The level's texture dictionary dropped, the previous one current again.
  virtual void ReleaseLevelTextureDictionary() = 0;
  virtual void DeleteAnimationLists() = 0;
};
inline ILevelImport& LevelImport() { return PInstalled<ILevelImport>::Get(); }
inline void InstallLevelImport(ILevelImport* import) { PInstalled<ILevelImport>::Install(import); }

// The default ILevelImport, in place while no provider is installed.
class PNullLevelImport : public ILevelImport {
 public:
  ILayerDictionary* CreateLayerDictionary() override { return new PNullLayerDictionary; }
  bool LoadSceneFile(const char* path, PGroup* group) override { return false; }
  PTextureDictionary* LoadTextureDictionary(const char* path) override { return nullptr; }
  void LoadCharDictionary(const char* folder) override {}
  void FinishCharDictionary() override {}
  void SaveTextureDictionaryIfEnabled() override {}
  void ReleaseLevelTextureDictionary() override {}
  void DeleteAnimationLists() override {}
};
