#pragma once
#include <vector>

#include "core/PBaseArray.h"
#include "engine/PBehaviour.h"
#include "platform/px/PxPhysics.h"

class IPxJoint;
class PxJoint;
class IPxObject;
class PLevelPhysics;
class PPxParams;

// The level's receiver of the scene's simulation reports. During a step (on the fetching
// worker) it buffers contact pairs, trigger crossings and broken joints into pooled records;
// after the step (main thread) Dispatch turns them into physics events on the nodes involved,
// with the record as parameter, and plays the hit effects of contacts that start. Nothing is
// recorded while the level relaxes (contacts) or is cleaned up; a reset drops what is buffered.
class PPxCallbackHandler : public PBehaviour, public PxSimulationEventCallback {
  PNODE_CLASS(PPxCallbackHandler, PBehaviour)

 public:
  struct STriggerEvent {
    PPxParams* params;
    int status;  // 4 entered, 8 staying, 16 left
  };
  struct SContactEvent {
    PPxParams* params;
    PxU16 events;  // pair flags: 4 touch found, 16 touch lost
  };

  PPxCallbackHandler();
  ~PPxCallbackHandler() override;

  // The level physics whose relax state, tables and clean-up the handler follows.
  void SetLevelPhysics(PLevelPhysics* physics) { m_physics = physics; }

  void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override;
  void onWake(PxRigidActor** actors, PxU32 count) override;
  void onSleep(PxRigidActor** actors, PxU32 count) override;
  void onContact(const PxContactPairHeader& header, const PxContactPair* pairs,
                 PxU32 count) override;
  void onTrigger(PxTriggerPair* pairs, PxU32 count) override;

  // Triggers, contacts (with hit effects), then broken joints; each list emptied after its
  // pass. Main thread. (Sleep and wake reports have no listeners: they are not kept.)
  void Dispatch();
  // Whether both nodes are actors that play hit effects; plays the surface pair's effect
  // when its timer passed 0.2 s.
  bool PlayHitEffect(PPxParams& record);
  // Empties the pending lists; the records stay in the pools.
  void ResetPhysics() override;

  const std::vector<STriggerEvent>& GetPendingTriggers() const { return m_triggers; }
  const std::vector<SContactEvent>& GetPendingContacts() const { return m_contacts; }
  std::size_t GetContactPoolSize() const { return m_contactPool.size(); }
  const std::vector<PxJoint*>& GetPendingBreaks() const { return m_brokenJoints; }

 private:
  bool Ignoring() const;
  PPxParams* TakeContactRecord();
  PPxParams* TakeTriggerRecord();

  PLevelPhysics* m_physics = nullptr;
  std::vector<STriggerEvent> m_triggers;
  std::vector<SContactEvent> m_contacts;
  std::vector<PxJoint*> m_brokenJoints;  // read for their owners on the main thread
  std::vector<PPxParams*> m_triggerPool;
  std::vector<PPxParams*> m_contactPool;
};
