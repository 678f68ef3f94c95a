#pragma once
#include "core/PInstalled.h"

class PNullRwEngine;

// What the Rw object layer asks of the engine above it: two engine settings and the script
// console. The engine installs its implementation at start-up (InstallRwEngine(&impl);
// nullptr restores the default). The default has no suffix, a desktop target and drops the
// console text.
class IRwEngine {
 public:
  using Null = PNullRwEngine;  // the default while no provider is installed
  virtual ~IRwEngine() = default;
  // The settings' file-name suffix ("" when none).
  virtual const char* FileNameSuffix() = 0;
  // The settings' platform target (-1 not set, 4 and 5 mobile).
  virtual int PlatformTarget() = 0;
  // Plain text for the script console.
  virtual void ConsolePrint(const char* text) = 0;
};
inline IRwEngine& RwEngine() { return PInstalled<IRwEngine>::Get(); }
inline void InstallRwEngine(IRwEngine* engine) { PInstalled<IRwEngine>::Install(engine); }

// The default IRwEngine, in place while no provider is installed.
class PNullRwEngine : public IRwEngine {
 public:
  const char* FileNameSuffix() override { return ""; }
  int PlatformTarget() override { return -1; }
  void ConsolePrint(const char* text) override {}
};
