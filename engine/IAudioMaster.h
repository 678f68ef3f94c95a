#pragma once
#include "core/PInstalled.h"

struct PMatrix;
struct PVec3;
class PNode;

class PNullAudioMaster;

// The audio master.
class IAudioMaster {
 public:
  using Null = PNullAudioMaster;  // the default while no provider is installed
  virtual ~IAudioMaster() = default;
  virtual PNode* Node() = 0;  // the master node scripts are handed
  virtual void SetFrozen(int frozen) = 0;
  virtual void RequestVoiceUpdate() = 0;
  virtual void Update() = 0;
  virtual void FrameMove(float dt) = 0;  // sound nodes and the music gain ramp
  virtual void CreateStreams() = 0;      // music and ambience streams
  virtual void Shutdown() = 0;
  virtual void SetSoundGain(float gain) = 0;
  virtual void SetMusicGain(float gain) = 0;
  virtual void SetAmbientGain(float gain) = 0;
  virtual void SoundMute() = 0;
  virtual void SoundUnMute() = 0;
  // The listener's pose (a world matrix, rows right, up, at, position), position and velocity.
  virtual void SetListener(const PMatrix& matrix, const PVec3& position, const PVec3& velocity) = 0;
};
inline IAudioMaster& AudioMaster() { return PInstalled<IAudioMaster>::Get(); }
inline void InstallAudioMaster(IAudioMaster* master) { PInstalled<IAudioMaster>::Install(master); }

// The default IAudioMaster, in place while no provider is installed.
class PNullAudioMaster : public IAudioMaster {
 public:
  PNode* Node() override { return nullptr; }
  void SetFrozen(int frozen) override {}
  void RequestVoiceUpdate() override {}
  void Update() override {}
  void FrameMove(float dt) override {}
  void CreateStreams() override {}
  void Shutdown() override {}
  void SetSoundGain(float gain) override {}
  void SetMusicGain(float gain) override {}
  void SetAmbientGain(float gain) override {}
  void SoundMute() override {}
  void SoundUnMute() override {}
  void SetListener(const PMatrix& matrix, const PVec3& position, const PVec3& velocity) override {}
};
