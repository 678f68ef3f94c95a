#pragma once
#include "core/PInstalled.h"

class PNullParticleWorkers;

// What the render queues ask of the particle system: that no particle worker is busy before
// the particles are drawn. The particle master installs its side; the default has no workers.
class IParticleWorkers {
 public:
  using Null = PNullParticleWorkers;  // the default while no provider is installed
  virtual ~IParticleWorkers() = default;
  virtual void WaitForWorkers() = 0;
};

// The default IParticleWorkers, in place while no provider is installed.
class PNullParticleWorkers : public IParticleWorkers {
 public:
  void WaitForWorkers() override {}
};
