#pragma once
#include "core/PInstalled.h"

class PNullLevelSounds;

// The level's sounds, as the audio master offers them.
class ILevelSounds {
 public:
  using Null = PNullLevelSounds;  // the default while no provider is installed
  virtual ~ILevelSounds() = default;
  virtual void LoadLevelSounds() = 0;
  virtual void SetPauseStreams(int pause) = 0;
  virtual void UnloadLevelSounds() = 0;
  virtual void RestartLevelSounds() = 0;
  virtual void SaveSoundDictionaries() = 0;
};
inline ILevelSounds& LevelSounds() { return PInstalled<ILevelSounds>::Get(); }
inline void InstallLevelSounds(ILevelSounds* sounds) { PInstalled<ILevelSounds>::Install(sounds); }

// The default ILevelSounds, in place while no provider is installed.
class PNullLevelSounds : public ILevelSounds {
 public:
  void LoadLevelSounds() override {}
  void SetPauseStreams(int pause) override {}
  void UnloadLevelSounds() override {}
  void RestartLevelSounds() override {}
  void SaveSoundDictionaries() override {}
};
