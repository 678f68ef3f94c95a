/*
 * Ties the debug interfaces to the objects that implement them: each provider row pairs an
 * interface with its provider function and its list of live methods, and the entry hands both rows
 * out under one name.
 */
#include "engine/debug/EngineDebugEntry.h"

#include "engine/IDebugMaster.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PTestMaster.h"
#include "engine/script/IScriptMasters.h"

namespace {
// The methods whose work is built.
constexpr SLiveMethod kScriptMastersLive[] = {
    KORVANTA_LIVE(IScriptMasters, GetTestMaster),
    KORVANTA_LIVE(IScriptMasters, GetProfile),
};

// These six are the methods EngineDebugHooks overrides; its other calls stay with
// PNullDebugMaster.
constexpr SLiveMethod kDebugMasterLive[] = {
    KORVANTA_LIVE(IDebugMaster, Node),         KORVANTA_LIVE(IDebugMaster, Init),
    KORVANTA_LIVE(IDebugMaster, SetTimeStep),  KORVANTA_LIVE(IDebugMaster, ResetFrameCounters),
    KORVANTA_LIVE(IDebugMaster, FinalCleanup), KORVANTA_LIVE(IDebugMaster, SetProfileFrameStart),
};

const SProviderRow kProviders[] = {
    ProviderRow<IDebugMaster, &DebugMasterProvider>("IDebugMaster", kDebugMasterLive),
    ProviderRow<IScriptMasters, &ScriptMastersProvider>("IScriptMasters", kScriptMastersLive),
};

const SEntry kEntry{"engine_debug", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineDebugEntry() { return kEntry; }
