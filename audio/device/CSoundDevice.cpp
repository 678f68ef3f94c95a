/*
 * Plays wave buffers through a fixed set of OpenAL sources, each addressed by its slot index. Init
 * must succeed before anything sounds; LoadWave then makes a buffer, Play ties it to the first
 * free slot, and the index it returns goes to the calls for gain, pitch, placement and pause. A
 * slot is free exactly when its wave is null, and the active count and each wave's use count
 * follow that pointer. Update must run regularly, because it is what notices that a source has
 * ended. A held slot keeps its wave after the end until it is unheld and stopped.
 */
#include "audio/device/CSoundDevice.h"

#include <cstring>
#include <string>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/CResourcePack.h"

namespace {

constexpr const char kPreferredDevice[] = "Generic Hardware";

// The file name the device opens: '\\' separators and the extension ".wav".
std::string WavePath(const char* name) {
  std::string path = name;
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  // A dot counts as an extension only after the last separator: "sfx/door.mp3" becomes
  // "sfx\door.wav", while "v1.2/door" keeps its folder and becomes "v1.2\door.wav".
  const std::size_t slash = path.find_last_of('\\');
  const std::size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    path.resize(dot);
  }
  return path + ".wav";
}

}  // namespace

const SSoundCalls& SystemSoundCalls() {
  // The entries are matched to the members of SSoundCalls by position, so both lists must keep the
  // same order.
  static const SSoundCalls calls{
      alcGetString,      alcOpenDevice,   alcCreateContext, alcMakeContextCurrent,
      alcDestroyContext, alcCloseDevice,  alGetString,      alGetError,
      alGenSources,      alDeleteSources, alGenBuffers,     alDeleteBuffers,
      alBufferData,      alSourcei,       alSourcef,        alSource3f,
      alSourcePlay,      alSourcePause,   alSourceStop,     alGetSourcei,
      alListenerfv,      alDistanceModel,
  };
  return calls;
}

// Only copies the call table; the device stays disabled until Init.
CSoundDevice::CSoundDevice(const SSoundCalls& calls) : m_al(calls) {}

CSoundDevice::~CSoundDevice() { Shutdown(); }

// Slot records are reset here without deleting their sources, so an enabled device needs Shutdown
// before another Init.
bool CSoundDevice::Init() {
  // 1. Nothing open yet.
  for (SSoundSlot& slot : m_slots) {
    slot = SSoundSlot{};
  }
  m_sourceCount = 0;
  m_activeSlots = 0;
  m_enabled = 0;

  // 2.-3. The device list (names ending in an empty one), and the choice.
  CLogFile::Printf(g_pLogFile, 3, "OpenAL devices:");
  const char* chosen = nullptr;
  if (const ALCchar* list = m_al.alcGetString(nullptr, ALC_DEVICE_SPECIFIER)) {
    // The names lie one after another, each with its own terminator, so the step is the length
    // plus one; an empty name ends the list.
    for (const char* name = list; *name != '\0'; name += std::strlen(name) + 1) {
      CLogFile::Printf(g_pLogFile, 3, "\t%s", name);
      if (chosen == nullptr && std::strcmp(name, kPreferredDevice) == 0) {
        chosen = name;
      }
    }
  }
  if (chosen == nullptr) {
    chosen = m_al.alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
  }
  CLogFile::Printf(g_pLogFile, 3, "Selected %s", chosen ? chosen : "");

  // 4.-7. Device, context, sources.
  m_device = m_al.alcOpenDevice(chosen);
  m_context = m_device ? m_al.alcCreateContext(m_device, nullptr) : nullptr;
  if (m_context != nullptr && m_al.alcMakeContextCurrent(m_context)) {
    const ALenum names[3] = {AL_VENDOR, AL_RENDERER, AL_VERSION};
    const char* labels[3] = {"AL_VENDOR", "AL_RENDERER", "AL_VERSION"};
    for (int i = 0; i < 3; ++i) {
      if (const ALchar* text = m_al.alGetString(names[i])) {
        CLogFile::Printf(g_pLogFile, 3, "%s: %s", labels[i], text);
      }
    }
    // Clears an error left by the calls above, which GenerateSource would otherwise take for its
    // own failure.
    m_al.alGetError();
    // Sources fill the slots from 0 without gaps, which lets HasSource test an index against the
    // count alone.
    while (m_sourceCount < kMaxSlots && GenerateSource(&m_slots[m_sourceCount].source)) {
      ++m_sourceCount;
    }
    // The streamed music and videos need sources of their own: as many as the library has
    // no more of go back.
    ALuint spare[kStreamSources] = {};
    int spares = 0;
    while (spares < kStreamSources && GenerateSource(&spare[spares])) {
      ++spares;
    }
    // The spares were only a test of how many more sources can be had, so they go back at once for
    // the streams to take.
    m_al.alDeleteSources(spares, spare);
    // Gives back one slot for each spare that was missing. A library with 258 sources fills 256
    // slots and yields 2 spares, so 2 slots go and 254 remain; one with 32 ends at 28.
    for (int i = spares; i < kStreamSources && m_sourceCount > 0; ++i) {
      SSoundSlot& slot = m_slots[--m_sourceCount];
      m_al.alDeleteSources(1, &slot.source);
      slot = SSoundSlot{};
    }
    CLogFile::Printf(g_pLogFile, 3, "%d channels", m_sourceCount);
    // With this model, gain falls in a straight line between the reference and maximum distances
    // that SetSpatial sends.
    m_al.alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    m_enabled = 1;
  } else {
    // A context that was created but could not be made current is destroyed before its device is
    // closed.
    if (m_context != nullptr) {
      m_al.alcDestroyContext(m_context);
      m_context = nullptr;
    }
    if (m_device != nullptr) {
      m_al.alcCloseDevice(m_device);
      m_device = nullptr;
    }
    CLogFile::Printf(g_pLogFile, 1, "No sound output could be opened: the game runs silent");
  }

  // 8. The listener record, also when disabled.
  m_listener = SSoundListener{};
  for (SDeviceWave*& wave : m_debugWaves) {
    wave = nullptr;
  }
  return m_enabled != 0;
}

