/*
 * Describes this module to the program as one static entry with three interfaces. Each interface
 * is paired with a small function that fetches its implementation and with a table of the methods
 * that implementation answers itself. SceneImportEntry hands out the finished record.
 */
#include "scene/import/SceneImportEntry.h"

#include "engine/IImportMaster.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneImport.h"
#include "scene/level/ILevelImport.h"
#include "scene/nodes/IImportGroup.h"

namespace {
IImportMaster& ImportMasterProvider() { return GetImportMasterService(); }
ILevelImport& LevelImportProvider() { return GetSceneImport(); }
// The group interface is served by the object from GetImportMaster, while IImportMaster goes
// through GetImportMasterService; the two accessors are easy to mix up.
IImportGroup& ImportGroupProvider() { return GetImportMaster(); }

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kImportMasterLive[] = {
    KORVANTA_LIVE(IImportMaster, TextureDictionaryLoaded),
    KORVANTA_LIVE(IImportMaster, FinishTextureDictionary),
    KORVANTA_LIVE(IImportMaster, DropDictionaries),
};

constexpr SLiveMethod kLevelImportLive[] = {
    KORVANTA_LIVE(ILevelImport, CreateLayerDictionary),
    KORVANTA_LIVE(ILevelImport, LoadSceneFile),
    KORVANTA_LIVE(ILevelImport, LoadTextureDictionary),
    KORVANTA_LIVE(ILevelImport, LoadCharDictionary),
    KORVANTA_LIVE(ILevelImport, FinishCharDictionary),
    KORVANTA_LIVE(ILevelImport, SaveTextureDictionaryIfEnabled),
    KORVANTA_LIVE(ILevelImport, ReleaseLevelTextureDictionary),
    KORVANTA_LIVE(ILevelImport, DeleteAnimationLists),
};

constexpr SLiveMethod kImportGroupLive[] = {
    KORVANTA_LIVE(IImportGroup, GetCurrentGroup),
    KORVANTA_LIVE(IImportGroup, SetCurrentGroup),
};

// Interface, accessor and method table must agree within a row. The accessor is a template
// argument, so it is fixed at compile time.
const SProviderRow kProviders[] = {
    ProviderRow<IImportMaster, &ImportMasterProvider>("IImportMaster", kImportMasterLive),
    ProviderRow<ILevelImport, &LevelImportProvider>("ILevelImport", kLevelImportLive),
    ProviderRow<IImportGroup, &ImportGroupProvider>("IImportGroup", kImportGroupLive),
};

const SEntry kEntry{"scene_import", &NoClasses, kProviders};
}  // namespace

// The entry has static storage, so the returned reference stays valid after the call.
const SEntry& SceneImportEntry() { return kEntry; }
