#include "scene/import/SceneImportEntry.h"

#include "engine/IImportMaster.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneImport.h"
#include "scene/level/ILevelImport.h"
#include "scene/nodes/IImportGroup.h"

namespace {
IImportMaster& ImportMasterProvider() { return GetImportMasterService(); }
ILevelImport& LevelImportProvider() { return GetSceneImport(); }
IImportGroup& ImportGroupProvider() { return GetImportMaster(); }

const SProviderRow kProviders[] = {
    ProviderRow<IImportMaster, &ImportMasterProvider>("IImportMaster"),
    ProviderRow<ILevelImport, &LevelImportProvider>("ILevelImport"),
    ProviderRow<IImportGroup, &ImportGroupProvider>("IImportGroup"),
};

const SEntry kEntry{"scene_import", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneImportEntry() { return kEntry; }
