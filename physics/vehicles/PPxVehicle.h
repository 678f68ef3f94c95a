#pragma once
#include "core/PArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "render/paths/PMtargetValue.h"
#include "render/paths/PSmoothDampValue.h"
#include "scene/nodes/IPxNodes.h"

class PObjSwitch;
class PObject;
class PPxActor;
class PPxVehicle;
class PPxWheel;
class PSound3DNode;
class PSpecialFXCharServer;
class PxVehicleDrive4W;
class PLevelPhysics;

// Who steers a vehicle: the AI path driver, the player's car controller, or a test.
class IPxVehicleDriver {
 public:
  virtual ~IPxVehicleDriver() = default;
  // Once per frame while the driver is set and the vehicle drives.
  virtual void UpdateVehicle(float dt) = 0;
  virtual void OnVehicleReleased(PPxVehicle* vehicle) {}
  virtual int IsHumanDriver() { return 0; }
  // The node that implements the driver (for type tests).
  virtual PDNode* GetDriverNode() = 0;
  // Whether the driver keeps its vehicle parked (a path driver in its parking state).
  virtual int IsParking() { return 0; }
};

// The two wheels of one axle: first is the one with the larger local x (the left one).
struct SWheelPair {
  PPxWheel* first = nullptr;
  PPxWheel* second = nullptr;
};

// A four-wheel car made of the character's "body" actor and four wheel behaviours: builds the
// drive once at load, feeds it accelerator, brake, steer and gear inputs every frame and step,
// and runs the damage states (NORMAL, DAMAGED, DESTROYED) from the body's health events. A
// driver (path driver, player controller) steers it; a driver trigger may take it over.
class PPxVehicle : public IPxStateMachine {
  PNODE_CLASS(PPxVehicle, IPxStateMachine)

 public:
  enum State { kInit = 0, kNormal = 1, kDamaged = 2, kDestroyed = 3 };
  static constexpr float kMaxVelocity = 20.0f;

  PPxVehicle();
  ~PPxVehicle() override;
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  // After each step (post-physics list).
  void FrameMovePhysics(float dt) override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnDeactivate() override;
  void OnActivate() override;
  void OnStateChanged() override;

  // Called by each wheel in its PreInitOnce; the first call finds the body.
  void RegisterWheel(PPxWheel* wheel, int index);
  // Builds the drive (false, with a logged error, when the wheels or the body cannot make one).
  bool CreateDrive();

  void SetDriver(IPxVehicleDriver* driver);
  IPxVehicleDriver* GetDriver() const { return m_driver; }
  void SetSteerAngle(float angle);
  float GetSteerAngle() const { return m_steerAngle; }
  float GetCurrentSteerValue() const { return m_steer.value; }
  void SnapSteer();
  void SteerTowards(const PVec3& worldPoint);
  void ApplySteerInputs();
  void ApplyDriveInputs();
  void UpdateBrakeTorque();
  void UpdateEngineTorque();
  void RestoreInitialControls();
  void SetOilFactor(float value);
  float GetOilFactor() const { return m_oilFactor; }
  void SetHumanTyres(int human);
  int GetHumanTyres() const { return m_humanTyres; }
  // From the wheel states of the last step.
  bool IsInAir() const;
  bool IsWheelInAir(int index) const;
  int CountWheelsInAir() const;

  PVec3 GetForwardAxis();
  PVec3 GetFrontAxlePosition();
  PVec3 GetRearAxlePosition();
  PVec3 GetLookAheadPoint();
  PVec3 WorldToLocalDirection(const PVec3& v);
  void PlayCarSignalEffect();
  void PlayWheelieEffect();

  PPxActor* GetBody() const { return m_body; }
  PxVehicleDrive4W* GetDrive() const { return m_drive; }
  PPxWheel* GetWheel(int index) const;
  const SWheelPair& GetFrontPair() const { return m_frontPair; }
  const SWheelPair& GetRearPair() const { return m_rearPair; }
  float GetSpeed() const { return m_speed; }
  const PVec3& GetLinearVelocity() const { return m_linearVelocity; }
  int GetMoving() const { return m_moving; }
  int GetParked() const { return m_parked; }
  void SetParked(int parked);
  void SetAirLift(int on) { m_airLift = on; }
  int GetAirLift() const { return m_airLift; }
  // The driver trigger that currently holds the vehicle, or null.
  PDNode* GetDriverTrigger() const { return m_driverTrigger; }
  void SetDriverTrigger(PDNode* trigger) { m_driverTrigger = trigger; }
  float GetCrashCooldown() const { return m_crashCooldown; }
  PDNode* GetCrashCheckTrigger() const { return m_crashCheck; }
  const PVec3& GetFrontAxleCentre() const { return m_frontAxle; }
  const PVec3& GetRearAxleCentre() const { return m_rearAxle; }
  PObject* GetCharRefRoot() const;
  PLevelPhysics* GetLevelPhysics() const;
  // Holds the level's scene lock while the drive's wheel, tyre, suspension or engine data
  // changes, so a substep in flight never reads it half-written.
  class DriveDataEdit {
   public:
    explicit DriveDataEdit(const PPxVehicle& vehicle);
    ~DriveDataEdit();
    DriveDataEdit(const DriveDataEdit&) = delete;
    DriveDataEdit& operator=(const DriveDataEdit&) = delete;

