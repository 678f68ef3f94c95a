#pragma once
#include <AL/alc.h>

namespace testenv {
// An OpenAL Soft loopback device (ALC_SOFT_loopback), or null where the extension is missing.
ALCdevice* OpenLoopbackDevice();
// A context on it that mixes stereo float at 44100 Hz, without HRTF or output limiter, so
// that what comes out is the sources' samples.
ALCcontext* CreateLoopbackContext(ALCdevice* device);
// Mixes frames stereo frames into out (2 x frames floats) on the calling thread.
void RenderLoopback(ALCdevice* device, float* out, int frames);
}  // namespace testenv
