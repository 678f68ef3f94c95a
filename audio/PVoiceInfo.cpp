/*
 * Keeps a named set of sound settings and the list of effects that share them, and hands out an
 * idle effect to play. The pitch and distance setters only change this object's fields; listed
 * effects hear of a change when UpdateSounds runs. Effects are listed twice, in one flat list for
 * settings and in one list per pool index for choosing, and AddSoundFX and RemoveSoundFX keep the
 * two in step. PlayRandomSound takes its effect from GetFreeSoundFX, which looks for an idle one
 * before it asks the audio master for another.
 */
#include "audio/PVoiceInfo.h"

#include <algorithm>

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/CLogFile.h"
#include "core/PRandom.h"
#include "engine/PNodeDescription.h"

namespace {

// The attribute rows' range rules: the value becomes both ends only when it would cross the
// other end.
void SetMaxDistanceAttr(PVoiceInfo& v, float d) { v.SetMaxDistanceValue(d); }
void SetMinDistanceAttr(PVoiceInfo& v, float d) { v.SetMinDistance(d); }
void SetMaxPitchAttr(PVoiceInfo& v, float p) { v.SetRelativeMaxPitch(p); }
void SetMinPitchAttr(PVoiceInfo& v, float p) { v.SetRelativeMinPitch(p); }
void AppendWave(PVoiceInfo& v, const char* name) { v.GetWavePool().Add(name); }

}  // namespace

PNODE_DESCRIPTION(PVoiceInfo) {
  using T = PVoiceInfo;
  // MaxDistance has two rules. On a range of 30 to 50 the value 40 gives 30 to 40 through the
  // attribute row, but 40 to 40 through the script action of the same name, which binds
  // SetMaxDistance directly.
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::GetMaxDistance, &SetMaxDistanceAttr>("MaxDistance").Listed(0),
      Attr::Float<&T::GetMinDistance, &SetMinDistanceAttr>("MinDistance").Listed(1),
      Attr::Float<&T::GetRelativeMaxPitch, &SetMaxPitchAttr>("RelativeMaxPitch").Listed(2),
      Attr::Float<&T::GetRelativeMinPitch, &SetMinPitchAttr>("RelativeMinPitch").Listed(3),
      Attr::Float<&T::GetVolume, &T::SetVolume>("Volume").Listed(4),
      Attr::Bool<&T::GetIsDreiD, &T::SetIsDreiD>("IsDreiD").Listed(5),
      Attr::StringList<&T::m_wavePool, &AppendWave>("WavePool").Listed(6),
      Script::Action<&T::DumpActiveSounds>("DumpActiveSounds"),
      Script::Action<&T::SetWavePool>("SetWavePool"),
      Script::Method<&T::GetWavePool>("GetWavePool"),
      Script::Action<&T::SetRelativePitch>("SetRelativePitch"),
      Script::Action<&T::SetRelativePitchRange>("SetRelativePitchRange"),
      Script::Method<&T::GetRelativeMinPitch>("GetRelativeMinPitch"),
      Script::Method<&T::GetRelativeMaxPitch>("GetRelativeMaxPitch"),
      Script::Action<&T::SetRelativeMinPitch>("SetRelativeMinPitch"),
      Script::Action<&T::SetRelativeMaxPitch>("SetRelativeMaxPitch"),
      Script::Action<&T::SetMinDistance>("SetMinDistance"),
      Script::Action<&T::SetMaxDistance>("SetMaxDistance"),
      Script::Action<&T::SetDistanceRange>("SetDistanceRange"),
      Script::Method<&T::GetMinDistance>("GetMinDistance"),
      Script::Method<&T::GetMaxDistance>("GetMaxDistance"),
      Script::Method<&T::GetIsDreiD>("GetIsDreiD"),
      Script::Action<&T::SetIsDreiD>("SetIsDreiD"),
      Script::Action<&T::SetVolume>("SetVolume"),
      Script::Method<&T::GetVolume>("GetVolume"),
      Script::Action<&T::UpdateSounds>("UpdateSounds"),
  };
  static constexpr PClassDescription kDescription{.typeName = "VoiceInfo", .rows = kRows};
};
PNODE_DEFINE(PVoiceInfo);

