#pragma once
#include <mutex>
#include <vector>

#include "platform/px/PxPhysics.h"

// The four-wheel drive vehicles of the physics layer: wheel, tyre, suspension, engine, gear,
// clutch, differential and Ackermann data; a drive over one rigid dynamic actor with analog
// inputs and a manual gearbox; suspension ray casts and vehicle updates over a list; the
// friction of tyre types on surface types.
//
// Threads: the program writes inputs and gears on its own thread while a step may be running.
// They are staged per vehicle under the vehicle's own lock and copied in at the start of each
// update. Updates run between substeps (the scene lock held by the caller); the wheel states
// they compute are read by the program only from the snapshot PxVehicleSnapshotWheelStates
// takes after the step was fetched.

// Drive models of the differential, in this order.
struct PxVehicleDifferential4WData {
  enum Enum {
    eDIFF_TYPE_LS_4WD,
    eDIFF_TYPE_LS_FRONTWD,
    eDIFF_TYPE_LS_REARWD,
    eDIFF_TYPE_OPEN_4WD,
    eDIFF_TYPE_OPEN_FRONTWD,
    eDIFF_TYPE_OPEN_REARWD,
    eMAX_NUM_DIFF_TYPES
  };
  float mFrontRearSplit = 0.45f;
  float mFrontLeftRightSplit = 0.5f;
  float mRearLeftRightSplit = 0.5f;
  float mCentreBias = 1.3f;
  float mFrontBias = 1.3f;
  float mRearBias = 1.3f;
  PxU32 mType = eDIFF_TYPE_LS_4WD;
};

// Engine torque as a fraction of the peak torque over the engine speed as a fraction of the
// maximum; linear between the points, held flat beyond the ends.
struct PxVehicleEngineTorqueCurve {
  static constexpr PxU32 eMAX_NUM_ELEMENTS = 8;
  void clear() { mNbDataPairs = 0; }
  // False when the curve is full.
  bool addPair(float x, float y);
  float getYVal(float x) const;
  float mX[eMAX_NUM_ELEMENTS] = {};
  float mY[eMAX_NUM_ELEMENTS] = {};
  PxU32 mNbDataPairs = 0;
};

struct PxVehicleEngineData {
  PxVehicleEngineData();
  PxVehicleEngineTorqueCurve mTorqueCurve;
  float mMOI = 1.0f;
  float mPeakTorque = 500.0f;
  float mMaxOmega = 600.0f;  // radians per second
  float mDampingRateFullThrottle = 0.15f;
  float mDampingRateZeroThrottleClutchEngaged = 2.0f;
  float mDampingRateZeroThrottleClutchDisengaged = 0.35f;
};

struct PxVehicleGearsData {
  enum Enum {
    eREVERSE = 0,
    eNEUTRAL,
    eFIRST,
    eSECOND,
    eTHIRD,
    eFOURTH,
    eFIFTH,
    eSIXTH,
    eGEARSRATIO_COUNT = 32
  };
  PxVehicleGearsData();
  float mRatios[eGEARSRATIO_COUNT] = {};
  float mFinalRatio = 4.0f;
  PxU32 mNbRatios = 7;
  float mSwitchTime = 0.5f;
};

struct PxVehicleClutchData {
  float mStrength = 10.0f;
};

struct PxVehicleAckermannGeometryData {
  float mAccuracy = 1.0f;
  float mFrontWidth = 0.0f;
  float mRearWidth = 0.0f;
  float mAxleSeparation = 0.0f;
};

struct PxVehicleChassisData {
  PxVec3 mMOI;
  float mMass = 1500.0f;
  PxVec3 mCMOffset;
};

struct PxVehicleWheelData {
  float mRadius = 0.0f;
  float mWidth = 0.0f;
  float mMass = 20.0f;
  float mMOI = 0.0f;
  float mDampingRate = 0.25f;
  float mMaxBrakeTorque = 1500.0f;
  float mMaxHandBrakeTorque = 0.0f;
  float mMaxSteer = 0.0f;
  float mToeAngle = 0.0f;
};

