#pragma once
#include <vector>

#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PEventParameter.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PDriverTrigger;
class PPathDriver;
class PPxActor;
class PPxVehicle;

// One vehicle a driver trigger holds: what it saved of the vehicle and how it steers it. It is
// also the parameter of the trigger's eDriverTriggered event. Vehicle and driver are weak.
class TriggeredVehicle : public PEventParameter {
 public:
  int GetKind() const override { return kNode; }
  // The vehicle held.
  PNode* GetNode() override;

  PDriverTrigger* trigger = nullptr;
  PNodeHandle<PPxVehicle> vehicle;
  float remaining = 0.0f;
  PNodeHandle<PPathDriver> pathDriver;
  float savedAcceleration = 0.0f;
  float savedMotorForce = 0.0f;
  float savedBrakePedal = 0.0f;
  float steer = 0.0f;
  int aim = 0;
  PVec3 aimDirection{0.0f, 0.0f, 0.0f};
  PVec3 aimOrigin{0.0f, 0.0f, 0.0f};
};

// A level behaviour around a trigger actor: vehicles whose body enters are taken over for a
// while (the wheel taken from an AI driver, steer, accelerator, brake or engine forced, oily
// tyres, a jump) and given back afterwards with their saved controls.
class PDriverTrigger : public PStateMachine {
  PNODE_CLASS(PDriverTrigger, PStateMachine)

 public:
  ~PDriverTrigger() override;
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  void InitOnce(PDNode* group) override;
  void ResetPhysics() override;
  // After each step: the records.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnDeactivate() override;
  void OnActivate() override;

  bool CanAffect(PPxVehicle* vehicle);
  // The take-over test; a record when it passes.
  void AddVehicle(PPxVehicle* vehicle);
  int GetRecordCount() const { return int(m_records.size()); }
  TriggeredVehicle* GetRecord(int i) const { return m_records[std::size_t(i)]; }
  PPxVehicle* GetLastEnteredVehicle() const;
  // The wheel object on the record's steer side nearest to the point.
  PDNode* FindExplodedWheel(TriggeredVehicle& record, const PVec3& point);
  PDNode* GetLastExplodedWheel();
  PPxActor* GetTriggerActor() const { return m_triggerActor; }
  int GetEnabled() const { return m_enabled; }

  // Attributes.
  int m_numTriggerTimes = -1;
  int m_setSteerAngle = 0;
  float m_steerAngle = 0.0f;
  float m_disableDriverTime = 2.0f;
  int m_setAcceleration = 0;
  float m_acceleration = 0.0f;
  int m_setBrakePedal = 0;
  float m_brakePedal = 0.0f;
  int m_setMotorForceMultiplier = 0;
  float m_motorForceMultiplier = 1.5f;
  float m_wheelsOilyFactor = 0.0f;
  float m_jumpFactor = 0.0f;
  int m_triggerWhenDrivingInZDirection = 1;
  PString m_triggerName{"trigger"};
  PString m_triggerEndState;
  int m_disableDriver = 0;
  float m_minVehicleVelocity = 0.0f;
  int m_canEffectHuman = 1;
  int m_onlyEffectsDriven = 0;

 private:
  TriggeredVehicle* FindRecord(PPxVehicle* vehicle) const;
  void UpdateRecord(TriggeredVehicle& record, float dt);
  // Restores the vehicle (when it is still there) and deletes the record.
  void DeleteRecord(TriggeredVehicle* record, bool restore);
  void UseUp();
  void SetTriggerCollision(bool on);

  PPxActor* m_triggerActor = nullptr;
  std::vector<TriggeredVehicle*> m_records;
  int m_initialNumTriggerTimes = -1;
  int m_enabled = 1;
  bool m_listening = false;
};
