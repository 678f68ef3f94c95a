#pragma once
#include "core/PInstalled.h"

class PNullAnimMaster;

// The animation master.
class IAnimMaster {
 public:
  using Null = PNullAnimMaster;  // the default while no provider is installed
  virtual ~IAnimMaster() = default;
  virtual void CreateDummyTrackAni() = 0;  // "DummyTrackAni"
};
inline IAnimMaster& AnimMaster() { return PInstalled<IAnimMaster>::Get(); }
inline void InstallAnimMaster(IAnimMaster* master) { PInstalled<IAnimMaster>::Install(master); }

// The default IAnimMaster, in place while no provider is installed.
class PNullAnimMaster : public IAnimMaster {
 public:
  void CreateDummyTrackAni() override {}
};
