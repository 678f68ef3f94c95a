#pragma once
#include <map>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/IAudioMaster.h"
#include "engine/PNode.h"

class PAudioStream;
class PMusicPool;
class PSoundFX;
class PVoiceInfo;
class RwaOsWave;
class RwaWaveDict;

// The engine's one audio service ("GetAudioMaster"): the music and ambient streams, the sound
// definitions, every sound effect of the running level, the level's wave dictionary and the
// music pools; it applies the music, ambient and effect gains, mutes and pauses, follows the
// level through its load, start and unload, and drives the per-frame voice selection. With
// audio switched off every operation does nothing. Main thread only.
class PAudioMaster : public PNode, public IAudioMaster {
  PNODE_CLASS(PAudioMaster, PNode)

 public:
  static constexpr int kMusicStream = 0;
  static constexpr int kAmbientStream = 1;

  PAudioMaster();
  ~PAudioMaster() override;

  // --- Life cycle and frame ---
  // Binds the voice layer to the sound device, creates the two streams and applies the
  // settings' gains.
  void Init();
  // A platform stream under key with a media player of mode key (listed for the application,
  // which deletes it); an existing stream under the key is kept.
  PAudioStream* CreateStream(int key, const char* name);
  void FrameMove(float dt) override;
  void RequestVoiceUpdate() override;
  void Update() override;
  void SetListener(const PMatrix& matrix, const PVec3& position, const PVec3& velocity) override;
  void SetEngineFrozen(int frozen);
  // dataPath: the level's own folder (ends in '/').
  void OnLevelLoad(const char* dataPath);
  void OnLevelStarted();
  void OnLevelUnload();
  void SaveWaveDictionaries(const char* dataPath);
  void Shutdown() override;

  // IAudioMaster's names for the same operations.
  PNode* Node() override { return this; }
  void SetFrozen(int frozen) override { SetEngineFrozen(frozen); }
  void CreateStreams() override { Init(); }
  void SetAmbientGain(float gain) override { SetAmbientVolume(gain); }

  // --- Gains, mute and pause ---
  // Values outside 0..1 become 1; the settings follow.
  void SetMusicGain(float gain) override;
  float GetMusicGain() const { return m_musicGain; }
  void ApplyMusicGain();
  void SetMusicGainFactor(float factor) { m_musicGainFactor = factor; }
  void SetSoundGain(float gain) override;
  float GetSoundGain() const { return m_soundGain; }
  void SetAmbientVolume(float volume);
  float GetAmbientVolume() const { return m_ambientVolume; }
  void SoundMute() override;
  void SoundUnMute() override;
  int IsSoundMute() const { return m_mute; }
  void SetPauseStreams(int pause);
  int GetPauseStreams() const { return m_pauseStreams; }
  int GetEngineFrozen() const { return m_engineFrozen; }

  // --- Streams and pools ---
  PAudioStream* GetStream(int key) const;
  PAudioStream* GetMusicStream() const { return GetStream(kMusicStream); }
  PAudioStream* GetAmbientStream() const { return GetStream(kAmbientStream); }
  // The streams in key order, in one list rebuilt on each call.
  PBaseArray<PNode>& GetAudioStreams();
  void SetAmbientStreamName(const char* name) { m_ambientStreamName = name != nullptr ? name : ""; }
  const char* GetAmbientStreamName() const { return m_ambientStreamName.c_str(); }
  // The ambient track: the current ambient location's, else the ambient stream name's, else
  // track 0 (a name the ambient pool lacks, or no pool, plays track 0 too).
  void StartAmbientStream();
  void EnterAmbientLocation(const char* name);
  void LeaveAmbientLocation(const char* name);
  const char* GetAmbientLocationName() const { return m_ambientLocation.c_str(); }
  int GetAmbientLocationCount() const { return m_ambientLocationCount; }
  void AddMusicPool(PMusicPool* pool);
  void AddAmbientMusicPool(PMusicPool* pool);
  PMusicPool* GetAmbientMusicPool() const { return m_ambientPool; }
  PBaseArray<PNode>& GetMusicPools() { return m_musicPools; }
  void StopAmbientStream() {}
  void StartMusicFromPool(int index) {}

  // --- Waves ---
  RwaOsWave* FindWave(const char* name);
  RwaOsWave* LoadWaveFile(const char* name, int is3D);
  RwaOsWave* GetWave(const char* name, int is3D);
  void ReadLevelWaveDictionary(const char* dataPath);
  RwaWaveDict* GetWaveDictionary() const { return m_waveDict; }
  int GetLoadedWaveCount() const { return int(m_loadedWaves.size()); }

  // --- Sound effects ---
  PSoundFX* CreateSoundFX(const char* name, int is3D, int useVoiceInfo);
  PSoundFX* Create2DSoundFX(const char* name) { return CreateSoundFX(name, 0, 1); }
  PSoundFX* Create3DSoundFX(const char* name) { return CreateSoundFX(name, 1, 1); }
  PSoundFX* GetSoundFX(const char* name, int is3D);
  void DeleteSoundFX(PSoundFX* effect);
  int GetSoundFXCount() const { return int(m_effects.size()); }

  // --- Voice infos ---
  int LoadVoiceInfos();
  void ReloadVoiceInfos(int ignored);
  void AddVoiceInfo(PVoiceInfo* info);
  // The voice info of that name (its effects created), or null.
  PVoiceInfo* GetVoiceInfo(const char* name);
  PBaseArray<PNode>& GetVoiceInfos() { return m_voiceInfos; }
  void DumpActiveVoices();

  // Back to the state of a new master (streams, pools, effects, voice infos and waves gone).
  void Reset();

  PNode* Clone(PNode* target) override { return nullptr; }

 private:
  // Deletes the effect list's effects (released first).
  void DeleteEffects();
  // The wave dictionary and the waves loaded from files let go.
  void ReleaseWaves();
  // Every voice info deleted, the retired ones too.
  void DeleteVoiceInfos();
  // Voice infos that left the list in a reload but still have effects bound to them.
  void DeleteRetiredVoiceInfos(bool all);

  std::map<int, PAudioStream*> m_streams;
  PBaseArray<PNode> m_streamList;
  PBaseArray<PNode> m_musicPools;
  PMusicPool* m_ambientPool = nullptr;
  int m_mute = 0;
  float m_soundGain = 0.0f;
  float m_musicGain = 0.2f;
  float m_musicGainFactor = 1.0f;
  float m_ambientVolume = 0.3f;
  PString m_ambientStreamName;
  PString m_ambientLocation;
  int m_ambientLocationCount = 0;
  int m_pauseStreams = 0;
  int m_engineFrozen = 0;
  std::vector<PSoundFX*> m_effects;
  RwaWaveDict* m_waveDict = nullptr;
  std::vector<RwaOsWave*> m_loadedWaves;
  PBaseArray<PNode> m_voiceInfos;
  std::vector<PVoiceInfo*> m_retiredVoiceInfos;
  int m_reloading = 0;
  int m_createBinariesGuard = 0;
  float m_pitch = 1.0f;
  float m_pitchTarget = 1.0f;
  int m_freeWavesAtLevelEnd = 1;
  int m_voiceUpdateRequested = 0;
};

// The process-wide audio master.
PAudioMaster* GetAudioMaster();
// The audio-enabled switch (on): off, every operation of the master does nothing.
void SetAudioEnabled(bool enabled);
bool IsAudioEnabled();
