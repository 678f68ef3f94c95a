/*
 * Reaches OpenAL Soft's loopback extension through alcGetProcAddress, so that a test opens a
 * device, makes a context on it and then pulls the mixed samples itself.
 */
#include "support/LoopbackAL.h"

#include <AL/alext.h>

namespace testenv {

ALCdevice* OpenLoopbackDevice() {
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  return open != nullptr ? open(nullptr) : nullptr;
}

ALCcontext* CreateLoopbackContext(ALCdevice* device) {
  // Attribute and value pairs, ended by the 0. RenderLoopback's buffer relies on this format: 441
  // frames are 10 ms and fill 882 floats.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               44100,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               0};
  // A null from OpenLoopbackDevice passes through as a null context.
  return device != nullptr ? alcCreateContext(device, attributes) : nullptr;
}

void RenderLoopback(ALCdevice* device, float* out, int frames) {
  auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
  render(device, out, frames);
}

}  // namespace testenv
