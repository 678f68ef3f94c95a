#pragma once
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"
#include "game/world/IContextOption.h"
#include "game/world/PHazards.h"
#include "game/world/PPositionedCharacter.h"
#include "physics/level/PPxJoint.h"
#include "physics/level/PPxTouchMagnet.h"
#include "physics/vehicles/PPxVehicle.h"
#include "render/paths/PMtargetValue.h"
#include "render/paths/PSmoothDampValue.h"

#include <vector>

class PObject;
class POCharRef;
class PCharacter;
class PSpecialFXCharServer;
class PDebrisBall;
class PPxActor;

// The controllers through which the player drives an item once it is used.

// The base of the item controllers: a state machine (INACTIVE, CONTROLLING) whose entry into
// CONTROLLING hands the UFO this controller, offers the leave option on context button 4,
// moves the steered actor into a collision group of its own and orbits the engine camera about
// the steered object; entering INACTIVE undoes it. Subclasses add the steering.
class PItemController : public PStateMachine, public IContextOption {
  PNODE_CLASS(PItemController, PStateMachine)

 public:
  enum State { INACTIVE = 0, CONTROLLING = 1 };
  static constexpr int kControlGroup = 23;
  static constexpr int kBarrierGroup = 15;
  static constexpr int kLeaveButton = 4;
  static constexpr float kOrbitSwing = 1.0461504f;
  static constexpr float kQuarterTurn = 1.5707964f;
  static constexpr const char* kControlCameraName = "playerCamera";
  static constexpr const char* kLeaveText = "/global/itemController/leave";

  PItemController();
  ~PItemController() override;
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void FrameMove(float dt) override;
  // After each physics step while listed: the cursor's occluders.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // Stores the camera's rotation offset while the item is controlled.
  void SetCameraRotationOffset(float offset);
  int GetIsStartItem() const { return m_isStartItem; }
  void SetIsStartItem(int on) { m_isStartItem = on != 0 ? 1 : 0; }
  float GetAutoZoomDist() const { return m_autoZoomDist; }
  void SetAutoZoomDist(float value) { m_autoZoomDist = value; }
  float GetCameraRotationOffset() const { return m_cameraRotationOffset; }

  // Direct control by the player: begun by the action location, ended by leaving.
  virtual void BeginControl() { SetStateIndex(CONTROLLING); }
  virtual bool IsControlling() const { return GetStateIndex() > INACTIVE; }

  // Whether the item may be used now (a target inside the walkable box that the controller
  // accepts); the target bound as the controlled char ref; the target nearest the cursor.
  virtual bool CanStartControl();
  virtual void SelectTarget();
  virtual POCharRef* FindTarget();
  // What the UFO character asks of the controller it serves: a UFO-carried item's own
  // controller (null: none hangs under the UFO), where the UFO flies while it controls,
  // whether it keeps the UFO from damage, whether the UFO switches to CONTROLLING and whether
  // it hides the UFO's beam.
  virtual PItemController* GetUFOAnchor() { return nullptr; }
  virtual PVec3 GetUFOTargetPosition();
  virtual bool ProtectsUFO() { return false; }
  virtual bool UsesUFO() { return true; }
  virtual bool HidesUFOBeam() { return false; }
  virtual void Leave();
  // The car controller HUD shows its steer buttons (not its joystick) while this holds.
  virtual bool UsesSteerButtons() { return false; }
  // The start and stop protocols, run by the state changes only.
  virtual void StartControl();
  virtual void StopControl();
  // The type of behaviour whose characters may be steered (-1: the entity's own object).
  virtual int GetTargetType() { return -1; }
  virtual bool AcceptsTarget(POCharRef* charRef) { return true; }
  virtual void BeginCameraOrbit();
  virtual void UpdateCameraOrbit(float dt);
  // The object hung under the UFO with the controlled char ref (null: none).
  virtual PObject* GetKinematicAnchor() { return nullptr; }

  // The orbit's camera point for target, heading and offset.
  PVec3 ComputeOrbitPoint(const PVec3& target, float heading, float offset);
  POCharRef* GetControlledCharRef() const;
  void SetControlledCharRef(POCharRef* charRef);
  float GetOrbitYaw() const { return m_orbitYaw; }
  const PVec3& GetOrbitPivot() const { return m_orbitPivot; }
  PSmoothDampValue& GetHeadingFollower() { return m_heading; }
  int GetCandidateCount() const { return int(m_candidates.size()); }
  // -1 while no group is remembered.
  int GetSavedGroup() const { return m_savedGroup; }

