#pragma once
#include "core/PInstalled.h"

class PNullLevelSounds;

// The level's sounds, as the audio master offers them; dataPath is the level's own folder.
class ILevelSounds {
 public:
  using Null = PNullLevelSounds;  // the default while no provider is installed
  virtual ~ILevelSounds() = default;
  // Waves and sound definitions of the level; the streams pause.
  virtual void LoadLevelSounds(const char* dataPath) = 0;
  virtual void SetPauseStreams(int pause) = 0;
  // The level's set-up is done: the streams resume and play.
  virtual void LevelStarted() = 0;
  virtual void UnloadLevelSounds() = 0;
  virtual void RestartLevelSounds() = 0;
  virtual void SaveSoundDictionaries(const char* dataPath) = 0;
};
inline ILevelSounds& LevelSounds() { return PInstalled<ILevelSounds>::Get(); }
inline void InstallLevelSounds(ILevelSounds* sounds) { PInstalled<ILevelSounds>::Install(sounds); }

// The default ILevelSounds, in place while no provider is installed.
class PNullLevelSounds : public ILevelSounds {
 public:
  void LoadLevelSounds(const char* dataPath) override {}
  void SetPauseStreams(int pause) override {}
  void LevelStarted() override {}
  void UnloadLevelSounds() override {}
  void RestartLevelSounds() override {}
  void SaveSoundDictionaries(const char* dataPath) override {}
};
