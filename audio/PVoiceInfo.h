#pragma once
#include <vector>

#include "core/PStringArray.h"
#include "engine/PNode.h"

class PSoundFX;

// A named sound definition from the configuration list "VoiceInfos": a pool of wave names
// with a volume, a relative pitch range, a distance range and a 3D flag. Gameplay asks it for
// a free effect and plays it, so repeated sounds vary among the waves of the pool and overlap
// on separate voices. It references its effects (the audio master owns them), listed per pool
// entry. Main thread only.
class PVoiceInfo : public PNode {
  PNODE_CLASS(PVoiceInfo, PNode)

 public:
  static constexpr float kMinimumDistance = 0.1f;

  PVoiceInfo() = default;

  // Replaces the pool entry at an existing index; another index is ignored.
  void SetWavePool(int index, const char* name);
  PStringArray& GetWavePool() { return m_wavePool; }
  // Minimum and maximum both.
  void SetRelativePitch(float pitch);
  // Both stored as given.
  void SetRelativePitchRange(float minimum, float maximum);
  float GetRelativeMinPitch() const { return m_relativeMinPitch; }
  float GetRelativeMaxPitch() const { return m_relativeMaxPitch; }
  // The minimum at least 0.1, the maximum at least the minimum.
  void SetDistanceRange(float minimum, float maximum);
  float GetMinDistance() const { return m_minDistance; }
  float GetMaxDistance() const { return m_maxDistance; }
  void SetIsDreiD(int is3D) { m_is3D = is3D; }
  int GetIsDreiD() const { return m_is3D; }
  void SetVolume(float volume) { m_volume = volume; }
  float GetVolume() const { return m_volume; }

  // The range setters of scripts, each keeping a valid range: a new minimum above the maximum
  // (or a new maximum below the minimum) becomes both ends; the script's maximum distance
  // collapses the range onto any value below the current maximum.
  void SetRelativeMinPitch(float pitch);
  void SetRelativeMaxPitch(float pitch);
  void SetMinDistance(float distance);
  void SetMaxDistance(float distance);
  // The attribute's maximum distance: both ends only when the value is below the minimum.
  void SetMaxDistanceValue(float distance);

  // Volume, pitch range and, for 3D effects, the distances into every effect.
  void UpdateSounds();
  // Asks every effect whether it plays; shows nothing.
  void DumpActiveSounds();
  // A random pool entry; the empty text (logged) for an empty pool.
  PString GetRandomWaveName() const;

  // Lists the effect, and under its pool entry when its name is in the pool (else logged).
  void AddSoundFX(PSoundFX* effect);
  void RemoveSoundFX(PSoundFX* effect);
  // An effect for every pool entry that has no list yet, through the audio master.
  void CreateSoundFXs();
  // A random effect among the first idle one of each pool entry; without one, null unless
  // create is set, then a new effect of a random pool entry (null, logged, for an empty pool).
  PSoundFX* GetFreeSoundFX(int create);
  // A free effect, created when needed, started; nothing (logged) when none can be had.
  void PlayRandomSound();

  int GetSoundFXCount() const { return int(m_effects.size()); }
  // The effects listed under pool entry index (empty when it has no list).
  const std::vector<PSoundFX*>& GetWaveSoundFXs(int index) const;

 private:
  PStringArray m_wavePool;
  float m_relativeMinPitch = 1.0f;
  float m_relativeMaxPitch = 1.0f;
  float m_minDistance = 30.0f;
  float m_maxDistance = 50.0f;
  float m_volume = 1.0f;
  int m_is3D = 0;
  std::vector<std::vector<PSoundFX*>> m_waveEffects;
  std::vector<PSoundFX*> m_effects;
};