  // The leave option on context button 4.
  PString GetContextIcon(int button) override;
  void GetContextText(int button, PString& text) override;
  bool IsContextEnabled(int button) override;
  bool IsContextOffered(int button) override;
  void ActivateContext(int button) override;

 protected:
  // The main physics actor of the controlled char ref's character, or null.
  PPxActor* ControlledActor() const;
  // Joins or leaves the post-physics list of the group (once each way).
  void JoinPostPhysics(bool on);
  PDNode* GetOwnGroup() const { return m_group.Get(); }

 private:
  friend struct PNodeDescriptionOf<PItemController>;
  int m_isStartItem = 0;
  float m_cameraRotationOffset = 0.0f;
  float m_autoZoomDist = -1.0f;
  PNodeHandle<POCharRef> m_controlled;
  PNodeHandle<PDNode> m_group;
  PNodeHandle<PPxActor> m_groupActor;  // the actor whose group was saved
  std::vector<PNodeHandle<POCharRef>> m_candidates;
  float m_orbitYaw = 0.0f;
  PVec3 m_orbitPivot{0.0f, 0.0f, 0.0f};
  PSmoothDampValue m_heading{1e-6f, 0.1f, 0.01f, 0};
  int m_savedGroup = -1;
  bool m_inPostPhysics = false;
};

// One car steered by a car controller, with what it had before.
struct SControlledCar {
  PNodeHandle<PPxVehicle> vehicle;
  IPxVehicleDriver* driver = nullptr;
  float acceleration = 0.0f;
  float brakePedal = 0.0f;
};

// Drives a car of the level as its human driver: waits for the player's go (button 80), then
// the vehicle reads the player's steering while the controller keeps drive time, oil slides,
// jumps and spins for the statistics and points.
class PCarController : public PItemController,
                       public IPxVehicleDriver,
                       public PPositionedCharacter {
  PNODE_CLASS(PCarController, PItemController)

 public:
  enum State { WAIT_FOR_START = 2, DRIVING = 3, CRASHED = 4 };
  static constexpr int kGoButton = 80;
  static constexpr int kSteerButton = 12;
  static constexpr float kReportStep = 0.25f;
  static constexpr float kCrashDelay = 2.0f;
  static constexpr const char* kSteerText = "/global/carController/steerText";
  static constexpr const char* kContinueText = "/global/dialogHUD/continue";

  PCarController();
  ~PCarController() override;
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void FinalCleanup() override;
  void ResetPhysics() override;
  void FrameMove(float dt) override;
  void OnStateChanged() override;

  void Leave() override;
  bool UsesSteerButtons() override { return true; }
  void StartControl() override;
  void StopControl() override;
  int GetTargetType() override;
  bool AcceptsTarget(POCharRef* charRef) override;
  void BeginCameraOrbit() override;
  void UpdateCameraOrbit(float dt) override;
  virtual void CollectControlledCars();
  virtual bool UpdateDriveTimeStat(float dt, bool flush);

  // What the statistics read of the leader after a step.
  struct SCarReading {
    bool driving = false;  // full throttle, no brake
    bool oily = false;
    bool inAir = false;  // airborne and not destroyed
  };
  // The statistics of a physics step (flush: report what is pending), from the leader.
  void UpdateStats(float dt, bool flush);
  void ApplyStats(const SCarReading& reading, float dt, bool flush);
  // The turn of the leader's heading while it is oily or airborne, and its points.
  void UpdateSpin();
  void AccumulateSpin(const PVec3& forward, bool spinning);
  void ReportAirDistance();
  // The spin's points level (0, 90, 180, 360, 720 or 1080) of a signed turn in radians.
  static int SpinLevel(float radians);

  // IPxVehicleDriver: the vehicle reads the player's input itself.
  void UpdateVehicle(float dt) override {}
  int IsHumanDriver() override { return 1; }
  PDNode* GetDriverNode() override { return this; }
  // PPositionedCharacter: the controlled char ref.
  bool GetPosition(PVec3& out) override;
  POCharRef* GetCharRef() override { return GetControlledCharRef(); }

  // Context button 12: the steer hint.
  PString GetContextIcon(int button) override;
  void GetContextText(int button, PString& text) override;
  bool IsContextEnabled(int button) override;
  bool IsContextOffered(int button) override;
  void ActivateContext(int button) override;

  PPxVehicle* GetLeader() const { return m_leader.Get(); }
  int GetControlledCarCount() const { return int(m_cars.size()); }
  PPxVehicle* GetControlledCar(int i) const;
  float GetDriveTime() const { return m_driveTime; }
  float GetOilSlideTime() const { return m_oilSlideTime; }
  float GetSpinTotal() const { return m_spinTotal; }
  int GetBestSpinLevel() const { return m_bestSpin; }
  bool IsInAirFlag() const { return m_inAir; }
  static float GetSharedCarZoom();

 protected:
  std::vector<SControlledCar>& Cars() { return m_cars; }
  void SetLeader(PPxVehicle* vehicle) { m_leader = vehicle; }

 private:
  void ShowTrackBeam(bool on);

  std::vector<SControlledCar> m_cars;
  PNodeHandle<PPxVehicle> m_leader;
  PNodeHandle<POCharRef> m_trackBeam;
  PNodeHandle<PObject> m_corona;
  float m_driveTime = 0.0f;
  float m_driveTimer = 0.0f;
  float m_oilSlideTime = -1.0f;
  float m_oilSlideTimer = 0.0f;
  bool m_inAir = false;
  PVec3 m_takeOff{0.0f, 0.0f, 0.0f};
  float m_spinTotal = 0.0f;
  PVec3 m_lastHeading{0.0f, 0.0f, 1.0f};
  int m_bestSpin = 0;
  float m_savedZoomTarget = 0.0f;
  bool m_touchScheme = false;
};