bool CSoundDevice::GenerateSource(ALuint* source) {
  *source = 0;
  m_al.alGenSources(1, source);
  // OpenAL reports failure through its error state, and reading it also clears it, so the failed
  // attempt that ends a loop in Init leaves no error behind.
  if (m_al.alGetError() != AL_NO_ERROR || *source == 0) {
    *source = 0;
    return false;
  }
  return true;
}

void CSoundDevice::Shutdown() {
  if (!m_enabled) {
    return;
  }
  // Runs while the waves still exist, because freeing a slot lowers the use count inside its wave.
  StopAll();
  for (SDeviceWave*& wave : m_debugWaves) {
    if (wave != nullptr) {
      DeleteWave(wave);
      wave = nullptr;
    }
  }
  m_listener = SSoundListener{};
  // Held slots, which StopAll passed over, lose their sources here as well.
  for (int i = 0; i < m_sourceCount; ++i) {
    m_al.alDeleteSources(1, &m_slots[i].source);
    m_slots[i] = SSoundSlot{};
  }
  m_sourceCount = 0;
  m_activeSlots = 0;
  // The sources had to be deleted while the context was current. Now it is released, then
  // destroyed, and the device is closed last.
  m_al.alcMakeContextCurrent(nullptr);
  m_al.alcDestroyContext(m_context);
  m_al.alcCloseDevice(m_device);
  m_context = nullptr;
  m_device = nullptr;
  // Cleared last, because StopAll and DeleteWave above do their OpenAL work only while the device
  // is enabled.
  m_enabled = 0;
}

