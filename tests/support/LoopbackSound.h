#pragma once
// The game's sound device on an OpenAL loopback device (LoopbackAL.h) that the test mixes
// itself, with a record of which bundled waves the game started on it.
#include <AL/al.h>
#include <AL/alc.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/device/CSoundDevice.h"

namespace testenv {

struct SLoopbackSound {
  ALCdevice* device = nullptr;                // the device the game opened; null before
  std::map<ALuint, std::string> bufferNames;  // buffers holding a bundled wave, by its name
  // Every source started, in order, with the name of the bundled wave it plays ("" for none).
  std::vector<std::pair<ALuint, std::string>> started;
};
// The record of the device of LoopbackSoundCalls.
SLoopbackSound& LoopbackSound();
// The system's calls but for the device, its context, buffer data and source play, which open
// the loopback device and keep the record.
const SSoundCalls& LoopbackSoundCalls();
// The sources started on a wave whose name begins with prefix.
std::vector<ALuint> StartedSources(const std::string& prefix);

}  // namespace testenv