struct PxVehicleSuspensionData {
  float mSpringStrength = 0.0f;
  float mSpringDamperRate = 0.0f;
  float mMaxCompression = 0.3f;
  float mMaxDroop = 0.1f;
  float mSprungMass = 0.0f;
};

struct PxVehicleTireData {
  PxVehicleTireData();
  float mLatStiffX = 2.0f;
  float mLatStiffY;
  float mLongitudinalStiffnessPerUnitGravity = 1000.0f;
  float mCamberStiffness;
  // Friction multiplier over longitudinal slip: three (slip, friction) points.
  float mFrictionVsSlipGraph[3][2] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}};
  PxU32 mType = 0;
};

// Per-wheel data of a vehicle: wheel, tyre and suspension, and where each sits relative to the
// chassis' centre of mass.
class PxVehicleWheelsSimData {
 public:
  static constexpr PxU32 eMAX_NUM_WHEELS = 4;
  // Data for nbWheels (at most 4) wheels, freed with free(); null for a bad count.
  static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
  void free();
  PxU32 getNbWheels() const { return m_nbWheels; }

  void setChassisMass(float mass) { m_chassisMass = mass; }
  float getChassisMass() const { return m_chassisMass; }
  void setWheelData(PxU32 id, const PxVehicleWheelData& data) { m_wheels[id] = data; }
  const PxVehicleWheelData& getWheelData(PxU32 id) const { return m_wheels[id]; }
  void setTireData(PxU32 id, const PxVehicleTireData& data) { m_tires[id] = data; }
  const PxVehicleTireData& getTireData(PxU32 id) const { return m_tires[id]; }
  void setSuspensionData(PxU32 id, const PxVehicleSuspensionData& data) {
    m_suspensions[id] = data;
  }
  const PxVehicleSuspensionData& getSuspensionData(PxU32 id) const { return m_suspensions[id]; }
  void setSuspTravelDirection(PxU32 id, const PxVec3& dir) { m_travel[id] = dir; }
  const PxVec3& getSuspTravelDirection(PxU32 id) const { return m_travel[id]; }
  // Offsets from the centre of mass, in the chassis frame.
  void setWheelCentreOffset(PxU32 id, const PxVec3& offset) { m_centre[id] = offset; }
  const PxVec3& getWheelCentreOffset(PxU32 id) const { return m_centre[id]; }
  void setSuspForceAppPointOffset(PxU32 id, const PxVec3& offset) { m_suspPoint[id] = offset; }
  const PxVec3& getSuspForceAppPointOffset(PxU32 id) const { return m_suspPoint[id]; }
  void setTireForceAppPointOffset(PxU32 id, const PxVec3& offset) { m_tirePoint[id] = offset; }
  const PxVec3& getTireForceAppPointOffset(PxU32 id) const { return m_tirePoint[id]; }

 private:
  friend class PxVehicleDrive4W;
  PxVehicleWheelsSimData() = default;
  PxU32 m_nbWheels = 0;
  float m_chassisMass = 1500.0f;
  PxVehicleWheelData m_wheels[eMAX_NUM_WHEELS];
  PxVehicleTireData m_tires[eMAX_NUM_WHEELS];
  PxVehicleSuspensionData m_suspensions[eMAX_NUM_WHEELS];
  PxVec3 m_travel[eMAX_NUM_WHEELS] = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
  PxVec3 m_centre[eMAX_NUM_WHEELS];
  PxVec3 m_suspPoint[eMAX_NUM_WHEELS];
  PxVec3 m_tirePoint[eMAX_NUM_WHEELS];
};

// The drive train of a four-wheel vehicle.
class PxVehicleDriveSimData4W {
 public:
  void setEngineData(const PxVehicleEngineData& data) { m_engine = data; }
  const PxVehicleEngineData& getEngineData() const { return m_engine; }
  void setGearsData(const PxVehicleGearsData& data) { m_gears = data; }
  const PxVehicleGearsData& getGearsData() const { return m_gears; }
  void setClutchData(const PxVehicleClutchData& data) { m_clutch = data; }
  const PxVehicleClutchData& getClutchData() const { return m_clutch; }
  void setDiffData(const PxVehicleDifferential4WData& data) { m_diff = data; }
  const PxVehicleDifferential4WData& getDiffData() const { return m_diff; }
  void setAckermannGeometryData(const PxVehicleAckermannGeometryData& data) { m_ackermann = data; }
  const PxVehicleAckermannGeometryData& getAckermannGeometryData() const { return m_ackermann; }