// Drives every car of the level at once and reports "SquadLeaderTime" while at least three of
// them are NORMAL.
class PCarSwarm : public PCarController {
  PNODE_CLASS(PCarSwarm, PCarController)

 public:
  static constexpr int kSquadSize = 3;
  PNode* Clone(PNode* target) override;
  void CollectControlledCars() override;
  bool UpdateDriveTimeStat(float dt, bool flush) override;
};

// Gets a car whose path driver is blocked going again: full acceleration, and control ends at
// once.
class PEngineStarter : public PItemController {
  PNODE_CLASS(PEngineStarter, PItemController)

 public:
  PNode* Clone(PNode* target) override;
  int GetTargetType() override;
  bool AcceptsTarget(POCharRef* charRef) override;
  void OnStateChanged() override;
};

// Turns a chosen object of the level (one of the allowed char refs under the cursor) about the
// vertical axis with the left stick.
class PCharRefController : public PItemController {
  PNODE_CLASS(PCharRefController, PItemController)

 public:
  static constexpr int kStickX = 20;
  static constexpr int kStickY = 21;
  PNode* Clone(PNode* target) override;
  POCharRef* FindTarget() override;
  bool AcceptsTarget(POCharRef* charRef) override;
  void StartControl() override;
  void StopControl() override;
  void FrameMovePhysics(float dt) override;
  // The turn of one physics step from the stick.
  void TurnByStick(float dt);
  // The object becomes a pure turn about the vertical axis (any tilt dropped).
  void TurnBy(float angle);

  int GetMoveable() const { return m_moveable; }
  float GetRotationStep() const { return m_rotationStep; }
  void SetRotationStep(float step) { m_rotationStep = step; }
  int GetDiscreteRotation() const { return m_discreteRotation; }
  void SetDiscreteRotation(int on) { m_discreteRotation = on != 0 ? 1 : 0; }
  PStringArray& GetAllowedCharRefs() { return m_allowedCharRefs; }

 protected:
  // Pauses or resumes the controlled character's "aniPlayer".
  void PauseAnimation(bool pause);

 private:
  friend struct PNodeDescriptionOf<PCharRefController>;
  int m_moveable = 0;
  float m_rotationStep = 45.0f;
  int m_discreteRotation = 0;
  PStringArray m_allowedCharRefs;
};

// A char-ref controller for a crane: the stick also moves the trolley along the boom,
// buttons 10 and 12 lengthen and shorten the chain, and the touch magnet at the chain's end
// is on while the crane is controlled.
class PCraneController : public PCharRefController {
  PNODE_CLASS(PCraneController, PCharRefController)

 public:
  static constexpr int kLongerButton = 10;
  static constexpr int kShorterButton = 12;
  PNode* Clone(PNode* target) override;
  void StartControl() override;
  void StopControl() override;
  void FrameMovePhysics(float dt) override;
  void CollectChainJoints(PPxActor* actor);
  // The trolley's next position: the current one moved by the stick and held between the
  // inner and the outer limit in each component.
  PVec3 TrolleyPosition(const PVec3& from, float dt, float stick) const;