   private:
    PLevelPhysics* m_physics;
  };

  // Script and attribute accessors with behaviour.
  void SetBrakePedal(float value);
  void SetMotorForce(float value);
  void SetSteerAngleAttribute(float angle) { SetSteerAngle(angle); }
  PSpecialFXCharServer* GetSkidMarkServer() const { return m_skidMarkFX; }
  PSpecialFXCharServer* GetGlueWheelServer() const { return m_glueWheelFX; }
  PDNode* GetGluedWheel() const { return m_gluedWheel; }
  void SetGluedWheel(PDNode* wheel) { m_gluedWheel = wheel; }
  PDNode* GetBurnoutLocator() const { return m_burnoutLocator; }
  PDNode* GetCarControlLocator() const { return m_carControlLocator; }
  PDNode* GetFireLocator() const { return m_fireLocator; }

  // Attributes.
  PString m_bodyActorName{"body"};
  float m_motorForce = 35000.0f;
  float m_initialMotorForce = 0.0f;
  float m_acceleration = 0.0f;
  float m_initialAcceleration = 0.0f;
  float m_brakePedal = 0.0f;
  float m_initialBrakePedal = 0.0f;
  int m_humanControlled = 0;
  float m_humanVehicleAcc = 1.0f;
  float m_humanCurrentMaxAngle = 0.9f;
  float m_humanSteerAngleMax = 0.5f;
  float m_humanSteerAngleMin = 0.7f;
  float m_humanCurrentSteerAngle = 0.0f;
  float m_humanSteerPower = 1.5f;
  float m_steerAngle = 0.0f;
  float m_steeringMaxAngleRad = 1.0f;
  PString m_engineSoundName{"smallCarEngine"};
  float m_oilEffectFactor = 1.0f;
  int m_destructableTyres = 1;
  int m_canBeControlled = 1;
  float m_maximumVelocityMag = -1.0f;

 private:
  void DriveUpdate(float dt);
  void HumanSteer();
  void UpdateEngineSound(float dt);
  void CollectWheelGeometry();
  void BuildWheelPairs();
  bool StepInFlight() const;
  PMatrix BodyMatrix();
  void SetSwitches(const char* geometry, const char* debris);
  void ListenOnBody(bool on);
  bool ParkedByDriver(IPxVehicleDriver* driver) const;

  PArray<PPxWheel> m_wheels;
  SWheelPair m_frontPair;
  SWheelPair m_rearPair;
  PPxActor* m_body = nullptr;
  PDNode* m_burnoutLocator = nullptr;
  PDNode* m_carControlLocator = nullptr;
  PDNode* m_fireLocator = nullptr;
  float m_oilFactor = 0.0f;
  int m_humanTyres = 0;
  PVec3 m_frontAxle{0.0f, 0.0f, 0.0f};
  PVec3 m_rearAxle{0.0f, 0.0f, 0.0f};
  IPxVehicleDriver* m_driver = nullptr;
  PObjSwitch* m_geoSwitch = nullptr;
  PObjSwitch* m_debrisSwitch = nullptr;
  PDNode* m_explosion = nullptr;
  PSpecialFXCharServer* m_skidMarkFX = nullptr;
  PSpecialFXCharServer* m_glueWheelFX = nullptr;
  PSpecialFXCharServer* m_breakingTyresFX = nullptr;
  PSpecialFXCharServer* m_carSignalFX = nullptr;
  PSpecialFXCharServer* m_wheelieFX = nullptr;
  float m_crashCooldown = 0.0f;
  PSound3DNode* m_engineSound = nullptr;
  PSound3DNode* m_startHumanSound = nullptr;
  float m_initialSoundDistance = 100.0f;
  PMtargetValue m_soundDistance;
  PMtargetValue m_enginePitch;
  PDNode* m_gluedWheel = nullptr;
  PxVehicleDrive4W* m_drive = nullptr;
  PDNode* m_crashCheck = nullptr;
  PDNode* m_driverTrigger = nullptr;
  PVec3 m_linearVelocity{0.0f, 0.0f, 0.0f};
  float m_speed = 0.0f;
  int m_moving = 0;
  int m_airLift = 1;
  PSmoothDampValue m_steer{1e-6f, 0.5f, 0.01f, 1};
  int m_parked = 0;
  bool m_listening = false;
};

// The program-wide switch of vehicle effects (engine sound volume, wheelie and signal effects).
bool GetVehicleEffectsOn();
void SetVehicleEffectsOn(bool on);
