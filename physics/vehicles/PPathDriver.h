#pragma once
#include <vector>

#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "physics/vehicles/PPxVehicle.h"

class PCurve;
class PObject;
class POCharRef;
class PVehiclePath;

// The AI that drives a PPxVehicle through traffic: follows the curves of the level's vehicle
// paths with a random lane offset, paces itself with a point moving along the path at the
// path's speed, steers towards a point ahead, brakes for what enters the vehicle's crash-check
// trigger, changes to a neighbouring path when blocked by debris, and parks without a path or
// throttle.
class PPathDriver : public PStateMachine, public IPxVehicleDriver {
  PNODE_CLASS(PPathDriver, PStateMachine)

 public:
  enum State { kInit = 0, kDriving = 1, kBlocked = 2, kParking = 3 };

  PPathDriver();
  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  void FinalCleanup() override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // IPxVehicleDriver.
  void UpdateVehicle(float dt) override;
  void OnVehicleReleased(PPxVehicle* vehicle) override;
  PDNode* GetDriverNode() override { return this; }
  int IsParking() override { return GetStateIndex() == kParking ? 1 : 0; }

  void SetPath(PVehiclePath* path);
  PVehiclePath* GetPath() const { return m_path; }
  PVehiclePath* GetFirstPath() const { return m_firstPath; }
  PVec3 GetTravelDirection();
  const PVec3& GetSteeringTarget() const { return m_target; }
  float GetPacingParameter() const { return m_pacing; }
  void SetPacingParameter(float t) { m_pacing = t; }
  float GetPacingSpeed() const { return m_pacingSpeed; }
  float GetLateralOffset() const { return m_lateralOffset; }
  float GetNearestParameter() const { return m_p0; }
  PPxVehicle* GetVehicle() const { return m_vehicle; }
  int GetBlockerCount() const { return int(m_blockers.size()); }
  float GetBreakPedalForce() const { return m_brakeForce; }
  void SetBreakPedalForce(float force) { m_brakeForce = force; }
  // The curves of the level's vehicle paths (more than one point each).
  void CollectCurves(PDNode* root);
  void AddCurve(PVehiclePath* path);
  // Whether the node stops the car when it enters the crash trigger.
  bool IsBlocker(PDNode* node);
  void AdvanceAlongPath(PVehiclePath* path, const PVec3& lookAhead, float dt);
  bool TryChangePath();

  // Attributes.
  float m_minStopActorSize = 5.0f;
  float m_pathVelocityMultiplier = 1.0f;
  int m_swerveWhenBreaking = 0;
  float m_blockedBrakeForce = 1.0f;
  float m_crashTriggerDistMultiplier = 1.0f;
  int m_ignoreDebris = 0;

 private:
  struct CurveEntry {
    PCurve* curve;
    PObject* object;
    PVehiclePath* path;
  };
  // Nearest parameter (0..1) and squared distance of the point on the entry's curve.
  static bool Nearest(const CurveEntry& entry, const PVec3& point, float& parameter,
                      float& distanceSquared);
  static PVec3 PointAt(const CurveEntry& entry, float parameter);
  const CurveEntry* EntryOf(const PVehiclePath* path) const;
  const CurveEntry* FindNearestCurve(const PVec3& point, const CurveEntry* except);
  void MoveCrashTrigger();
  bool AllBlockersAreDebris();
  void HonkAtBlockers();
  void CheckBlockers();
  // Stops listening on the char ref unless another blocker belongs to it.
  void ReleaseCharRef(POCharRef* ref);
  void ClearBlockers();

  float m_p0 = 0.0f;
  float m_p0DistanceSquared = 1000000.0f;
  PVec3 m_target{0.0f, 0.0f, 0.0f};
  PVec3 m_previousTarget{0.0f, 0.0f, 0.0f};
  std::vector<CurveEntry> m_curves;
  PPxVehicle* m_vehicle = nullptr;
  PObject* m_crashTrigger = nullptr;
  float m_brakeForce = 0.0f;
  PVec3 m_startPosition{0.0f, 0.0f, 0.0f};
  PVec3 m_crashRest{0.0f, 0.0f, 0.0f};
  float m_crashDistance = 0.0f;
  PVehiclePath* m_path = nullptr;
  PVehiclePath* m_firstPath = nullptr;
  float m_pacing = 0.0f;
  float m_pacingSpeed = 0.0f;
  float m_lateralOffset = 0.0f;
  std::vector<PNodeHandle<PDNode>> m_blockers;
  float m_savedAcceleration = 0.0f;
  float m_blockedTime = 0.0f;
  float m_sampleTimer = 0.0f;
  float m_previousSample = 0.0f;
  float m_measuredAcceleration = 0.0f;
  float m_swerveTimer = 0.0f;
};
