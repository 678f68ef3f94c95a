#include "anim/AnimEntry.h"

#include "anim/PAnimMaster.h"
#include "engine/IAnimMaster.h"

namespace {
IAnimMaster& AnimMasterProvider() { return GetAnimMasterService(); }

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kAnimMasterLive[] = {
    KORVANTA_LIVE(IAnimMaster, CreateDummyTrackAni),
};

const SProviderRow kProviders[] = {
    ProviderRow<IAnimMaster, &AnimMasterProvider>("IAnimMaster", kAnimMasterLive),
};

const SEntry kEntry{"anim", &NoClasses, kProviders};
}  // namespace

const SEntry& AnimEntry() { return kEntry; }