 private:
  PxVehicleEngineData m_engine;
  PxVehicleGearsData m_gears;
  PxVehicleClutchData m_clutch;
  PxVehicleDifferential4WData m_diff;
  PxVehicleAckermannGeometryData m_ackermann;
};

// The wheel order of a four-wheel vehicle.
struct PxVehicleDrive4WWheelOrder {
  enum Enum { eFRONT_LEFT = 0, eFRONT_RIGHT, eREAR_LEFT, eREAR_RIGHT };
};

struct PxVehicleDrive4WControl {
  enum Enum {
    eANALOG_INPUT_ACCEL = 0,
    eANALOG_INPUT_BRAKE,
    eANALOG_INPUT_HANDBRAKE,
    eANALOG_INPUT_STEER_LEFT,
    eANALOG_INPUT_STEER_RIGHT,
    eMAX_NB_DRIVE4W_ANALOG_INPUTS
  };
};

// What the last update found for one wheel.
struct PxWheelQueryResult {
  bool isInAir = true;
  PxShape* tireContactShape = nullptr;
  PxVec3 tireContactPoint;
  PxVec3 tireContactNormal;
  float suspJounce = 0.0f;       // compression (positive) from the rest position
  float suspSpringForce = 0.0f;  // along the chassis' up axis
  float tireFriction = 0.0f;
  float longitudinalSlip = 0.0f;
  float lateralSlip = 0.0f;
  float steerAngle = 0.0f;
  float rotationSpeed = 0.0f;  // radians per second
  float rotationAngle = 0.0f;
  PxTransform localPose;  // the wheel in the actor's frame
};

// Friction of each tyre type on each drivable surface type; the surface type of a material is
// the one given at creation (unknown materials are surface type 0).
class PxVehicleDrivableSurfaceToTireFrictionPairs {
 public:
  // Null for no tyre types or surface types.
  static PxVehicleDrivableSurfaceToTireFrictionPairs* create(PxU32 nbTireTypes,
                                                             PxU32 nbSurfaceTypes,
                                                             const PxMaterial** materials,
                                                             const PxU32* surfaceTypes,
                                                             PxU32 nbMaterials);
  void release();
  // Out-of-range types change nothing.
  void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float value);
  // 0 for out-of-range types.
  float getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;
  PxU32 getSurfaceType(const PxMaterial* material) const;
  PxU32 getNbTireTypes() const { return m_nbTires; }
  PxU32 getNbSurfaceTypes() const { return m_nbSurfaces; }

 private:
  PxVehicleDrivableSurfaceToTireFrictionPairs() = default;
  PxU32 m_nbTires = 0;
  PxU32 m_nbSurfaces = 0;
  std::vector<float> m_friction;  // surface-major
  std::vector<const PxMaterial*> m_materials;
  std::vector<PxU32> m_surfaceTypes;
};

// A four-wheel drive car over one rigid dynamic actor (forward +z, up +y; wheels 0 and 2 on the
// +x side). Steering right turns the front wheels about +y, towards +x; steering left the other
// way. the actor's mass, inertia and centre of
// mass come from the chassis data at setup. The gearbox is manual: only the program changes
// gear; a change of the target gear disengages the clutch for the switch time.
class PxVehicleDrive4W : public PxAllocated {
 public:
  static constexpr PxU32 kWheels = 4;
  // A drive for 4 wheels (the only count offered); null otherwise.
  static PxVehicleDrive4W* allocate(PxU32 nbWheels);
  void free();
  // Copies the data; sets the actor's mass, inertia and centre of mass from the chassis data.
  // False (reported) without an actor or with data for another wheel count.
  bool setup(PxPhysics* physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheels,
             const PxVehicleDriveSimData4W& drive, PxU32 nbNonDrivenWheels,
             const PxVehicleChassisData& chassis);
  // Wheels and engine still, inputs zero, neutral gear.
  void setToRestState();

