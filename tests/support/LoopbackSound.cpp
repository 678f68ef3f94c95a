/*
 * Builds a sound call table that sends the game to a loopback device and records what it plays.
 * BufferData names a buffer by its content, SourcePlay looks that name up as a source starts, and
 * StartedSources filters the list. They share one static record, which nothing here clears.
 */
#include "support/LoopbackSound.h"

#include <cstdint>
#include <cstring>

#include "support/LoopbackAL.h"
#include "tools/wavegen/ContentWaves.h"

namespace testenv {

namespace {

void BufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei rate) {
  static const std::vector<SContentWave> waves = ContentWaves();
  for (const SContentWave& wave : waves) {
    // The byte sizes are compared first, so memcmp stays within the wave: 100 samples need a size
    // of 200.
    if (std::size_t(size) == wave.samples.size() * sizeof(std::int16_t) &&
        std::memcmp(data, wave.samples.data(), std::size_t(size)) == 0) {
      LoopbackSound().bufferNames[buffer] = wave.name;
    }
  }
  alBufferData(buffer, format, data, size, rate);
}

void SourcePlay(ALuint source) {
  ALint buffer = 0;
  alGetSourcei(source, AL_BUFFER, &buffer);
  const auto& names = LoopbackSound().bufferNames;
  const auto name = names.find(ALuint(buffer));
  LoopbackSound().started.emplace_back(source, name != names.end() ? name->second : "");
  alSourcePlay(source);
}

ALCdevice* OpenDevice(const ALCchar*) {
  LoopbackSound().device = OpenLoopbackDevice();
  return LoopbackSound().device;
}

// The caller's attributes are dropped, since RenderLoopback needs the fixed stereo float format.
ALCcontext* CreateContext(ALCdevice* device, const ALCint*) {
  return CreateLoopbackContext(device);
}

}  // namespace

SLoopbackSound& LoopbackSound() {
  static SLoopbackSound sound;
  return sound;
}

const SSoundCalls& LoopbackSoundCalls() {
  static const SSoundCalls calls = [] {
    SSoundCalls c = SystemSoundCalls();
    c.alcOpenDevice = OpenDevice;
    c.alcCreateContext = CreateContext;
    c.alBufferData = BufferData;
    c.alSourcePlay = SourcePlay;
    return c;
  }();
  return calls;
}

std::vector<ALuint> StartedSources(const std::string& prefix) {
  std::vector<ALuint> out;
  for (const auto& [source, name] : LoopbackSound().started) {
    // An empty prefix matches every name, so the second test keeps out sources without a bundled
    // wave.
    if (name.rfind(prefix, 0) == 0 && !name.empty()) {
      out.push_back(source);
    }
  }
  return out;
}

}  // namespace testenv
