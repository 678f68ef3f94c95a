/*
 * Holds the constant entry that names the library and offers the Python provider function for
 * IScriptHost.
 */
#include "engine/script/EngineScriptEntry.h"

#include "engine/IScriptHost.h"
#include "engine/script/PPythonMaster.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<IScriptHost, &PythonScriptHostProvider>("IScriptHost"),
};

const SEntry kEntry{"engine_script", &NoClasses, kProviders};
}  // namespace

const SEntry& EngineScriptEntry() { return kEntry; }