  PPxActor* GetChainAnchor() const { return m_anchor.Get(); }
  int GetChainJointCount() const { return int(m_chain.size()); }
  PPxDistanceJoint* GetChainJoint(int i) const;
  const PVec3& GetOuterLimit() const { return m_outer; }
  const PVec3& GetInnerLimit() const { return m_inner; }

 private:
  PNodeHandle<PPxActor> m_magnet;
  PNodeHandle<PPxActor> m_anchor;
  PNodeHandle<PPxTouchMagnet> m_touchMagnet;
  std::vector<PNodeHandle<PPxDistanceJoint>> m_chain;
  PVec3 m_outer{0.0f, 0.0f, 0.0f};
  PVec3 m_inner{0.0f, 0.0f, 0.0f};
  PVec3 m_step{0.0f, 0.0f, 0.0f};
};

// The base of the items hung under the UFO: it steers the item's own character, keeps the
// item's anchor kinematic for the UFO to carry and resets the item's physics at the start.
// The UFO keeps flying normally; the ordinary gameplay camera stays in use.
class PUFOItemController : public PItemController {
  PNODE_CLASS(PUFOItemController, PItemController)

 public:
  static constexpr const char* kAnchorName = "kinematicAnchor";

  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  bool CanStartControl() override;
  POCharRef* FindTarget() override;
  PItemController* GetUFOAnchor() override { return this; }
  bool UsesUFO() override { return false; }
  void Leave() override;
  void StartControl() override;
  void StopControl() override;
  int GetTargetType() override;
  void BeginCameraOrbit() override {}
  void UpdateCameraOrbit(float dt) override;
  PObject* GetKinematicAnchor() override { return m_anchor.Get(); }

 protected:
  // The item's own character (its entity's char ref's).
  PCharacter* ItemCharacter() const;
  // Hides the item, then the item controller's stop.
  void StopAsItem();

 private:
  PNodeHandle<PObject> m_anchor;
};

// A ball on a rope under the UFO: never above the UFO, its motion toward the UFO damped in
// the last metre of the rope.
class PUFOBallController : public PUFOItemController {
  PNODE_CLASS(PUFOBallController, PUFOItemController)

 public:
  static constexpr const char* kBallName = "wreckingBallActor";

  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void StartControl() override;
  void FrameMovePhysics(float dt) override;
  // The rope rule for the ball at the position with the velocity under the UFO at u.
  static PVec3 RopeVelocity(const PVec3& ball, const PVec3& velocity, const PVec3& ufo,
                            float ropeLength);
  PPxActor* GetBallActor() const { return m_ball.Get(); }

 private:
  PNodeHandle<PPxActor> m_ball;
};

// A ball under the UFO that carries a debris ball: context button 0 switches eating.
class PUFODebrisBallController : public PUFOBallController {
  PNODE_CLASS(PUFODebrisBallController, PUFOBallController)

 public:
  static constexpr int kEatButton = 0;
  PNode* Clone(PNode* target) override;
  void StartControl() override;
  void StopControl() override;
  PString GetContextIcon(int button) override;
  void GetContextText(int button, PString& text) override;
  bool IsContextEnabled(int button) override;
  bool IsContextOffered(int button) override;
  void ActivateContext(int button) override;
  PDebrisBall* GetDebrisBall() const { return m_debris.Get(); }

 private:
  PNodeHandle<PDebrisBall> m_debris;
};

// A ball under the UFO that carries a touch magnet: controller button 80 switches it.
class PUFOMagnetController : public PUFOBallController {
  PNODE_CLASS(PUFOMagnetController, PUFOBallController)

 public:
  static constexpr int kMagnetButton = 0;
  static constexpr int kSwitchButton = 80;
  static constexpr int kAttractedGroup = 6;
  // The held actors (group 7) pass through group 14 while the magnet is used; a limit of
  // held objects other than -1 keeps the magnet from picking up through what it holds.
  static constexpr int kIgnoredGroup = 14;
  static constexpr int kContactChaining = 2;
  PNode* Clone(PNode* target) override;
  void StartControl() override;
  void StopControl() override;
  void FrameMove(float dt) override;
  PString GetContextIcon(int button) override;
  void GetContextText(int button, PString& text) override;
  bool IsContextEnabled(int button) override;
  bool IsContextOffered(int button) override;
  // Button 0 does nothing (controller button 80 switches the magnet); button 4 leaves.
  void ActivateContext(int button) override;
  PPxTouchMagnet* GetMagnet() const { return m_magnet.Get(); }

 private:
  void SetHeldGroupCollision(bool on);
  PNodeHandle<PPxTouchMagnet> m_magnet;
};

