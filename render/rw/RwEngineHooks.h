#pragma once
#include "core/PInstalled.h"

// What the Rw object layer asks of the engine above it: two engine settings and the script
// console. The engine installs its implementation at start-up (InstallRwEngine(&impl);
// nullptr restores the default). The default has no suffix, a desktop target and drops the
// console text.
class IRwEngine {
 public:
  virtual ~IRwEngine() = default;
  // The settings' file-name suffix ("" when none).
  virtual const char* FileNameSuffix() { return ""; }
  // The settings' platform target (-1 not set, 4 and 5 mobile).
  virtual int PlatformTarget() { return -1; }
  // Plain text for the script console.
  virtual void ConsolePrint(const char* text) {}
};
inline IRwEngine& RwEngine() { return PInstalled<IRwEngine>::Get(); }
inline void InstallRwEngine(IRwEngine* engine) { PInstalled<IRwEngine>::Install(engine); }
