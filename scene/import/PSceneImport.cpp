#include "scene/import/PSceneImport.h"

#include "scene/import/PGroupDictionary.h"
#include "scene/import/PSceneLoader.h"

ILayerDictionary* PSceneImport::CreateLayerDictionary() { return new PGroupDictionary; }

bool PSceneImport::LoadSceneFile(const char* path, PGroup* group) {
  return ::LoadSceneFile(path, nullptr, group, "") != 0;
}

PSceneImport& GetSceneImport() {
  static PSceneImport import;
  return import;
}
