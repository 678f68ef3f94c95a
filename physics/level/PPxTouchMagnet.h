#pragma once
#include <map>
#include <vector>

#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "physics/level/PPxActor.h"
#include "engine/PStateMachine.h"

class PxJoint;

// One actor a touch magnet picked up: the actor, its group before, and the joints the tools
// that use the magnet hold it with (none here).
struct SMagnetizedActor {
  PNodeHandle<PPxActor> actor;
  int previousGroup = 0;
  std::vector<PxJoint*> joints;
};

// Makes an actor of its character a magnet: while on (MAGNETISED), each suitable actor that
// touches the magnet actor, or (without a limit) touches an actor already picked up, is
// registered and moved into collision group 7. Switching off keeps them there; the magnet
// tools act on the registered actors themselves.
class PPxTouchMagnet : public PStateMachine {
  PNODE_CLASS(PPxTouchMagnet, PStateMachine)

 public:
  enum State { kUnmagnetised = 0, kMagnetised = 1 };
  static constexpr int kMagnetisedActorGroup = 7;

  PPxTouchMagnet();
  ~PPxTouchMagnet() override;
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // Off, then on again as it was at InitOnce.
  void ResetPhysics() override;
  // Reads where the magnet and the picked-up actors are; applies nothing.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  void SetMagnetOn(int value);
  // Whether the actor may be picked up.
  bool CanMagnetise(PPxActor& actor);
  // Registers the actor (once) and moves it into group 7.
  void Magnetise(PPxActor& actor);
  bool IsMagnetised(PPxActor* actor) const;
  int GetMagnetisedCount() const;
  const SMagnetizedActor* FindMagnetised(PPxActor* actor) const;
  PPxActor* GetMagnetActor() const { return m_magnetActor.Get(); }

  // Attributes and script values.
  int m_magnetOn = 0;
  float m_forceMagnitude = 5000.0f;
  float m_forceRadius = 5.0f;
  PString m_magnetActorName;
  int m_magnetisedGroup = -1;
  int m_stickWhenDemagnetised = 0;
  int m_maxMagnetisedObjects = -1;

 private:
  bool PassesGroupFilter(PPxActor& actor) const;
  void StopListening();

  int m_initialMagnetOn = 0;
  PNodeHandle<PPxActor> m_magnetActor;
  std::map<PPxActor*, SMagnetizedActor> m_magnetised;
};
