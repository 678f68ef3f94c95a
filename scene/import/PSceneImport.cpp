/*
 * Forwards import calls from the level and from shutdown to the one import master and the token
 * scene loader. Neither class holds state of its own: the dictionaries and animation lists live in
 * the import master, so both singletons act on the same current texture dictionary.
 */
#include "scene/import/PSceneImport.h"

#include "scene/import/PGroupDictionary.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneLoader.h"
#include "scene/import/PTextureDictionary.h"

ILayerDictionary* PSceneImport::CreateLayerDictionary() { return new PGroupDictionary; }

bool PSceneImport::LoadSceneFile(const char* path, PGroup* group) {
  // With no clip names the loader takes the animations from one .pan file. The leading :: reaches
  // the free function instead of this method.
  return ::LoadSceneFile(path, nullptr, group, "") != 0;
}

PTextureDictionary* PSceneImport::LoadTextureDictionary(const char* path) {
  GetImportMaster().LoadTextureDictionary(path);
  // The load result is dropped: the current dictionary comes back whether or not its file was
  // read.
  return GetImportMaster().GetCurrentTextureDictionary();
}

void PSceneImport::LoadCharDictionary(const char* folder) {
  GetImportMaster().LoadCharDictionary(folder);
}

void PSceneImport::FinishCharDictionary() { GetImportMaster().FinishCharDictionary(); }

void PSceneImport::SaveTextureDictionaryIfEnabled() { GetImportMaster().SaveTextureDictionary(); }

void PSceneImport::ReleaseLevelTextureDictionary() { GetImportMaster().PopTextureDictionary(); }

void PSceneImport::DeleteAnimationLists() { GetImportMaster().ClearAnimationLists(); }

PSceneImport& GetSceneImport() {
  static PSceneImport import;
  return import;
}

bool PImportMasterService::TextureDictionaryLoaded() {
  const PTextureDictionary* dictionary = GetImportMaster().GetCurrentTextureDictionary();
  return dictionary != nullptr && dictionary->GetLoaded() != 0;
}

void PImportMasterService::FinishTextureDictionary() { GetImportMaster().SaveTextureDictionary(); }

void PImportMasterService::DropDictionaries() { GetImportMaster().Clear(); }

PImportMasterService& GetImportMasterService() {
  static PImportMasterService service;
  return service;
}