SDeviceWave* CSoundDevice::LoadWave(const char* name, std::vector<std::uint8_t>* samples) {
  if (!m_enabled || name == nullptr) {
    return nullptr;
  }
  const std::string path = WavePath(name);
  CResourcePack* pack = CResourcePack::GetGlobal();
  int length = 0;
  void* image = pack ? pack->ReadWholeFile(path.c_str(), &length) : nullptr;
  if (image == nullptr) {
    return nullptr;
  }
  SWaveFile file;
  SDeviceWave* wave = nullptr;
  if (ReadWaveFile(image, std::uint32_t(length), path.c_str(), &file)) {
    wave = new SDeviceWave;
    wave->format = file.format;
    wave->dataSize = file.dataSize;
    const bool mono = file.format.channels == 1;
    // Any depth other than 8 bits is passed as 16, and any channel count other than 1 as stereo.
    // OpenAL places only mono buffers in space, so a 3D sound needs a mono file.
    const ALenum format = file.format.bitsPerSample == 8
                              ? (mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8)
                              : (mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    // Drops older errors, so that the check below speaks only for the two buffer calls.
    m_al.alGetError();
    m_al.alGenBuffers(1, &wave->buffer);
    m_al.alBufferData(wave->buffer, format, file.data, ALsizei(file.dataSize),
                      ALsizei(file.format.samplesPerSecond));
    if (m_al.alGetError() != AL_NO_ERROR) {
      CLogFile::Printf(g_pLogFile, 0, "Wave file %s refused: OpenAL took no buffer from it",
                       path.c_str());
      m_al.alDeleteBuffers(1, &wave->buffer);
      delete wave;
      wave = nullptr;
    } else if (samples != nullptr) {
      // Copied before the file image is freed below, and only on success; a refused wave leaves
      // the caller's vector untouched.
      samples->assign(file.data, file.data + file.dataSize);
    }
  }
  // OpenAL took its own copy of the samples, so the image can go whether or not a wave was made.
  PHeapManager::Free(image);
  return wave;
}

SDeviceWave* CSoundDevice::CreateWaveFromMemory(const void*, std::uint32_t) { return nullptr; }

void CSoundDevice::DeleteWave(SDeviceWave* wave) {
  if (wave == nullptr) {
    return;
  }
  // After Shutdown the buffer went with the device; the record is freed all the same.
  if (m_enabled) {
    m_al.alDeleteBuffers(1, &wave->buffer);
  }
  // The use count is not looked at, so the caller must first make sure that no slot still points
  // to this wave.
  delete wave;
}

int CSoundDevice::Play(SDeviceWave* wave, int flags) {
  if (!m_enabled || wave == nullptr) {
    return -1;
  }
  for (int i = 0; i < m_sourceCount; ++i) {
    SSoundSlot& slot = m_slots[i];
    if (slot.wave != nullptr) {
      continue;
    }
    const bool loop = (flags & kPlayLoop) != 0;
    // kPlayLoop has the same bit as kSounding, so looping is kept in a bit of its own. Flags 5
    // (loop and 3D) give bits 0, 2, 16 and 17; bit 0 is set for a one-shot too.
    slot.flags = std::uint32_t(flags) | kSounding | kInUse | (loop ? kLooping : 0u);
    slot.wave = wave;
    ++wave->useCount;
    slot.gain = 0.0f;
    slot.pitch = 1.0f;
    slot.gainFactor = 1.0f;
    m_al.alSourcei(slot.source, AL_BUFFER, ALint(wave->buffer));
    m_al.alSourcei(slot.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Starts silent, which gives the caller time to place the sound before SetGain makes it
    // audible.
    m_al.alSourcef(slot.source, AL_GAIN, 0.0f);
    m_al.alSourcef(slot.source, AL_PITCH, 1.0f);
    m_al.alSourcePlay(slot.source);
    ++m_activeSlots;
    return i;
  }
  return -1;
}

void CSoundDevice::Hold(int index) {
  // No enabled check is needed: only the record changes, and the source count is 0 while disabled.
  if (HasSource(index)) {
    m_slots[index].flags |= kHeld;
  }
}

void CSoundDevice::Unhold(int index) {
  if (HasSource(index)) {
    // Does not free the slot. If the sound ended while held, Update no longer looks at it, so
    // StopSlot must follow.
    m_slots[index].flags &= ~kHeld;
  }
}

void CSoundDevice::SetPaused(int index, int paused) {
  if (!m_enabled || !HasSource(index)) {
    return;
  }
  SSoundSlot& slot = m_slots[index];
  if (paused) {
    slot.flags |= kPaused;
    m_al.alSourcePause(slot.source);
  } else {
    slot.flags &= ~kPaused;
    m_al.alSourcePlay(slot.source);
  }
}

// Ignores the held flag, which its callers test first.
void CSoundDevice::FreeSlot(SSoundSlot& slot) {
  m_al.alSourcei(slot.source, AL_LOOPING, AL_FALSE);
  m_al.alSourceStop(slot.source);
  // A free slot has nothing to let go: the active count only counts slots with a wave.
  if (slot.wave != nullptr) {
    --slot.wave->useCount;
    --m_activeSlots;
  }
  // Comes after the use count is lowered, which still needs the wave pointer. Clearing that
  // pointer is what offers the slot to Play again.
  slot.flags = 0;
  slot.wave = nullptr;
}

void CSoundDevice::StopSlot(int index) {
  if (!m_enabled || !HasSource(index) || (m_slots[index].flags & kHeld) != 0) {
    return;
  }
  FreeSlot(m_slots[index]);
}

void CSoundDevice::StopAll() {
  if (!m_enabled) {
    return;
  }
  for (int i = 0; i < m_sourceCount; ++i) {
    if ((m_slots[i].flags & kHeld) == 0) {
      FreeSlot(m_slots[i]);
    }
  }
}

void CSoundDevice::SetSpatial(int index, int mode, const float position[3], float minDistance,
                              float maxDistance) {
  if (!m_enabled || !HasSource(index) || m_slots[index].wave == nullptr) {
    return;
  }
  SSoundSlot& slot = m_slots[index];
  // The position is read only in mode 0. In other modes the source sits at the origin relative to
  // the listener and moves along with it.
  if (mode == 0) {
    std::memcpy(slot.position, position, sizeof slot.position);
  } else {
    slot.position[0] = slot.position[1] = slot.position[2] = 0.0f;
  }
  m_al.alSource3f(slot.source, AL_POSITION, slot.position[0], slot.position[1], slot.position[2]);
  m_al.alSourcei(slot.source, AL_SOURCE_RELATIVE, mode == 0 ? AL_FALSE : AL_TRUE);
  // With distances 30 and 50 the reference is 31, so a source 40.5 away plays at half its gain: 1
  // - 9.5 / 19.
  m_al.alSourcef(slot.source, AL_REFERENCE_DISTANCE, minDistance + 1.0f);
  m_al.alSourcef(slot.source, AL_MAX_DISTANCE, maxDistance);
}

void CSoundDevice::SetGain(int index, float gain) {
  if (!m_enabled || !HasSource(index)) {
    return;
  }
  SSoundSlot& slot = m_slots[index];
  slot.gain = gain;
  if (slot.wave != nullptr) {
    const float sent = gain * slot.gainFactor;
    // The floor applies to the product: 0.0005 is sent as 0, while exactly 0.001 passes. The slot
    // keeps the gain as it was given.
    m_al.alSourcef(slot.source, AL_GAIN, sent < kGainFloor ? 0.0f : sent);
  }
}

void CSoundDevice::SetPitch(int index, float pitch) {
  if (!m_enabled || !HasSource(index)) {
    return;
  }
  SSoundSlot& slot = m_slots[index];
  // The stored pitch is the last one sent, which Play ensures by setting both to 1, so an equal
  // value can be skipped.
  if (slot.wave != nullptr && pitch != slot.pitch) {
    slot.pitch = pitch;
    m_al.alSourcef(slot.source, AL_PITCH, pitch);
  }
}

bool CSoundDevice::IsSounding(int index) const {
  // Stays true while paused, and after the end of a sound until the next Update notices it.
  return m_enabled && HasSource(index) && (m_slots[index].flags & kSounding) != 0;
}

void CSoundDevice::Update() {
  if (!m_enabled) {
    return;
  }
  // The listener: "at" mirrored in x and z, "up" always straight up.
  const SSoundListener& l = m_listener;
  m_al.alListenerfv(AL_POSITION, l.position);
  // The default "at" of 0, 0, 1 becomes 0, 0, -1, OpenAL's own default facing.
  const ALfloat orientation[6] = {-l.at[0], l.at[1], -l.at[2], 0.0f, 1.0f, 0.0f};
  m_al.alListenerfv(AL_ORIENTATION, orientation);
  if (m_activeSlots == 0) {
    return;
  }
  for (int i = 0; i < m_sourceCount; ++i) {
    SSoundSlot& slot = m_slots[i];
    if ((slot.flags & kSounding) == 0 || (slot.flags & kPaused) != 0) {
      continue;
    }
    ALint state = 0;
    m_al.alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    // A looping source does not reach this state by itself, so its slot lasts until it is stopped.
    if (state != AL_STOPPED) {
      continue;
    }
    m_al.alSourcei(slot.source, AL_LOOPING, AL_FALSE);
    m_al.alSourceStop(slot.source);
    // Also cleared on a held slot, so its end is handled once. Such a slot keeps its wave and
    // still counts as active.
    slot.flags &= ~kSounding;
    if ((slot.flags & kHeld) == 0) {
      if (slot.wave != nullptr) {
        --slot.wave->useCount;
        --m_activeSlots;
      }
      slot.flags = 0;
      slot.wave = nullptr;
    }
  }
}

int CSoundDevice::PlayDebugSound(int which) {
  if (which < 0 || which >= kDebugWaves) {
    return -1;
  }
  // Play itself answers -1 for a missing wave or a disabled device.
  return Play(m_debugWaves[which], 0);
}
