#include "audio/AudioEntry.h"

#include "audio/PAudioMaster.h"
#include "engine/IAudioMaster.h"

namespace {
IAudioMaster& AudioMasterProvider() { return *GetAudioMaster(); }

const SProviderRow kProviders[] = {
    ProviderRow<IAudioMaster, &AudioMasterProvider>("IAudioMaster"),
};

const SEntry kEntry{"audio", &NoClasses, kProviders};
}  // namespace

const SEntry& AudioEntry() { return kEntry; }
