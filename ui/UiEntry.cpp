#include "ui/UiEntry.h"

#include "engine/ITextMaster.h"
#include "ui/PTextMaster.h"

namespace {
const SProviderRow kProviders[] = {
    ProviderRow<ITextMaster, &TextMasterProvider>("ITextMaster"),
};

const SEntry kEntry{"ui", &NoClasses, kProviders};
}  // namespace

const SEntry& UiEntry() { return kEntry; }
