#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <vector>

#include "audio/device/WaveFile.h"

// One wave the device made a buffer for: the format of its file, the slots playing it and its
// OpenAL buffer. Owned by the wave object that asked for it.
struct SDeviceWave {
  SWaveFormat format;
  std::int32_t useCount = 0;
  ALuint buffer = 0;
  std::uint32_t dataSize = 0;
};

// One numbered source of the device.
struct SSoundSlot {
  std::uint32_t flags = 0;
  SDeviceWave* wave = nullptr;  // null: the slot is free
  float gain = 0.0f;
  float pitch = 0.0f;
  float gainFactor = 0.0f;
  ALuint source = 0;
  float position[3] = {};
};

// Where the listener is and how it faces.
struct SSoundListener {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float at[3] = {0.0f, 0.0f, 1.0f};
  float up[3] = {0.0f, 1.0f, 0.0f};
};

// The OpenAL entry points the device calls, so that tests can watch or redirect them (a
// loopback device, a fixed device list). SystemSoundCalls() gives the library's own.
struct SSoundCalls {
  const ALCchar* (*alcGetString)(ALCdevice*, ALCenum);
  ALCdevice* (*alcOpenDevice)(const ALCchar*);
  ALCcontext* (*alcCreateContext)(ALCdevice*, const ALCint*);
  ALCboolean (*alcMakeContextCurrent)(ALCcontext*);
  void (*alcDestroyContext)(ALCcontext*);
  ALCboolean (*alcCloseDevice)(ALCdevice*);
  const ALchar* (*alGetString)(ALenum);
  ALenum (*alGetError)();
  void (*alGenSources)(ALsizei, ALuint*);
  void (*alDeleteSources)(ALsizei, const ALuint*);
  void (*alGenBuffers)(ALsizei, ALuint*);
  void (*alDeleteBuffers)(ALsizei, const ALuint*);
  void (*alBufferData)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei);
  void (*alSourcei)(ALuint, ALenum, ALint);
  void (*alSourcef)(ALuint, ALenum, ALfloat);
  void (*alSource3f)(ALuint, ALenum, ALfloat, ALfloat, ALfloat);
  void (*alSourcePlay)(ALuint);
  void (*alSourcePause)(ALuint);
  void (*alSourceStop)(ALuint);
  void (*alGetSourcei)(ALuint, ALenum, ALint*);
  void (*alListenerfv)(ALenum, const ALfloat*);
  void (*alDistanceModel)(ALenum);
};
const SSoundCalls& SystemSoundCalls();

// The only user of OpenAL: opens an output device, owns up to 256 sources as numbered slots,
// turns ".wav" files into buffers, starts, pauses and stops slots, sets their gain, pitch and
// placement, and once a frame hands OpenAL the listener and frees the slots whose sound
// ended. While it is disabled (no device or context) every operation returns at once: index
// operations give -1 or 0 and LoadWave null. Index -1 is accepted by every slot operation and
// ignored. Main thread only.
class CSoundDevice {
 public:
  static constexpr int kMaxSlots = 256;
  // Sources left to the media graphs, which stream music and video sound through OpenAL too,
  // when the library gives fewer than kMaxSlots and these.
  static constexpr int kStreamSources = 4;
  static constexpr int kDebugWaves = 3;
  // Slot flags.
  static constexpr std::uint32_t kSounding = 1u << 0;
  static constexpr std::uint32_t k3D = 1u << 2;
  static constexpr std::uint32_t kInUse = 1u << 16;
  static constexpr std::uint32_t kLooping = 1u << 17;
  static constexpr std::uint32_t kPaused = 1u << 20;
  static constexpr std::uint32_t kHeld = 1u << 30;
  // Play flags.
  static constexpr int kPlayLoop = 1 << 0;
  static constexpr int kPlay3D = 1 << 2;
  // Gains below this reach OpenAL as 0.
  static constexpr float kGainFloor = 0.001f;

  explicit CSoundDevice(const SSoundCalls& calls = SystemSoundCalls());
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;
  // Shuts down first when still enabled.
  ~CSoundDevice();

  // Opens the device: "Generic Hardware" when the device list has it, else the default
  // output; a context without attributes; as many sources as it gives, up to 256, and fewer
  // when it could not give kStreamSources more. Without a device or context the device
  // stays disabled, which is logged once. The listener record is reset in either case. True
  // when enabled.
  bool Init();
  // When enabled: stops every slot that is not held, deletes the debug waves and the sources,
  // resets the listener record and closes context and device. Disabled afterwards.
  void Shutdown();

  // The wave of the file: name with '/' as '\\' and its extension replaced by ".wav", read
  // through the resource pack. Null when disabled, missing or refused (ReadWaveFile). When
  // samples is given it receives the "data" chunk's bytes.
  SDeviceWave* LoadWave(const char* name, std::vector<std::uint8_t>* samples = nullptr);
  // This platform makes no buffer from a dictionary's wave data: null.
  SDeviceWave* CreateWaveFromMemory(const void* bytes, std::uint32_t size);
  // Deletes the record and, when enabled, the wave's buffer; null is ignored.
  void DeleteWave(SDeviceWave* wave);

  // Starts the wave on the first free slot (flags kPlayLoop, kPlay3D) at gain 0 and pitch 1:
  // its index, or -1 when disabled, the wave is null or every slot is taken.
  int Play(SDeviceWave* wave, int flags);
  // Marks the slot as owned by a voice (only its holder frees it) or not.
  void Hold(int index);
  void Unhold(int index);
  void SetPaused(int index, int paused);
  // Frees a slot that is not held: its source stops and its wave is let go.
  void StopSlot(int index);
  void StopAll();
  // Mode 0 places the source at position; any other mode plays it beside the listener. The
  // reference distance is minDistance + 1, the maximum distance maxDistance.
  void SetSpatial(int index, int mode, const float position[3], float minDistance,
                  float maxDistance);
  // Gain times the slot's gain factor, 0 below 0.001.
  void SetGain(int index, float gain);
  // Sent only when it differs from the slot's pitch.
  void SetPitch(int index, float pitch);
  bool IsSounding(int index) const;
  // The frame step: the listener to OpenAL, then every sounding, unpaused slot whose source
  // stopped is marked silent, and freed unless held.
  void Update();

  // The debug menu's three sounds as 2D one-shots: the slot, or -1 (no wave is set).
  int PlayDebugSound(int which);

  bool IsEnabled() const { return m_enabled != 0; }
  int GetSourceCount() const { return m_sourceCount; }
  int GetActiveSlotCount() const { return m_activeSlots; }
  const SSoundSlot& GetSlot(int index) const { return m_slots[index]; }
  // The listener record (its defaults until Init and after Shutdown).
  SSoundListener* GetListener() { return &m_listener; }

 private:
  bool HasSource(int index) const { return index >= 0 && index < m_sourceCount; }
  // One new source, or false when the library gives none.
  bool GenerateSource(ALuint* source);
  void FreeSlot(SSoundSlot& slot);

  SSoundCalls m_al;
  std::int32_t m_enabled = 0;
  SSoundListener m_listener;
  std::int32_t m_sourceCount = 0;
  std::int32_t m_activeSlots = 0;
  SSoundSlot m_slots[kMaxSlots] = {};
  SDeviceWave* m_debugWaves[kDebugWaves] = {};
  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
};
