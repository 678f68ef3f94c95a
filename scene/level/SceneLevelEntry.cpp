/*
 * Collects six service interfaces into one constant entry, which SceneLevelEntry hands out by
 * reference. Each interface has a list of method entries that names the operations counted as
 * live, and a provider row ties that list to the interface name and to the provider given as a
 * template argument. The rows form one table, and the entry joins the table to the module name and
 * NoClasses. The data is file-local and constant, so the accessor is the one way to reach it.
 */
#include "scene/level/SceneLevelEntry.h"

#include "engine/ILevelMaster.h"
#include "engine/game/IMainGroupView.h"
#include "engine/replay/PLevelReplay.h"
#include "engine/script/IScriptServices.h"
#include "scene/level/ILoadProgress.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/ILevelGroups.h"

namespace {
// The methods whose work is built.
constexpr SLiveMethod kScriptServicesLive[] = {
    KORVANTA_LIVE(IScriptServices, GetLevel),
    KORVANTA_LIVE(IScriptServices, GetMainGroup),
    KORVANTA_LIVE(IScriptServices, GetCurrentLoadedGroup),
    KORVANTA_LIVE(IScriptServices, GetGameState),
    KORVANTA_LIVE(IScriptServices, SetGameState),
    KORVANTA_LIVE(IScriptServices, AddLayerRef),
    KORVANTA_LIVE(IScriptServices, GetLevelPath),
};

// The macro takes the interface and the method name, so a method renamed in IMainGroupView must be
// renamed here too.
constexpr SLiveMethod kMainGroupViewLive[] = {
    KORVANTA_LIVE(IMainGroupView, GetLevel),     KORVANTA_LIVE(IMainGroupView, GetGameState),
    KORVANTA_LIVE(IMainGroupView, SetGameState), KORVANTA_LIVE(IMainGroupView, FrameMove),
    KORVANTA_LIVE(IMainGroupView, PostRender),   KORVANTA_LIVE(IMainGroupView, Shutdown),
};

// A method left out of this list is one that keeps the interface's default, as MoveWorlds does.
constexpr SLiveMethod kLevelMasterLive[] = {
    KORVANTA_LIVE(ILevelMaster, CurrentLevel),
    KORVANTA_LIVE(ILevelMaster, RenderFrame),
    // MoveWorlds stays on its default, which is its behaviour.
    KORVANTA_LIVE(ILevelMaster, ResetCharacterAnimControls),
    KORVANTA_LIVE(ILevelMaster, DebugCameraActive),
    KORVANTA_LIVE(ILevelMaster, MoveDebugCamera),
    KORVANTA_LIVE(ILevelMaster, SetDebugCameraActive),
    KORVANTA_LIVE(ILevelMaster, CancelDebugCameraDrag),
    KORVANTA_LIVE(ILevelMaster, WorldBoundingBox),
    KORVANTA_LIVE(ILevelMaster, RelayoutScreens),
    KORVANTA_LIVE(ILevelMaster, ResetLevelInfo),
    KORVANTA_LIVE(ILevelMaster, LoadLayer),
    KORVANTA_LIVE(ILevelMaster, LoadScreenLayer),
};

// Both operations are called by PGroup: AddGroup from PostInitOnce and RemoveGroup from the
// destructor.
constexpr SLiveMethod kLevelGroupsLive[] = {
    KORVANTA_LIVE(ILevelGroups, AddGroup),
    KORVANTA_LIVE(ILevelGroups, RemoveGroup),
};

constexpr SLiveMethod kLoadProgressLive[] = {
    KORVANTA_LIVE(ILoadProgress, SetLoadingText),
    KORVANTA_LIVE(ILoadProgress, UpdateLoadingScreen),
};

constexpr SLiveMethod kReplayLevelLive[] = {
    KORVANTA_LIVE(IReplayLevel, GetLevelTime),
    KORVANTA_LIVE(IReplayLevel, SetTrafficTime),
    KORVANTA_LIVE(IReplayLevel, RestartLevel),
    KORVANTA_LIVE(IReplayLevel, GetLevelReplayOf),
    KORVANTA_LIVE(IReplayLevel, GetCurrentLevelReplay),
    KORVANTA_LIVE(IReplayLevel, AddToMainGroup),
};

// The type, the name string and the live list of a row must belong to the same interface. A new
// interface needs its own list above and one row here.
const SProviderRow kProviders[] = {
    ProviderRow<IMainGroupView, &MainGroupViewProvider>("IMainGroupView", kMainGroupViewLive),
    ProviderRow<ILevelMaster, &LevelMasterProvider>("ILevelMaster", kLevelMasterLive),
    ProviderRow<IScriptServices, &ScriptServicesProvider>("IScriptServices", kScriptServicesLive),
    ProviderRow<ILevelGroups, &LevelGroupsProvider>("ILevelGroups", kLevelGroupsLive),
    ProviderRow<ILoadProgress, &LoadProgressProvider>("ILoadProgress", kLoadProgressLive),
    ProviderRow<IReplayLevel, &ReplayLevelProvider>("IReplayLevel", kReplayLevelLive),
};

// Refers to kProviders, so the table has to be defined before it.
const SEntry kEntry{"scene_level", &NoClasses, kProviders};
}  // namespace

const SEntry& SceneLevelEntry() { return kEntry; }
