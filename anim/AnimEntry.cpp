#include "anim/AnimEntry.h"

#include "anim/PAnimMaster.h"
#include "engine/IAnimMaster.h"

namespace {
IAnimMaster& AnimMasterProvider() { return GetAnimMasterService(); }

const SProviderRow kProviders[] = {
    ProviderRow<IAnimMaster, &AnimMasterProvider>("IAnimMaster"),
};

const SEntry kEntry{"anim", &NoClasses, kProviders};
}  // namespace

const SEntry& AnimEntry() { return kEntry; }
