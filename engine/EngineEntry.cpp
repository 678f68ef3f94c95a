#include "engine/EngineEntry.h"

#include "core/IConsoleOutput.h"
#include "engine/PRwEngine.h"
#include "engine/PSettings.h"
#include "render/rw/IRwEngine.h"
#include "services/save/IPlatformTarget.h"

namespace {
// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kRwEngineLive[] = {
    KORVANTA_LIVE(IRwEngine, FileNameSuffix),
    KORVANTA_LIVE(IRwEngine, PlatformTarget),
    KORVANTA_LIVE(IRwEngine, ConsolePrint),
};

constexpr SLiveMethod kPlatformTargetLive[] = {
    KORVANTA_LIVE(IPlatformTarget, Target),
};

const SProviderRow kProviders[] = {
    ProviderRow<IRwEngine, &RwEngineProvider>("IRwEngine", kRwEngineLive),
    ProviderRow<IPlatformTarget, &PlatformTargetProvider>("IPlatformTarget", kPlatformTargetLive),
};

constexpr SLiveMethod kConsoleOutputLive[] = {KORVANTA_LIVE(IConsoleOutput, Print)};

// The script console's output, which the program installs as its log opens, before the
// entries start.
const SAwaitedRow kAwaited[] = {
    AwaitedRow<IConsoleOutput>("IConsoleOutput", kConsoleOutputLive),
};

const SEntry kEntry{"engine", &NoClasses, kProviders, kAwaited};
}  // namespace

const SEntry& EngineEntry() { return kEntry; }