void PVoiceInfo::SetWavePool(int index, const char* name) {
  // The bound is the pool's current count, so this cannot extend the pool. Effects already listed
  // under the index stay there after the name changes.
  if (index >= 0 && index < m_wavePool.GetCount()) {
    m_wavePool.SetAt(index, name);
  }
}

void PVoiceInfo::SetRelativePitch(float pitch) { SetRelativePitchRange(pitch, pitch); }

// No ordering check here: the single-ended setters order the ends before they call this, while a
// direct caller must pass them in order.
void PVoiceInfo::SetRelativePitchRange(float minimum, float maximum) {
  m_relativeMinPitch = minimum;
  m_relativeMaxPitch = maximum;
}

void PVoiceInfo::SetDistanceRange(float minimum, float maximum) {
  // The minimum is raised first because the maximum is then compared with the raised value: 0 and
  // 0.05 become 0.1 and 0.1, and 30 and 20 become 30 and 30.
  m_minDistance = std::max(minimum, kMinimumDistance);
  m_maxDistance = std::max(maximum, m_minDistance);
}

void PVoiceInfo::SetRelativeMinPitch(float pitch) {
  // With a range of 0.9 to 1.1, a new minimum of 1.2 gives 1.2 to 1.2, while 1.0 gives 1.0 to 1.1.
  SetRelativePitchRange(pitch, m_relativeMaxPitch < pitch ? pitch : m_relativeMaxPitch);
}

void PVoiceInfo::SetRelativeMaxPitch(float pitch) {
  SetRelativePitchRange(m_relativeMinPitch > pitch ? pitch : m_relativeMinPitch, pitch);
}

void PVoiceInfo::SetMinDistance(float distance) {
  // From 30 to 50, a minimum of 60 moves both ends to 60, and a minimum of 0 ends as 0.1 to 50
  // through the floor in SetDistanceRange.
  SetDistanceRange(distance, m_maxDistance < distance ? distance : m_maxDistance);
}

void PVoiceInfo::SetMaxDistance(float distance) {
  // Only a value at or above the current maximum keeps the minimum: from 30 to 50, 60 gives 30 to
  // 60.
  if (distance >= m_maxDistance) {
    SetDistanceRange(m_minDistance, distance);
  } else {
    SetDistanceRange(distance, distance);
  }
}

void PVoiceInfo::SetMaxDistanceValue(float distance) {
  // From 30 to 50, 40 gives 30 to 40 and 20 gives 20 to 20. A value under 0.1 ends as 0.1 for
  // both.
  if (m_minDistance > distance) {
    SetDistanceRange(distance, distance);
  } else {
    SetDistanceRange(m_minDistance, distance);
  }
}

void PVoiceInfo::UpdateSounds() {
  // Walks the flat list, so effects whose name is not in the pool get the settings too.
  for (PSoundFX* effect : m_effects) {
    effect->SetVolume(m_volume);
    effect->SetRelativePitchRange(m_relativeMinPitch, m_relativeMaxPitch);
    if (effect->Is3D() == 1) {
      effect->SetMinDistance(m_minDistance);
      effect->SetMaxDistance(m_maxDistance);
    }
  }
}

void PVoiceInfo::DumpActiveSounds() {
  int playing = 0;
  for (PSoundFX* effect : m_effects) {
    playing += effect->IsPlaying() ? 1 : 0;
  }
  (void)playing;
}

PString PVoiceInfo::GetRandomWaveName() const {
  const int count = m_wavePool.GetCount();
  // The empty pool must leave here, since the random index below needs at least one entry.
  if (count == 0) {
    CLogFile::Printf(g_pLogFile, 1, "Voice info %s has no waves", GetName());
    return PString();
  }
  return m_wavePool[RandomInt(0, count)];
}

