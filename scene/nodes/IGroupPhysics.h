#pragma once
#include "core/PInstalled.h"

class PGroup;

class PNullGroupPhysics;

// The main group's level physics: the groups it calls after the physics step.
class IGroupPhysics {
 public:
  using Null = PNullGroupPhysics;  // the default while no provider is installed
  virtual ~IGroupPhysics() = default;
  // Queues the group once; at its next step the physics keeps the group among its
  // post-physics groups exactly while the group's post-physics list is not empty.
  virtual void QueueGroup(PGroup* group) = 0;
  // Takes the group off every group list of the level physics.
  virtual void RemoveGroup(PGroup* group) = 0;
};
inline IGroupPhysics& GroupPhysics() { return PInstalled<IGroupPhysics>::Get(); }
inline void InstallGroupPhysics(IGroupPhysics* physics) {
  PInstalled<IGroupPhysics>::Install(physics);
}

// The default IGroupPhysics, in place while no provider is installed.
class PNullGroupPhysics : public IGroupPhysics {
 public:
  void QueueGroup(PGroup* group) override {}
  void RemoveGroup(PGroup* group) override {}
};
