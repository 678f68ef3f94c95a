#pragma once
#include "core/PInstalled.h"

class PNode;

class PNullDebugMaster;

// Debugging and profiling.
class IDebugMaster {
 public:
  using Null = PNullDebugMaster;  // the default while no provider is installed
  virtual ~IDebugMaster() = default;
  virtual PNode* Node() = 0;  // the master node scripts are handed
  virtual void Init() = 0;
  virtual void SetTimeStep(float dt) = 0;
  virtual void ResetFrameCounters() = 0;
  virtual void FinalCleanup() = 0;
  virtual void SetProfileFrameStart() = 0;
};
inline IDebugMaster& DebugMaster() { return PInstalled<IDebugMaster>::Get(); }
inline void InstallDebugMaster(IDebugMaster* master) { PInstalled<IDebugMaster>::Install(master); }

// The default IDebugMaster, in place while no provider is installed.
class PNullDebugMaster : public IDebugMaster {
 public:
  PNode* Node() override { return nullptr; }
  void Init() override {}
  void SetTimeStep(float dt) override {}
  void ResetFrameCounters() override {}
  void FinalCleanup() override {}
  void SetProfileFrameStart() override {}
};
