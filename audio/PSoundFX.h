#pragma once
#include "core/PString.h"
#include "core/PVector.h"

class PVoiceInfo;
class RwaOsWave;
class RwaVirtualVoice;

// The gains every sound effect follows, set by the audio master: the effect gain (0 until the
// master's first sound gain, then half of it; while it is exactly 0 play requests do nothing)
// and the pitch factor (1.0) that effects following the global pitch multiply in.
float GetGlobalEffectGain();
void SetGlobalEffectGain(float gain);
float GetGlobalPitchFactor();
void SetGlobalPitchFactor(float factor);

// One playable instance of one wave on its own virtual voice: its volume, pitch and pitch
// range, loop flag and play request, turned into voice settings through the global gains. An
// effect without a voice (its wave could not be loaded) ignores every play, volume and pitch
// request. The audio master creates and owns the effects.
class PSoundFX {
 public:
  // Flags.
  static constexpr int kFollowGlobalPitch = 1 << 0;
  static constexpr int kMuted = 1 << 1;

  // Takes a reference to the wave (may be null) and the voice (owned, may be null); the base
  // pitch is the voice's.
  PSoundFX(RwaVirtualVoice* voice, RwaOsWave* wave, const char* name);
  PSoundFX(const PSoundFX&) = delete;
  PSoundFX& operator=(const PSoundFX&) = delete;
  // Releases the wave reference; the voice goes with Release.
  virtual ~PSoundFX();

  // Binds the effect to the definition: volume, pitch range (a new random pitch) and, with a
  // voice, the distance range come from it.
  virtual void SetVoiceInfo(PVoiceInfo* voiceInfo);
  virtual int Is3D() const { return 0; }

  // A sounding loop stops; the voice is deleted and the effect leaves its voice info.
  void Release();

  // Starts or stops the effect: nothing while the global effect gain is 0; a loop starts or
  // stops when the value differs from its state; a one-shot ignores 0 (it plays to its end)
  // and restarts on any other value, with a new random pitch when its range is not one value.
  void SetPlay(int value);
  bool IsPlaying() const;
  int GetPlay() const { return m_playRequest; }

  void SetVolume(float volume);
  float GetVolume() const { return m_volume; }
  void SetLoop(int loop);
  int GetLoop() const { return m_loop; }
  void SetPitch(float pitch);
  float GetPitch() const { return m_currentPitch; }
  void SetRelativePitchRange(float minimum, float maximum);
  float GetRelativeMinPitch() const { return m_relativeMinPitch; }
  float GetRelativeMaxPitch() const { return m_relativeMaxPitch; }
  void SetFlags(int flags);
  int GetFlags() const { return m_flags; }
  void SetFollowGlobalPitch(int on);
  void SetMuted(int on);
  // The volume follows the settings' voice gain in place of the effect gain.
  void SetVoiceSound(int on);

  void SetPosition(const PVec3& position);
  void SetMinDistance(float distance);
  void SetMaxDistance(float distance);
  // 0 without a voice.
  float GetMinDistance() const;
  float GetMaxDistance() const;

  // The volume the voice gets: 0 when muted, else the volume times the effect gain (or the
  // settings' voice gain), clamped to 0..1.
  void ApplyVolume();
  // The current pitch, times the global pitch factor when the effect follows it.
  void ApplyPitch();

  PString GetName() const { return m_name; }
  // "PSoundFX wavFile '<name>' voiceInfo '<voice info name or NULL>'."
  PString Describe() const;

  RwaVirtualVoice* GetVoice() const { return m_voice; }
  RwaOsWave* GetWave() const { return m_wave; }
  PVoiceInfo* GetVoiceInfo() const { return m_voiceInfo; }

 protected:
  RwaOsWave* m_wave = nullptr;
  PString m_name;
  RwaVirtualVoice* m_voice = nullptr;
  PVoiceInfo* m_voiceInfo = nullptr;
  float m_volume = 1.0f;
  float m_basePitch = 1.0f;
  float m_currentPitch = 1.0f;
  float m_relativeMinPitch = 1.0f;
  float m_relativeMaxPitch = 1.0f;
  int m_loop = 0;
  int m_flags = kFollowGlobalPitch;
  int m_voiceSound = 0;
  int m_playRequest = 0;
};

// An effect that plays beside the listener.
class PSound2DFX : public PSoundFX {
 public:
  using PSoundFX::PSoundFX;
};

// An effect placed in the world; binding a voice info sets the voice's distances again.
class PSound3DFX : public PSoundFX {
 public:
  using PSoundFX::PSoundFX;
  void SetVoiceInfo(PVoiceInfo* voiceInfo) override;
  int Is3D() const override { return 1; }
};
