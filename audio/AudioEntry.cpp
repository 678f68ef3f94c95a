/*
 * Offers the audio master to the other modules as the provider of IAudioMaster, through constant
 * tables that tie the interface name to an accessor and to the methods it answers itself.
 */
#include "audio/AudioEntry.h"

#include "audio/PAudioMaster.h"
#include "engine/IAudioMaster.h"

namespace {
// Needs no null check: GetAudioMaster creates the master on first use and keeps it for the life of
// the process.
IAudioMaster& AudioMasterProvider() { return *GetAudioMaster(); }

// The methods whose work is built, which each provider answers itself.
constexpr SLiveMethod kAudioMasterLive[] = {
    KORVANTA_LIVE(IAudioMaster, Node),
    KORVANTA_LIVE(IAudioMaster, SetFrozen),
    KORVANTA_LIVE(IAudioMaster, RequestVoiceUpdate),
    KORVANTA_LIVE(IAudioMaster, Update),
    KORVANTA_LIVE(IAudioMaster, FrameMove),
    KORVANTA_LIVE(IAudioMaster, CreateStreams),
    KORVANTA_LIVE(IAudioMaster, Shutdown),
    KORVANTA_LIVE(IAudioMaster, SetSoundGain),
    KORVANTA_LIVE(IAudioMaster, SetMusicGain),
    KORVANTA_LIVE(IAudioMaster, SetAmbientGain),
    KORVANTA_LIVE(IAudioMaster, SoundMute),
    KORVANTA_LIVE(IAudioMaster, SoundUnMute),
    KORVANTA_LIVE(IAudioMaster, SetListener),
};

const SProviderRow kProviders[] = {
    ProviderRow<IAudioMaster, &AudioMasterProvider>("IAudioMaster", kAudioMasterLive),
};

const SEntry kEntry{"audio", &NoClasses, kProviders};
}  // namespace

const SEntry& AudioEntry() { return kEntry; }