void PVoiceInfo::AddSoundFX(PSoundFX* effect) {
  // Joins the flat list before the pool lookup, so an effect with an unknown name still gets its
  // settings from UpdateSounds, though GetFreeSoundFX will not pick it.
  m_effects.push_back(effect);
  const int index = m_wavePool.Find(effect->GetName().c_str());
  if (index < 0) {
    CLogFile::Printf(g_pLogFile, 1, "Voice info %s: wave %s is not in its pool", GetName(),
                     effect->GetName().c_str());
    return;
  }
  if (int(m_waveEffects.size()) <= index) {
    // Grows the lists up to this index. For index 3 on an empty vector, 0 to 2 get empty lists,
    // and CreateSoundFXs then counts those entries as already having one.
    m_waveEffects.resize(std::size_t(index) + 1);
  }
  m_waveEffects[std::size_t(index)].push_back(effect);
}

void PVoiceInfo::RemoveSoundFX(PSoundFX* effect) {
  auto drop = [effect](std::vector<PSoundFX*>& list) {
    const auto at = std::find(list.begin(), list.end(), effect);
    if (at != list.end()) {
      list.erase(at);
    }
  };
  drop(m_effects);
  // Searches every list instead of looking the name up, so removal still works after SetWavePool
  // has renamed an entry. Emptied lists stay, because their position is the pool index.
  for (std::vector<PSoundFX*>& list : m_waveEffects) {
    drop(list);
  }
}

void PVoiceInfo::CreateSoundFXs() {
  // The start index is read once, before the loop, so lists added while it runs do not make it
  // skip entries.
  for (int i = int(m_waveEffects.size()); i < m_wavePool.GetCount(); ++i) {
    if (PSoundFX* effect = GetAudioMaster()->GetSoundFX(m_wavePool[i].c_str(), m_is3D)) {
      effect->SetVoiceInfo(this);
    }
  }
}

PSoundFX* PVoiceInfo::GetFreeSoundFX(int create) {
  // At most one idle effect of each pool entry, the first of its list.
  static std::vector<PSoundFX*> candidates;
  // The vector is static to reuse its storage between calls, so what the last call left must be
  // cleared first.
  candidates.clear();
  for (const std::vector<PSoundFX*>& list : m_waveEffects) {
    const auto idle =
        std::find_if(list.begin(), list.end(), [](PSoundFX* e) { return !e->IsPlaying(); });
    if (idle != list.end()) {
      candidates.push_back(*idle);
    }
  }
  if (!candidates.empty()) {
    // The draw is among pool entries, not effects: if entry 0 has three idle effects and entry 2
    // has one, there are two candidates.
    return candidates[std::size_t(RandomInt(0, int(candidates.size())))];
  }
  if (!create) {
    return nullptr;
  }
  const int poolSize = m_wavePool.GetCount();
  if (poolSize == 0) {
    CLogFile::Printf(g_pLogFile, 1, "Voice info %s has no waves to play", GetName());
    return nullptr;
  }
  // Reached when no listed effect is idle. The draw covers the whole pool, so the wave may be one
  // that is already playing.
  const PString& name = m_wavePool[RandomInt(0, poolSize)];
  PSoundFX* effect = GetAudioMaster()->CreateSoundFX(name.c_str(), m_is3D, 0);
  if (effect != nullptr) {
    effect->SetVoiceInfo(this);
  }
  return effect;
}

void PVoiceInfo::PlayRandomSound() {
  if (PSoundFX* effect = GetFreeSoundFX(1)) {
    effect->SetPlay(1);
  } else {
    CLogFile::Printf(g_pLogFile, 1, "Voice info %s: no sound effect to play", GetName());
  }
}

const std::vector<PSoundFX*>& PVoiceInfo::GetWaveSoundFXs(int index) const {
  // The static empty list gives the returned reference something lasting to point to. A reference
  // to a real list must not be kept across AddSoundFX, whose resize may move the lists.
  static const std::vector<PSoundFX*> kNone;
  return index >= 0 && index < int(m_waveEffects.size()) ? m_waveEffects[std::size_t(index)]
                                                         : kNone;
}
