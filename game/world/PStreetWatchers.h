#pragma once
#include <vector>

#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PCurve;
class POCharRef;
class PPxActor;
class PPxModelController;
class PPxParams;
class PPxVehicle;

// Behaviours that watch the streets: the parking garage that counts the cars driven into its
// triggers, the notifier that tells when a street has stayed empty of cars, and the mover that
// walks a character to the end of a curve. Only nodes whose char ref's entity carries a
// vehicle count as cars.

// The vehicle of the actor's char ref (its entity's first, else its character's), or null.
PPxVehicle* VehicleOfActor(PPxActor* actor);

// Counts the cars that enter its character's triggers: a car counts once per trigger it
// entered (until a physics reset), and each new count shows "%d in garage" on the
// place-items HUD and throws eCarInParkingGarage with the total. A car driving out is not
// subtracted.
class PParkingGarage : public PStateMachine {
  PNODE_CLASS(PParkingGarage, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  // Listens to every trigger actor of its character.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Every trigger's list emptied (the HUD text stays).
  void ResetPhysics() override;

  // The cars counted over all triggers (a car in two triggers counts twice).
  int GetTotal() const;
  int GetTriggerCount() const { return int(m_triggers.size()); }

 private:
  struct STrigger {
    PNodeHandle<PPxActor> actor;
    std::vector<PNodeHandle<PPxVehicle>> vehicles;
  };
  void Entered(STrigger& trigger, PPxActor* other);

  std::vector<STrigger> m_triggers;
};

// Tells when its street is empty: NOT_EMPTY while a visible car stands in one of its
// character's triggers, EMPTY (eStreetEmpty) once none has for EmptyWaitTime seconds. A car
// entering throws eStreetNotEmpty, the last one leaving eStreetEmptyWaiting.
class PEmptyStreetNotifier : public PStateMachine {
  PNODE_CLASS(PEmptyStreetNotifier, PStateMachine)

 public:
  enum State { STREET_EMPTY = 0, STREET_NOT_EMPTY = 1 };

  PEmptyStreetNotifier();
  PNode* Clone(PNode* target) override;
  // Listens to every trigger actor of its character; NOT_EMPTY.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void OnStateChanged() override;
  // The wait runs down while the street counts as empty (not while physics is paused).
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The lists emptied; NOT_EMPTY (a notifier already NOT_EMPTY keeps its wait running).
  void ResetPhysics() override;

  // No listed actor is visible with a visible char ref in no group or a visible one.
  bool IsStreetEmpty();
  float GetEmptyWaitTime() const { return m_emptyWaitTime; }
  void SetEmptyWaitTime(float seconds) { m_emptyWaitTime = seconds; }
  float GetWaitTimer() const { return m_waitTimer; }

 private:
  friend struct PNodeDescriptionOf<PEmptyStreetNotifier>;
  struct STrigger {
    PNodeHandle<PPxActor> actor;
    std::vector<PNodeHandle<PPxActor>> inside;
  };

  float m_emptyWaitTime = 5.0f;
  float m_waitTimer = 0.0f;
  std::vector<STrigger> m_triggers;
};

// Walks its entity's character to the end of the group's curve named Curve with the
// character's model controller, and throws eCharRefMoveFinished when the walk ended within
// 1 unit of the curve's end. A physics reset puts the character back at its start.
class PCharRefMover : public PStateMachine {
  PNODE_CLASS(PCharRefMover, PStateMachine)

 public:
  enum State { INACTIVE = 0, MOVING = 1 };
  // How near the curve's end the walk must end to count as arrived.
  static constexpr float kArrivalDistance = 1.0f;

  PCharRefMover();
  PNode* Clone(PNode* target) override;
  // The curve, the char ref and its start, the controller; INACTIVE.
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // MOVING sends the controller to the curve's last point; a mover without curve or
  // controller stays INACTIVE.
  void OnStateChanged() override;
  // While MOVING: once the controller is back in its state 0, the event when it stopped
  // near the destination, and INACTIVE.
  void FrameMove(float dt) override;
  void ResetPhysics() override;

  void StartMover() { SetStateIndex(MOVING); }
  const char* GetCurve() const { return m_curve.c_str(); }
  void SetCurve(const char* name) { m_curve = name != nullptr ? name : ""; }
  float GetVelocity() const { return m_velocity; }
  void SetVelocity(float velocity) { m_velocity = velocity; }
  const PVec3& GetDestination() const { return m_destination; }
  PPxModelController* GetController() const;

 private:
  friend struct PNodeDescriptionOf<PCharRefMover>;
  void JoinPostPhysics(bool on);

  PString m_curve;
  float m_velocity = 5.0f;
  PNodeHandle<PDNode> m_curveShape;
  PNodeHandle<PDNode> m_charRef;
  PNodeHandle<PDNode> m_controller;
  PVec3 m_start{0.0f, 0.0f, 0.0f};
  PVec3 m_destination{0.0f, 0.0f, 0.0f};
  bool m_postPhysics = false;
  bool m_warned = false;
};
