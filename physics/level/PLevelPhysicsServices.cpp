/*
 * Passes a group's request to join or leave the post-physics lists to the main group's level
 * physics through one file-local object behind the interface; without level physics the request is
 * dropped.
 */
#include "physics/level/PLevelPhysicsServices.h"

#include "physics/level/PLevelPhysics.h"
#include "scene/nodes/IGroupPhysics.h"

namespace {

// Groups queue themselves with the main group's level physics.
class PLevelGroupPhysics : public IGroupPhysics {
 public:
  void QueueGroup(PGroup* group) override {
    if (PLevelPhysics* physics = GetMainGroupLevelPhysics()) {
      physics->RegisterPostPhysicsNode(group);
    }
  }
  void RemoveGroup(PGroup* group) override {
    if (PLevelPhysics* physics = GetMainGroupLevelPhysics()) {
      physics->UnregisterPostPhysicsNode(group);
    }
  }
};

PLevelGroupPhysics g_groupPhysics;

}  // namespace

IGroupPhysics& GroupPhysicsProvider() { return g_groupPhysics; }
