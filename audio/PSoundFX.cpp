/*
 * Turns an effect's own volume, pitch, loop flag and play request into settings of its virtual
 * voice. Setters store a value and then call ApplyVolume or ApplyPitch, which combine it with the
 * shared global gains and pass the result to the voice. Binding a voice info loads the volume,
 * pitch range and distances from it. Release must run before the effect is deleted, since the
 * destructor gives back just the wave.
 */
#include "audio/PSoundFX.h"

#include "audio/PVoiceInfo.h"
#include "audio/rw/RwaVirtualVoice.h"
#include "audio/rw/RwaWave.h"
#include "core/PRandom.h"
#include "engine/PSettings.h"

namespace {

float g_effectGain = 0.0f;
float g_pitchFactor = 1.0f;

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace

float GetGlobalEffectGain() { return g_effectGain; }
// Only stores the gain: a voice keeps its old volume until its effect runs ApplyVolume again. The
// pitch factor works the same way with ApplyPitch.
void SetGlobalEffectGain(float gain) { g_effectGain = gain; }
float GetGlobalPitchFactor() { return g_pitchFactor; }
void SetGlobalPitchFactor(float factor) { g_pitchFactor = factor; }

PSoundFX::PSoundFX(RwaVirtualVoice* voice, RwaOsWave* wave, const char* name)
    : m_wave(wave), m_name(name), m_voice(voice) {
  if (m_wave != nullptr) {
    m_wave->AddRef();
  }
  // Read before ApplyPitch, which overwrites the voice's pitch with one that includes the global
  // factor.
  m_basePitch = m_voice ? m_voice->GetPitch() : 1.0f;
  m_currentPitch = m_basePitch;
  if (m_voice != nullptr) {
    ApplyPitch();
  }
}

// An effect without a wave (no sound device, or a missing file) goes silently: the missing
// device was logged once when it was opened.
PSoundFX::~PSoundFX() {
  if (m_wave != nullptr) {
    m_wave->Release();
  }
}

void PSoundFX::Release() {
  if (m_voice != nullptr) {
    if (GetGlobalEffectGain() != 0.0f && m_loop && m_voice->IsPlaying()) {
      m_voice->SetPlaying(0);
      m_playRequest = 0;
    }
    m_voice->Release();
    // Cleared so that later requests are ignored and a second Release does nothing.
    m_voice = nullptr;
  }
  if (m_voiceInfo != nullptr) {
    m_voiceInfo->RemoveSoundFX(this);
    m_voiceInfo = nullptr;
  }
}

void PSoundFX::SetVoiceInfo(PVoiceInfo* voiceInfo) {
  m_voiceInfo = voiceInfo;
  // Null only clears the pointer; volume, pitch and distances stay as they were.
  if (voiceInfo == nullptr) {
    return;
  }
  voiceInfo->AddSoundFX(this);
  SetVolume(voiceInfo->GetVolume());
  m_relativeMinPitch = voiceInfo->GetRelativeMinPitch();
  m_relativeMaxPitch = voiceInfo->GetRelativeMaxPitch();
  // Drawn from the base pitch, not the current one, so repeated draws don't add up: base 2.0 and
  // range 0.9 to 1.1 give 1.8 to 2.2 each time.
  m_currentPitch = RandomFloat(m_relativeMinPitch, m_relativeMaxPitch) * m_basePitch;
  ApplyPitch();
  // Needed although SetVolume was called: that does nothing when the volume is unchanged, such as
  // 1.0 on a new effect.
  ApplyVolume();
  if (m_voice != nullptr) {
    m_voice->SetMinDistance(voiceInfo->GetMinDistance());
    m_voice->SetMaxDistance(voiceInfo->GetMaxDistance());
  }
}

void PSound3DFX::SetVoiceInfo(PVoiceInfo* voiceInfo) {
  PSoundFX::SetVoiceInfo(voiceInfo);
  if (voiceInfo != nullptr && m_voice != nullptr) {
    m_voice->SetMinDistance(voiceInfo->GetMinDistance());
    m_voice->SetMaxDistance(voiceInfo->GetMaxDistance());
  }
}

void PSoundFX::SetPlay(int value) {
  if (m_voice == nullptr || GetGlobalEffectGain() == 0.0f) {
    return;
  }
  if (m_loop) {
    // Compared as on or off, so a repeated start, even with another nonzero value, doesn't restart
    // the loop.
    if ((value != 0) != (m_voice->IsPlaying() != 0)) {
      m_voice->SetPlaying(value);
    }
  } else if (value != 0) {
    if (m_relativeMinPitch != m_relativeMaxPitch) {
      m_currentPitch = RandomFloat(m_relativeMinPitch, m_relativeMaxPitch) * m_basePitch;
      ApplyPitch();
    }
    m_voice->SetPlaying(value);
  }
  // Also stored when a one-shot ignores 0, so GetPlay can return 0 while the voice still sounds.
  // With an effect gain of 0 the old request stays.
  m_playRequest = value;
}

bool PSoundFX::IsPlaying() const { return m_voice != nullptr && m_voice->IsPlaying(); }

void PSoundFX::SetVolume(float volume) {
  if (volume != m_volume) {
    m_volume = volume;
    ApplyVolume();
  }
}

void PSoundFX::SetLoop(int loop) {
  m_loop = loop;
  if (m_voice != nullptr) {
    m_voice->SetLoop(loop);
  }
}

// Replaces the current pitch exactly, without a random part, until the next draw. Without a voice
// only the base changes.
void PSoundFX::SetPitch(float pitch) {
  m_basePitch = pitch;
  if (m_voice != nullptr) {
    m_currentPitch = pitch;
    ApplyPitch();
  }
}

void PSoundFX::SetRelativePitchRange(float minimum, float maximum) {
  m_relativeMinPitch = minimum;
  m_relativeMaxPitch = maximum;
  if (m_voice != nullptr) {
    m_currentPitch = RandomFloat(minimum, maximum) * m_basePitch;
    ApplyPitch();
  }
}

void PSoundFX::SetFlags(int flags) {
  // Both results depend on the flags, so a change sends both to the voice again.
  if (flags != m_flags) {
    m_flags = flags;
    ApplyVolume();
    ApplyPitch();
  }
}

void PSoundFX::SetFollowGlobalPitch(int on) {
  SetFlags(on ? (m_flags | kFollowGlobalPitch) : (m_flags & ~kFollowGlobalPitch));
}

void PSoundFX::SetMuted(int on) { SetFlags(on ? (m_flags | kMuted) : (m_flags & ~kMuted)); }

void PSoundFX::SetVoiceSound(int on) {
  m_voiceSound = on;
  ApplyVolume();
}

void PSoundFX::SetPosition(const PVec3& position) {
  if (m_voice != nullptr) {
    m_voice->SetPosition(position);
  }
}

void PSoundFX::SetMinDistance(float distance) {
  if (m_voice != nullptr) {
    m_voice->SetMinDistance(distance);
  }
}

void PSoundFX::SetMaxDistance(float distance) {
  if (m_voice != nullptr) {
    m_voice->SetMaxDistance(distance);
  }
}

float PSoundFX::GetMinDistance() const { return m_voice ? m_voice->GetMinDistance() : 0.0f; }

float PSoundFX::GetMaxDistance() const { return m_voice ? m_voice->GetMaxDistance() : 0.0f; }

void PSoundFX::ApplyVolume() {
  if (m_voice == nullptr) {
    return;
  }
  float volume;
  // Muting comes before either gain and leaves m_volume alone, so unmuting brings the volume back.
  // Unmuted, 0.8 with an effect gain of 0.5 gives 0.4.
  if (m_flags & kMuted) {
    volume = 0.0f;
  } else if (m_voiceSound) {
    volume = GetSettings()->GetVoiceGain() * m_volume;
  } else {
    volume = m_volume * GetGlobalEffectGain();
  }
  m_voice->SetVolume(Clamp01(volume));
}

void PSoundFX::ApplyPitch() {
  if (m_voice == nullptr) {
    return;
  }
  const float factor = (m_flags & kFollowGlobalPitch) ? GetGlobalPitchFactor() : 1.0f;
  // The factor isn't stored in m_currentPitch, so applying it again doesn't multiply it twice, and
  // GetPitch returns the pitch without it.
  m_voice->SetPitch(m_currentPitch * factor);
}

PString PSoundFX::Describe() const {
  PString text;
  text.AppendFormat("PSoundFX wavFile '%s' voiceInfo '%s'.", m_name.c_str(),
                    m_voiceInfo ? m_voiceInfo->GetName() : "NULL");
  return text;
}