  PxRigidDynamic* getRigidDynamicActor() const { return m_actor; }
  PxVehicleWheelsSimData& getWheelsSimData() { return m_wheels; }
  const PxVehicleWheelsSimData& getWheelsSimData() const { return m_wheels; }
  PxVehicleDriveSimData4W& getDriveSimData() { return m_drive; }
  // Data changes made between steps are taken by the next update.

  // Staged inputs (any thread).
  void setAnalogInput(PxU32 type, float value);
  float getAnalogInput(PxU32 type) const;
  void setCurrentGear(PxU32 gear);
  void setTargetGear(PxU32 gear);
  PxU32 getCurrentGear() const;
  PxU32 getTargetGear() const;
  void setGearDown() { setTargetGear(getTargetGear() > 0 ? getTargetGear() - 1 : 0); }

  // Snapshot reads (program thread, after PxVehicleSnapshotWheelStates).
  bool isInAir() const;
  bool isInAir(PxU32 wheel) const;
  const PxWheelQueryResult& getWheelState(PxU32 wheel) const { return m_snapshot[wheel]; }
  float getEngineRotationSpeed() const { return m_snapshotEngineOmega; }
  // Speed along the chassis' forward axis (+z) from the actor's velocity.
  float computeForwardSpeed() const;

  // Layer internals: the update's work, under the scene lock.
  void Raycast(PxScene& scene);
  void Update(float dt, const PxVec3& gravity,
              const PxVehicleDrivableSurfaceToTireFrictionPairs* friction);
  void Snapshot();

 private:
  struct Inputs {
    float analog[PxVehicleDrive4WControl::eMAX_NB_DRIVE4W_ANALOG_INPUTS] = {};
    PxU32 currentGear = PxVehicleGearsData::eNEUTRAL;
    PxU32 targetGear = PxVehicleGearsData::eNEUTRAL;
    bool gearForced = false;  // currentGear was set: taken without a switch
  };
  struct Hit {
    bool hit = false;
    float distance = 0.0f;
    PxVec3 point;
    PxVec3 normal;
    PxShape* shape = nullptr;
  };
  PxVehicleDrive4W() = default;
  float DriveTorqueAtWheels(float throttle, float ratio, bool engaged) const;
  void SteerAngles(float steer, float out[kWheels]) const;
  // The wheel's share of the driving torque of the differential.
  float DriveSplit(PxU32 wheel) const;

  PxRigidDynamic* m_actor = nullptr;
  PxVehicleWheelsSimData m_wheels;
  PxVehicleDriveSimData4W m_drive;
  PxVehicleChassisData m_chassis;

  mutable std::mutex m_stagedLock;
  Inputs m_staged;
  Inputs m_active;
  float m_switchTimeLeft = 0.0f;
  float m_engineOmega = 0.0f;
  Hit m_hits[kWheels];
  bool m_raycastDone = false;
  PxWheelQueryResult m_live[kWheels];
  PxWheelQueryResult m_snapshot[kWheels];
  float m_snapshotEngineOmega = 0.0f;
};

// Casts each listed vehicle's suspension rays against the scene (drivable shapes only: query
// word 3 with bits of 0xFFFF0000). Call between steps, before PxVehicleUpdates.
void PxVehicleSuspensionRaycasts(PxScene& scene, PxU32 nbVehicles, PxVehicleDrive4W** vehicles);
// Advances the listed vehicles by dt: staged inputs copied in, suspension, tyre and drive
// forces queued on their actors for the next step. A vehicle without ray results this update
// counts every wheel in the air.
void PxVehicleUpdates(float dt, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs,
                      PxU32 nbVehicles, PxVehicleDrive4W** vehicles);
// Publishes each vehicle's wheel states to the program's snapshot (after the step's fetch).
void PxVehicleSnapshotWheelStates(PxU32 nbVehicles, PxVehicleDrive4W** vehicles);

// The query filter word 3 of drivable surfaces and of non-drivable ones (a vehicle's own
// shapes among them).
inline constexpr PxU32 PX_VEHICLE_DRIVABLE_SURFACE = 0xFFFF0000u;
inline constexpr PxU32 PX_VEHICLE_UNDRIVABLE_SURFACE = 0x0000FFFFu;
