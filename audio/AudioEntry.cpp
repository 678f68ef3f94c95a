#include "audio/AudioEntry.h"

#include "audio/ISoundFXMaster.h"
#include "audio/PAudioMaster.h"
#include "engine/IAudioMaster.h"

namespace {
IAudioMaster& AudioMasterProvider() { return *GetAudioMaster(); }
ISoundFXMaster& SoundFXMasterProvider() { return *GetAudioMaster(); }

const SProviderRow kProviders[] = {
    ProviderRow<IAudioMaster, &AudioMasterProvider>("IAudioMaster"),
    ProviderRow<ISoundFXMaster, &SoundFXMasterProvider>("ISoundFXMaster"),
};

const SEntry kEntry{"audio", &NoClasses, kProviders};
}  // namespace

const SEntry& AudioEntry() { return kEntry; }
