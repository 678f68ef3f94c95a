#pragma once
#include "core/PInstalled.h"

class PNullDebugMenuSounds;

// The debug menu's sounds; the application's sound device installs them. The default plays
// nothing.
class IDebugMenuSounds {
 public:
  using Null = PNullDebugMenuSounds;  // the default while no provider is installed
  enum Sound { kMove = 0, kSelect = 1, kPlain = 2 };
  virtual ~IDebugMenuSounds() = default;
  virtual void Play(int sound) = 0;
};
IDebugMenuSounds& DebugMenuSounds();
void InstallDebugMenuSounds(IDebugMenuSounds* sounds);

// The default IDebugMenuSounds, in place while no provider is installed.
class PNullDebugMenuSounds : public IDebugMenuSounds {
 public:
  void Play(int sound) override {}
};
