#pragma once
#include "core/PInstalled.h"

class PSoundFX;

// What voice infos ask of the audio master, which owns every sound effect: an effect of a wave
// name, found or created, and a new one. The default creates none (null); voice infos then
// play nothing. The game installs the audio master at start-up.
class ISoundFXMaster {
 public:
  virtual ~ISoundFXMaster() = default;
  // The first effect of that name and kind, else a new one.
  virtual PSoundFX* GetSoundFX(const char* name, int is3D) { return nullptr; }
  // A new effect of the wave; useVoiceInfo 0 plays the wave by its own name.
  virtual PSoundFX* CreateSoundFX(const char* name, int is3D, int useVoiceInfo) { return nullptr; }
};
inline ISoundFXMaster& SoundFXMaster() { return PInstalled<ISoundFXMaster>::Get(); }
inline void InstallSoundFXMaster(ISoundFXMaster* master) {
  PInstalled<ISoundFXMaster>::Install(master);
}
