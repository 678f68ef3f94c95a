#include "engine/debug/EngineDebugEntry.h"

#include "engine/IDebugMaster.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PTestMaster.h"
#include "engine/script/IScriptMasters.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IDebugMaster, &DebugMasterProvider>("IDebugMaster"),
    ProviderRow<IScriptMasters, &ScriptMastersProvider>("IScriptMasters"),
};

const SEntry kEntry{"engine_debug", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineDebugEntry() { return kEntry; }