// Rolls the debris-eating ball of its entity over the ground: dropped from under the UFO at
// the start, pushed with the move axes by a force that grows with its volume, followed by the
// gameplay camera, which leans with the stick. A melted ball ends control.
class PRollingBallController : public PItemController, public PPositionedCharacter {
  PNODE_CLASS(PRollingBallController, PItemController)

 public:
  static constexpr float kUnderUFO = 0.65f;
  static constexpr float kLeanRate = 0.25f;
  static constexpr float kMaxRoll = 0.07853982f;
  static constexpr float kMaxPitch = 0.15707964f;
  static constexpr float kGroundPush = 0.15f;

  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  bool CanStartControl() override { return true; }
  bool ProtectsUFO() override { return true; }
  bool HidesUFOBeam() override { return true; }
  bool AcceptsTarget(POCharRef* charRef) override { return true; }
  PVec3 GetUFOTargetPosition() override;
  void StartControl() override;
  void StopControl() override;
  void BeginCameraOrbit() override {}
  void UpdateCameraOrbit(float dt) override;
  // The push of one physics step from the move axes (nothing with a centred stick).
  void PushBall();
  // The push in the direction (of at most unit length) on a ball of the radius whose start
  // radius is radiusStart: by volume from the start magnitude, and pressed into the ground.
  static PVec3 PushForce(const PVec3& direction, float radius, float radiusStart,
                         float magnitudeStart);

  bool GetPosition(PVec3& out) override;
  POCharRef* GetCharRef() override { return GetControlledCharRef(); }

  PDebrisBall* GetBall() const { return m_ball.Get(); }
  float GetRollLean() const { return m_roll.GetValue(); }
  float GetPitchLean() const { return m_pitch.GetValue(); }
  float GetForceMagnitudeStart() const { return m_forceMagnitudeStart; }
  void SetForceMagnitudeStart(float v) { m_forceMagnitudeStart = v; }
  float GetForceMagnitudeEnd() const { return m_forceMagnitudeEnd; }
  void SetForceMagnitudeEnd(float v) { m_forceMagnitudeEnd = v; }

 private:
  friend struct PNodeDescriptionOf<PRollingBallController>;
  float m_forceMagnitudeStart = 30000.0f;
  float m_forceMagnitudeEnd = 800000.0f;
  PNodeHandle<PDebrisBall> m_ball;
  PNodeHandle<PPxActor> m_ballActor;
  PMtargetValue m_roll;
  PMtargetValue m_pitch;
};

// Lifts every car of the level toward a target height while it controls and lets them hover
// there, tumbling, while a random car sounds its signal now and then; the points earned
// meanwhile become "MagnetismDamage". The ordinary gameplay camera stays in use.
class PCarMagnet : public PItemController {
  PNODE_CLASS(PCarMagnet, PItemController)

 public:
  static constexpr float kBand = 0.025f;
  static constexpr float kLiftSpeed = 2.0f;
  static constexpr const char* kStartFXName = "carMagnetStartFX|specialFXCharServer";
  static constexpr const char* kParticleName = "carMagnetParticleFX";

  PNode* Clone(PNode* target) override;
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  void FrameMove(float dt) override;
  bool CanStartControl() override;
  void SelectTarget() override {}
  bool ProtectsUFO() override { return true; }
  bool UsesUFO() override { return false; }
  void StartControl() override;
  void StopControl() override;
  void BeginCameraOrbit() override {}
  void UpdateCameraOrbit(float dt) override;

  // The aimed vertical speed of a car at height y moving at vy for the target and its band;
  // tumble is set above the band.
  static float AimedSpeed(float y, float vy, float target, float band, bool& tumble);
  void PullCar(PPxVehicle& car);
  static bool IsPullable(PPxVehicle& car);
  int GetCarCount() const { return int(m_cars.size()); }
  PPxVehicle* GetCar(int i) const {
    return i >= 0 && i < int(m_cars.size()) ? m_cars[std::size_t(i)].Get() : nullptr;
  }
  float GetTargetHeight() const { return m_targetHeight; }
  void SetTargetHeight(float height) { m_targetHeight = height; }

 private:
  friend struct PNodeDescriptionOf<PCarMagnet>;
  float m_targetHeight = 10.0f;
  float m_band = 0.25f;
  float m_signalTimer = 0.0f;
  int m_pointsAtStart = 0;
  std::vector<PNodeHandle<PPxVehicle>> m_cars;
  PNodeHandle<PSpecialFXCharServer> m_startFX;
};
