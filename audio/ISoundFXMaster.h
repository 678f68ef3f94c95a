#pragma once
#include "core/PInstalled.h"

class PSoundFX;

class PNullSoundFXMaster;

// What voice infos ask of the audio master, which owns every sound effect: an effect of a wave
// name, found or created, and a new one. The default creates none (null); voice infos then
// play nothing. The game installs the audio master at start-up.
class ISoundFXMaster {
 public:
  using Null = PNullSoundFXMaster;  // the default while no provider is installed
  virtual ~ISoundFXMaster() = default;
  // The first effect of that name and kind, else a new one.
  virtual PSoundFX* GetSoundFX(const char* name, int is3D) = 0;
  // A new effect of the wave; useVoiceInfo 0 plays the wave by its own name.
  virtual PSoundFX* CreateSoundFX(const char* name, int is3D, int useVoiceInfo) = 0;
};
inline ISoundFXMaster& SoundFXMaster() { return PInstalled<ISoundFXMaster>::Get(); }
inline void InstallSoundFXMaster(ISoundFXMaster* master) {
  PInstalled<ISoundFXMaster>::Install(master);
}

// The default ISoundFXMaster, in place while no provider is installed.
class PNullSoundFXMaster : public ISoundFXMaster {
 public:
  PSoundFX* GetSoundFX(const char* name, int is3D) override { return nullptr; }
  PSoundFX* CreateSoundFX(const char* name, int is3D, int useVoiceInfo) override { return nullptr; }
};
