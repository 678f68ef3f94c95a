/*
 * Simulates four-wheeled vehicles on top of a rigid actor: suspension, engine, gears, steering and
 * tyre forces. In each step Raycast finds the ground under the wheels, Update turns those hits and
 * the staged driver inputs into one linear and one angular impulse on the actor, and Snapshot
 * copies the wheel states for isInAir to read. Update uses up the hits, so a Raycast has to come
 * before each one. Only the staged inputs are guarded by a lock; the remaining state relies on the
 * caller not to run these steps at once for the same vehicle.
 */
#include "platform/px/PxVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesPerRadian = 180.0f / kPi;

float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

}  // namespace

// ---- data ----

bool PxVehicleEngineTorqueCurve::addPair(float x, float y) {
  // Pairs have to be added with rising x, since getYVal searches them in stored order and nothing
  // sorts them. A full curve stays unchanged.
  if (mNbDataPairs >= eMAX_NUM_ELEMENTS) {
    return false;
  }
  mX[mNbDataPairs] = x;
  mY[mNbDataPairs] = y;
  ++mNbDataPairs;
  return true;
}

// Interpolates linearly between neighbouring pairs and holds the end values outside them. With the
// default engine curve, x = 0.165 lies halfway from 0 to 0.33 and gives 0.8 + 0.5 * 0.2 = 0.9.
float PxVehicleEngineTorqueCurve::getYVal(float x) const {
  if (mNbDataPairs == 0) {
    return 0.0f;
  }
  if (x <= mX[0]) {
    return mY[0];
  }
  for (PxU32 i = 1; i < mNbDataPairs; ++i) {
    if (x <= mX[i]) {
      float span = mX[i] - mX[i - 1];
      float f = span > 0.0f ? (x - mX[i - 1]) / span : 1.0f;
      return mY[i - 1] + f * (mY[i] - mY[i - 1]);
    }
  }
  return mY[mNbDataPairs - 1];
}

PxVehicleEngineData::PxVehicleEngineData() {
  // x is the engine speed as a fraction of mMaxOmega and y the fraction of mPeakTorque, which is
  // how DriveTorqueAtWheels reads the curve.
  mTorqueCurve.addPair(0.0f, 0.8f);
  mTorqueCurve.addPair(0.33f, 1.0f);
  mTorqueCurve.addPair(1.0f, 0.8f);
}

PxVehicleGearsData::PxVehicleGearsData() {
  // The negative ratio turns the wheel torque round in reverse; Update takes its absolute value
  // where it derives the engine speed.
  mRatios[eREVERSE] = -4.0f;
  mRatios[eNEUTRAL] = 0.0f;
  mRatios[eFIRST] = 4.0f;
  mRatios[eSECOND] = 2.0f;
  mRatios[eTHIRD] = 1.5f;
  mRatios[eFOURTH] = 1.1f;
  mRatios[eFIFTH] = 1.0f;
}

// Per-degree stiffnesses turned into per-radian ones, because Update multiplies by a slip angle in
// radians: 0.3125 per degree is about 17.9 per radian.
PxVehicleTireData::PxVehicleTireData()
    : mLatStiffY(0.3125f * kDegreesPerRadian), mCamberStiffness(kDegreesPerRadian) {}

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels) {
  // Counts below four pass here, but PxVehicleDrive4W::setup takes data for exactly four wheels.
  if (nbWheels == 0 || nbWheels > eMAX_NUM_WHEELS) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxVehicleWheelsSimData: %u wheels (1 to 4)",
              static_cast<unsigned>(nbWheels));
    return nullptr;
  }
  auto* data = new PxVehicleWheelsSimData;
  data->m_nbWheels = nbWheels;
  return data;
}

// The object must come from allocate, and no pointer to it may be used afterwards.
void PxVehicleWheelsSimData::free() { delete this; }

// ---- friction pairs ----

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::create(
    PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** materials,
    const PxU32* surfaceTypes, PxU32 nbMaterials) {
  if (nbTireTypes == 0 || nbSurfaceTypes == 0) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "friction pairs: no tyre or surface types");
    return nullptr;
  }
  auto* pairs = new PxVehicleDrivableSurfaceToTireFrictionPairs;
  pairs->m_nbTires = nbTireTypes;
  pairs->m_nbSurfaces = nbSurfaceTypes;
  // One row per surface type, one column per tyre type; each pair starts at friction 1.
  pairs->m_friction.assign(std::size_t(nbTireTypes) * nbSurfaceTypes, 1.0f);
  // Without both arrays no material is recorded, and getSurfaceType then answers 0 for each one.
  for (PxU32 i = 0; i < nbMaterials && materials && surfaceTypes; ++i) {
    pairs->m_materials.push_back(materials[i]);
    // A surface type out of range falls back to type 0, so the stored types are valid row numbers.
    pairs->m_surfaceTypes.push_back(surfaceTypes[i] < nbSurfaceTypes ? surfaceTypes[i] : 0);
  }
  return pairs;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release() { delete this; }

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType,
                                                                      PxU32 tireType, float value) {
  if (surfaceType < m_nbSurfaces && tireType < m_nbTires) {
    // With 3 tyre types, surface 2 and tyre 1 land at 2 * 3 + 1 = 7. The getter must use the same
    // layout.
    m_friction[std::size_t(surfaceType) * m_nbTires + tireType] = value;
  }
}

float PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType,
                                                                       PxU32 tireType) const {
  if (surfaceType >= m_nbSurfaces || tireType >= m_nbTires) {
    // In Update a friction of 0 leaves the tyre no force at all.
    return 0.0f;
  }
  return m_friction[std::size_t(surfaceType) * m_nbTires + tireType];
}

PxU32 PxVehicleDrivableSurfaceToTireFrictionPairs::getSurfaceType(
    const PxMaterial* material) const {
  // Materials are compared by address. The first match wins if one was listed twice, and an
  // unlisted material counts as surface type 0.
  for (std::size_t i = 0; i < m_materials.size(); ++i) {
    if (m_materials[i] == material) {
      return m_surfaceTypes[i];
    }
  }
  return 0;
}

// ---- drive ----

PxVehicleDrive4W* PxVehicleDrive4W::allocate(PxU32 nbWheels) {
  if (nbWheels != kWheels) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxVehicleDrive4W: %u wheels (4 only)",
              static_cast<unsigned>(nbWheels));
    return nullptr;
  }
  return new PxVehicleDrive4W;
}

void PxVehicleDrive4W::free() { delete this; }

bool PxVehicleDrive4W::setup(PxPhysics*, PxRigidDynamic* actor,
                             const PxVehicleWheelsSimData& wheels,
                             const PxVehicleDriveSimData4W& drive, PxU32,
                             const PxVehicleChassisData& chassis) {
  if (actor == nullptr || wheels.getNbWheels() != kWheels) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "PxVehicleDrive4W::setup: needs an actor and data for 4 wheels");
    return false;
  }
  // The vehicle works on its own copies, so later edits to the caller's data do not reach it. The
  // rest state comes last because the wheel poses are built from the chassis and wheel data stored
  // here.
  m_actor = actor;
  m_wheels = wheels;
  m_drive = drive;
  m_chassis = chassis;
  m_wheels.setChassisMass(chassis.mMass);
  actor->setMass(chassis.mMass);
  actor->setMassSpaceInertiaTensor(chassis.mMOI);
  actor->setCMassLocalPose(PxTransform(chassis.mCMOffset));
  setToRestState();
  return true;
}

void PxVehicleDrive4W::setToRestState() {
  {
    // The lock covers only the staged inputs. The fields below are also written by Update and
    // Raycast without a lock, so a reset must not overlap with them.
    std::lock_guard<std::mutex> lock(m_stagedLock);
    m_staged = Inputs();
  }
  m_active = Inputs();
  m_switchTimeLeft = 0.0f;
  m_engineOmega = 0.0f;
  m_raycastDone = false;
  for (PxU32 i = 0; i < kWheels; ++i) {
    m_hits[i] = Hit();
    m_live[i] = PxWheelQueryResult();
    // A vehicle at rest counts as standing on the ground until its first simulated step is
    // published.
    m_live[i].isInAir = false;
    // The same place that Update gives a wheel at jounce 0.
    m_live[i].localPose =
        PxTransform(m_chassis.mCMOffset + m_wheels.getWheelCentreOffset(i), PxQuat());
    // Readers see the snapshot, so without this copy they would keep the state from before the
    // reset.
    m_snapshot[i] = m_live[i];
  }
  m_snapshotEngineOmega = 0.0f;
}

void PxVehicleDrive4W::setAnalogInput(PxU32 type, float value) {
  if (type >= PxVehicleDrive4WControl::eMAX_NB_DRIVE4W_ANALOG_INPUTS) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_stagedLock);
  // Steering left and right are two separate inputs, so no input needs a negative value.
  m_staged.analog[type] = Clamp(value, 0.0f, 1.0f);
}

float PxVehicleDrive4W::getAnalogInput(PxU32 type) const {
  if (type >= PxVehicleDrive4WControl::eMAX_NB_DRIVE4W_ANALOG_INPUTS) {
    return 0.0f;
  }
  std::lock_guard<std::mutex> lock(m_stagedLock);
  // This is the staged value, which Update may not have taken in yet.
  return m_staged.analog[type];
}

void PxVehicleDrive4W::setCurrentGear(PxU32 gear) {
  std::lock_guard<std::mutex> lock(m_stagedLock);
  if (gear < m_drive.getGearsData().mNbRatios) {
    m_staged.currentGear = gear;
    // The flag lets the next Update take this gear without any switch time.
    m_staged.gearForced = true;
  }
}

void PxVehicleDrive4W::setTargetGear(PxU32 gear) {
  std::lock_guard<std::mutex> lock(m_stagedLock);
  if (gear < m_drive.getGearsData().mNbRatios) {
    // Only a request: the switch itself starts and is timed in Update.
    m_staged.targetGear = gear;
  }
}

PxU32 PxVehicleDrive4W::getCurrentGear() const {
  std::lock_guard<std::mutex> lock(m_stagedLock);
  // Update writes the new gear back when a switch ends, so the old gear is reported while it runs.
  return m_staged.currentGear;
}

PxU32 PxVehicleDrive4W::getTargetGear() const {
  std::lock_guard<std::mutex> lock(m_stagedLock);
  return m_staged.targetGear;
}

// Answers from the last Snapshot, not from an Update still in progress; one wheel on the ground is
// enough for false.
bool PxVehicleDrive4W::isInAir() const {
  for (const PxWheelQueryResult& w : m_snapshot) {
    if (!w.isInAir) {
      return false;
    }
  }
  return true;
}

bool PxVehicleDrive4W::isInAir(PxU32 wheel) const {
  return wheel < kWheels ? m_snapshot[wheel].isInAir : true;
}

float PxVehicleDrive4W::computeForwardSpeed() const {
  if (m_actor == nullptr) {
    return 0.0f;
  }
  // Forward is the actor's +z axis, so the speed is negative when rolling backwards.
  PxVec3 forward = m_actor->getGlobalPose().q.rotate(PxVec3(0, 0, 1));
  return m_actor->getLinearVelocity().dot(forward);
}

void PxVehicleDrive4W::Snapshot() {
  for (PxU32 i = 0; i < kWheels; ++i) {
    m_snapshot[i] = m_live[i];
  }
  m_snapshotEngineOmega = m_engineOmega;
}

// Casts one ray per wheel along its suspension travel and keeps the result in m_hits for the next
// Update.
void PxVehicleDrive4W::Raycast(PxScene& scene) {
  m_raycastDone = false;
  if (m_actor == nullptr) {
    return;
  }
  PxTransform pose = m_actor->getGlobalPose();
  PxVec3 cm = m_actor->getCMassLocalPose().p;
  PxSceneQueryFilterData filter(PxFilterData(0, 0, 0, PX_VEHICLE_DRIVABLE_SURFACE),
                                PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  for (PxU32 i = 0; i < kWheels; ++i) {
    const PxVehicleSuspensionData& s = m_wheels.getSuspensionData(i);
    float radius = m_wheels.getWheelData(i).mRadius;
    PxVec3 travel = pose.q.rotate(m_wheels.getSuspTravelDirection(i)).getNormalized();
    PxVec3 rest = pose.transform(cm + m_wheels.getWheelCentreOffset(i));
    // The ray starts at the wheel centre under full compression and ends at the tyre's lowest
    // point under full droop. With compression 0.3, droop 0.1 and radius 0.5 it is 0.9 long, and a
    // hit at 0.8 means the wheel sits at rest height.
    PxVec3 start = rest - travel * s.mMaxCompression;
    float length = s.mMaxCompression + s.mMaxDroop + radius;
    PxRaycastHit hit;
    Hit& out = m_hits[i];
    // Cleared first, so a miss cannot leave the ground of an earlier step behind.
    out = Hit();
    if (length > 0.0f && !travel.isZero() &&
        scene.raycastSingle(
            start, travel, length,
            PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eNORMAL | PxSceneQueryFlag::eDISTANCE,
            hit, filter)) {
      out.hit = true;
      out.distance = hit.distance;
      out.point = hit.impact;
      out.normal = hit.normal;
      out.shape = hit.shape;
    }
  }
  m_raycastDone = true;
}

// Gives the wheel's share of the drive torque; the four shares add up to 1. Wheels 0 and 1 are
// front left and right, 2 and 3 rear left and right. With a front share of 0.45 and even
// left-right splits, each front wheel gets 0.225 and each rear wheel 0.275.
float PxVehicleDrive4W::DriveSplit(PxU32 wheel) const {
  const PxVehicleDifferential4WData& d = m_drive.getDiffData();
  bool front = wheel < 2;
  bool left = (wheel % 2) == 0;
  float frontShare = 0.0f;
  switch (d.mType) {
    case PxVehicleDifferential4WData::eDIFF_TYPE_LS_FRONTWD:
    case PxVehicleDifferential4WData::eDIFF_TYPE_OPEN_FRONTWD:
      frontShare = 1.0f;
      break;
    case PxVehicleDifferential4WData::eDIFF_TYPE_LS_REARWD:
    case PxVehicleDifferential4WData::eDIFF_TYPE_OPEN_REARWD:
      frontShare = 0.0f;
      break;
    // Any other type drives both axles. Limited-slip and open types are split alike.
    default:
      frontShare = Clamp(d.mFrontRearSplit, 0.0f, 1.0f);
      break;
  }
  float axle = front ? frontShare : 1.0f - frontShare;
  float side = front ? d.mFrontLeftRightSplit : d.mRearLeftRightSplit;
  side = Clamp(side, 0.0f, 1.0f);
  return axle * (left ? side : 1.0f - side);
}

// Gives the torque for all wheels together, before DriveSplit. Throttle 0.5, peak torque 500,
// curve value 1 and a total ratio of 16 make 4000; a reverse ratio makes it negative.
float PxVehicleDrive4W::DriveTorqueAtWheels(float throttle, float ratio, bool engaged) const {
  if (!engaged || ratio == 0.0f) {
    return 0.0f;
  }
  const PxVehicleEngineData& e = m_drive.getEngineData();
  // The first test also keeps the division below from a zero maximum speed.
  if (e.mMaxOmega <= 0.0f || m_engineOmega >= e.mMaxOmega) {
    return 0.0f;  // at the limiter
  }
  float curve = e.mTorqueCurve.getYVal(m_engineOmega / e.mMaxOmega);
  return throttle * e.mPeakTorque * curve * ratio;
}

void PxVehicleDrive4W::SteerAngles(float steer, float out[kWheels]) const {
  for (PxU32 i = 0; i < kWheels; ++i) {
    // Plain angles for all wheels; the front pair is overwritten below if the Ackermann correction
    // applies.
    out[i] = m_wheels.getWheelData(i).mMaxSteer * steer + m_wheels.getWheelData(i).mToeAngle;
  }
  const PxVehicleAckermannGeometryData& a = m_drive.getAckermannGeometryData();
  // Wheel 0's maximum steer stands for both front wheels in the correction.
  float theta = m_wheels.getWheelData(0).mMaxSteer * steer;
  // Near zero the turning radius grows without bound, and from a right angle on the tangent is of
  // no use, so the plain angles stay.
  if (a.mAccuracy <= 0.0f || a.mAxleSeparation <= 0.0f || a.mFrontWidth <= 0.0f ||
      std::fabs(theta) < 1e-4f || std::fabs(theta) >= kPi * 0.5f) {
    return;
  }
  // The inner wheel turns about the same point as the outer one.
  float radius = a.mAxleSeparation / std::tan(std::fabs(theta));
  float half = 0.5f * a.mFrontWidth;
  // With axle separation 2.5, front width 1.5 and an angle of 0.4 the radius is about 5.91, the
  // inner angle about 0.451 and the outer about 0.359. The lower bound keeps the divisor positive
  // when the turning centre falls within the front track.
  float inner = std::atan(a.mAxleSeparation / std::max(1e-3f, radius - half));
  float outer = std::atan(a.mAxleSeparation / (radius + half));
  float sign = theta > 0.0f ? 1.0f : -1.0f;
  float acc = Clamp(a.mAccuracy, 0.0f, 1.0f);
  // A positive angle turns towards +x, where the left wheel (0) is the inner one.
  PxU32 innerWheel = theta > 0.0f ? 0 : 1;
  PxU32 outerWheel = 1 - innerWheel;
  // The accuracy blends from parallel wheels at 0 to the full correction at 1. The sign restores
  // the direction, as the angles were worked out from the absolute value.
  out[innerWheel] =
      theta + sign * acc * (inner - std::fabs(theta)) + m_wheels.getWheelData(innerWheel).mToeAngle;
  out[outerWheel] =
      theta + sign * acc * (outer - std::fabs(theta)) + m_wheels.getWheelData(outerWheel).mToeAngle;
}

void PxVehicleDrive4W::Update(float dt, const PxVec3& gravity,
                              const PxVehicleDrivableSurfaceToTireFrictionPairs* friction) {
  // Written as a negation so that a NaN step is rejected too.
  if (!(dt > 0.0f) || m_actor == nullptr) {
    return;
  }
  const PxVehicleGearsData& gears = m_drive.getGearsData();
  {
    // Staged inputs in; a gear switch in progress runs on.
    std::lock_guard<std::mutex> lock(m_stagedLock);
    if (m_staged.gearForced) {
      m_staged.gearForced = false;
      m_switchTimeLeft = 0.0f;
    } else if (m_staged.targetGear != m_staged.currentGear) {
      // m_active still holds the target taken in by the previous Update, so the time starts only
      // for a new target and is not restarted in each step. A switch time of 0.5 with dt 0.25 ends
      // in the second Update.
      if (m_switchTimeLeft <= 0.0f && m_active.targetGear != m_staged.targetGear) {
        m_switchTimeLeft = gears.mSwitchTime;
      }
      m_switchTimeLeft -= dt;
      if (m_switchTimeLeft <= 0.0f) {
        m_staged.currentGear = m_staged.targetGear;
        m_switchTimeLeft = 0.0f;
      }
    }
    // The rest of the step reads this copy without the lock, so inputs set meanwhile wait for the
    // next step.
    m_active = m_staged;
  }
  bool raycast = m_raycastDone;
  // Hits serve one Update only. With no new Raycast the wheels are treated as being in the air.
  m_raycastDone = false;
  // Inputs and gear were taken in above, but engine, wheels and actor are left as they are.
  if (m_actor->IsKinematic() || m_actor->isSleeping()) {
    return;
  }

  // The fallback keeps g usable as a divisor when a load is turned into a mass below.
  const float g = gravity.magnitude() > 0.0f ? gravity.magnitude() : 9.81f;
  PxTransform pose = m_actor->getGlobalPose();
  PxVec3 cm = m_actor->getCMassLocalPose().p;
  PxVec3 com = pose.transform(cm);
  PxVec3 up = pose.q.rotate(PxVec3(0, 1, 0));
  PxVec3 linear = m_actor->getLinearVelocity();
  PxVec3 angular = m_actor->getAngularVelocity();
  float mass = m_actor->getMass() > 0.0f ? m_actor->getMass() : 1.0f;

  using C = PxVehicleDrive4WControl;
  float throttle = m_active.analog[C::eANALOG_INPUT_ACCEL];
  float brake = m_active.analog[C::eANALOG_INPUT_BRAKE];
  float handbrake = m_active.analog[C::eANALOG_INPUT_HANDBRAKE];
  // Left and right pressed equally cancel out.
  float steer = Clamp(
      m_active.analog[C::eANALOG_INPUT_STEER_RIGHT] - m_active.analog[C::eANALOG_INPUT_STEER_LEFT],
      -1.0f, 1.0f);
  float steerAngles[kWheels];
  SteerAngles(steer, steerAngles);

  PxU32 gear = m_active.currentGear < gears.mNbRatios ? m_active.currentGear : 0;
  float ratio = gears.mRatios[gear] * gears.mFinalRatio;
  bool engaged = m_switchTimeLeft <= 0.0f && gear != PxVehicleGearsData::eNEUTRAL;

  // Engine speed: held to the driven wheels by the clutch, else free under its own damping.
  const PxVehicleEngineData& engine = m_drive.getEngineData();
  // Mean wheel speed weighted by drive share, from the wheel speeds the previous Update left.
  float drivenOmega = 0.0f;
  float drivenShare = 0.0f;
  for (PxU32 i = 0; i < kWheels; ++i) {
    float split = DriveSplit(i);
    drivenOmega += split * std::fabs(m_live[i].rotationSpeed);
    drivenShare += split;
  }
  drivenOmega = drivenShare > 0.0f ? drivenOmega / drivenShare : 0.0f;
  float engineMoi = engine.mMOI > 0.0f ? engine.mMOI : 1.0f;
  if (engaged) {
    // The fraction of the speed gap the clutch closes in this step: strength 10, dt 0.02 and
    // inertia 1 close 0.2 of it. The cap at 1 keeps a strong clutch or a long step from
    // overshooting.
    float pull = Clamp(m_drive.getClutchData().mStrength * dt / engineMoi, 0.0f, 1.0f);
    m_engineOmega += (std::fabs(ratio) * drivenOmega - m_engineOmega) * pull;
  } else {
    float damping = throttle > 0.0f ? engine.mDampingRateFullThrottle
                                    : engine.mDampingRateZeroThrottleClutchDisengaged;
    float torque = throttle * engine.mPeakTorque *
                   engine.mTorqueCurve.getYVal(m_engineOmega / std::max(1.0f, engine.mMaxOmega));
    m_engineOmega += (torque - damping * m_engineOmega) / engineMoi * dt;
  }
  if (throttle <= 0.0f && engaged) {
    m_engineOmega -= engine.mDampingRateZeroThrottleClutchEngaged * m_engineOmega / engineMoi * dt;
  }
  m_engineOmega = Clamp(m_engineOmega, 0.0f, std::max(0.0f, engine.mMaxOmega));
  // Must follow the engine speed update, because it reads m_engineOmega for the curve and the
  // limiter.
  float wheelTorque = DriveTorqueAtWheels(throttle, ratio, engaged);

  // Summed over all wheels and applied after the loop, so each wheel works from the same actor
  // velocities.
  PxVec3 impulse;
  PxVec3 angularImpulse;
  for (PxU32 i = 0; i < kWheels; ++i) {
    const PxVehicleWheelData& wd = m_wheels.getWheelData(i);
    const PxVehicleSuspensionData& sd = m_wheels.getSuspensionData(i);
    const PxVehicleTireData& td = m_wheels.getTireData(i);
    PxWheelQueryResult& out = m_live[i];
    float radius = wd.mRadius > 0.0f ? wd.mRadius : 0.01f;
    PxVec3 travelLocal = m_wheels.getSuspTravelDirection(i).getNormalized();
    PxVec3 centreLocal = cm + m_wheels.getWheelCentreOffset(i);
    const Hit& hit = m_hits[i];
    // Saved before the new jounce overwrites it; the damper needs the difference.
    float previousJounce = out.suspJounce;
    bool grounded = raycast && hit.hit;
    // A wheel in the air hangs at full droop.
    float jounce = -sd.mMaxDroop;
    if (grounded) {
      // Hit distance less radius is how far the wheel centre lies below full compression:
      // compression 0.3, radius 0.5 and a hit at 0.6 give a jounce of 0.2.
      jounce = sd.mMaxCompression - (hit.distance - radius);
      // Decided before the clamp, after which the test would always hold.
      grounded = jounce >= -sd.mMaxDroop;
      jounce = Clamp(jounce, -sd.mMaxDroop, sd.mMaxCompression);
    }
    float driveTorque = wheelTorque * DriveSplit(i);
    float brakeTorque = brake * wd.mMaxBrakeTorque + handbrake * wd.mMaxHandBrakeTorque;
    // Without a given inertia the wheel is taken as a solid cylinder.
    float wheelMoi = wd.mMOI > 0.0f ? wd.mMOI : 0.5f * wd.mMass * radius * radius;
    if (wheelMoi <= 0.0f) {
      wheelMoi = 1.0f;
    }

    out.steerAngle = steerAngles[i];
    out.suspJounce = jounce;
    out.isInAir = !grounded;
    out.tireContactShape = grounded ? hit.shape : nullptr;
    out.tireContactPoint = grounded ? hit.point : PxVec3();
    out.tireContactNormal = grounded ? hit.normal : PxVec3();
    out.suspSpringForce = 0.0f;
    out.tireFriction = 0.0f;
    out.longitudinalSlip = 0.0f;
    out.lateralSlip = 0.0f;

    if (grounded) {
      // Suspension: at jounce 0 the spring carries the sprung mass.
      float jounceSpeed = (jounce - previousJounce) / dt;
      // A sprung mass of 400 at g 9.81 gives 3924 at jounce 0; a strength of 35000 adds 700 at
      // jounce 0.02, before damping.
      float spring =
          sd.mSprungMass * g + sd.mSpringStrength * jounce + sd.mSpringDamperRate * jounceSpeed;
      // The suspension can push the body up but not pull it down, as a fast rebound would
      // otherwise do through the damper.
      spring = std::max(0.0f, spring);
      out.suspSpringForce = spring;
      PxVec3 suspPoint = pose.transform(cm + m_wheels.getSuspForceAppPointOffset(i));
      PxVec3 j = up * (spring * dt);
      impulse += j;
      angularImpulse += (suspPoint - com).cross(j);

      // Tyre frame on the ground.
      PxVec3 n = hit.normal.getNormalized();
      if (n.isZero()) {
        n = up;
      }
      PxVec3 heading =
          pose.q.rotate(PxVec3(std::sin(steerAngles[i]), 0.0f, std::cos(steerAngles[i])));
      // The heading is laid flat onto the ground plane, so the tyre forces have no part along the
      // contact normal.
      PxVec3 longDir = (heading - n * heading.dot(n)).getNormalized();
      PxVec3 latDir = n.cross(longDir);
      PxVec3 tirePoint = pose.transform(cm + m_wheels.getTireForceAppPointOffset(i));
      // Velocity of the body at the tyre's force point, including its rotation about the centre of
      // mass.
      PxVec3 v = linear + angular.cross(tirePoint - com);
      float vLong = v.dot(longDir);
      float vLat = v.dot(latDir);

      float mu = 1.0f;
      if (friction) {
        const PxMaterial* material = hit.shape ? hit.shape->getMaterial() : nullptr;
        mu = friction->getTypePairFriction(friction->getSurfaceType(material), td.mType);
      }
      float load = spring;
      // The mass this wheel has to slow down: a load of 3924 at g 9.81 is 400. The floor of 5
      // percent of the actor's mass keeps the stopping forces of a barely loaded wheel from
      // vanishing.
      float share = std::max(load / g, 0.05f * mass);
      float maxForce = mu * load;

      // Longitudinal: drive, then brakes that stop without reversing.
      float fx = driveTorque / radius;
      // The force that brings this share to rest within one step: 0.1 * 400 / 0.02 = 2000. A brake
      // force beyond it would push the vehicle the other way.
      float stopForce = std::fabs(vLong) * share / dt;
      float brakeForce = std::min(brakeTorque / radius, stopForce);
      fx -= (vLong >= 0.0f ? 1.0f : -1.0f) * brakeForce;
      // Rolling resistance of the wheel's damping.
      fx -= wd.mDampingRate * (vLong / radius) / radius;

      // Lateral: the stiffer of the tyre's slip response and what stops the sideways slide.
      float restLoad = std::max(sd.mSprungMass * g, 1.0f);
      // The stiffness grows with the load until the load reaches mLatStiffX times the rest load,
      // and stays level from there. With mLatStiffX at 2, the rest load gives half of the full
      // stiffness.
      float latStiff = restLoad * td.mLatStiffY *
                       std::min(1.0f, load / (restLoad * std::max(td.mLatStiffX, 1e-3f)));
      // The floor of 1 keeps a slow drift from reading as a huge angle: sliding at 0.1 while
      // standing gives about 0.1 radians, not a right angle.
      float slipAngle = std::atan2(vLat, std::max(std::fabs(vLong), 1.0f));
      float fyStiff = -latStiff * slipAngle;
      // Half of what would stop the slide in one step: the four wheels act together, also on
      // the yaw.
      float fyStop = -0.5f * vLat * share / dt;
      // The one with the smaller magnitude is used, so the slip response cannot exceed the
      // stopping force.
      float fy = std::fabs(fyStiff) < std::fabs(fyStop) ? fyStiff : fyStop;

      // Friction circle.
      float magnitude = std::sqrt(fx * fx + fy * fy);
      float spin = 0.0f;
      // Both parts shrink by the same factor, which keeps the direction: 3000 and 4000 make 5000,
      // and a limit of 2500 leaves 1500 and 2000.
      if (magnitude > maxForce && magnitude > 0.0f) {
        float scale = maxForce / magnitude;
        // Taken before fx is scaled; this is the part of the drive or brake force that the ground
        // did not accept.
        spin = fx * (1.0f - scale);
        fx *= scale;
        fy *= scale;
      }
      out.tireFriction = mu;
      PxVec3 j2 = (longDir * fx + latDir * fy) * dt;
      impulse += j2;
      angularImpulse += (tirePoint - com).cross(j2);

      // The wheel rolls with the ground, plus what the tyre could not pass on.
      float surplus = spin * radius / wheelMoi * dt;
      // Set anew from the ground speed in each step, so wheelspin does not build up over steps.
      // The divisor makes it fade as the vehicle gets faster.
      out.rotationSpeed = vLong / radius + surplus / std::max(1.0f, std::fabs(vLong));
      out.longitudinalSlip =
          (out.rotationSpeed * radius - vLong) / std::max(std::fabs(vLong), 1.0f);
      out.lateralSlip = slipAngle;
    } else {
      // A free wheel: drive, brakes and damping on its inertia.
      float w = out.rotationSpeed;
      w += (driveTorque - wd.mDampingRate * w) / wheelMoi * dt;
      float brakeStep = brakeTorque / wheelMoi * dt;
      // The brake stops the wheel but does not turn it back: with a step of 2, a speed of 5
      // becomes 3 and a speed of 1.5 becomes 0.
      w = std::fabs(w) <= brakeStep ? 0.0f : w - (w > 0.0f ? brakeStep : -brakeStep);
      out.rotationSpeed = w;
    }
    // Wrapped to within one turn either way, so the angle does not grow and lose precision; it is
    // negative when rolling backwards.
    out.rotationAngle = std::fmod(out.rotationAngle + out.rotationSpeed * dt, 2.0f * kPi);
    // Wheel pose in the actor's frame: steered about y, rolled about x.
    PxQuat yaw = PxQuat::fromAxisAngle(PxVec3(0, 1, 0), out.steerAngle);
    PxQuat roll = PxQuat::fromAxisAngle(PxVec3(1, 0, 0), out.rotationAngle);
    // The roll is applied first, about the wheel's own axle, and then the steering; the other
    // order would tilt the axle as the wheel rolls. Compression moves the centre against the
    // travel direction.
    out.localPose = PxTransform(centreLocal - travelLocal * jounce, yaw * roll);
  }
  if (!impulse.isZero()) {
    m_actor->addForce(impulse, PxForceMode::eIMPULSE, true);
  }
  // The moments were taken about the centre of mass, so this and the linear impulse together act
  // like the separate impulses at the wheels' force points.
  if (!angularImpulse.isZero()) {
    m_actor->addTorque(angularImpulse, PxForceMode::eIMPULSE, true);
  }
}

// ---- over a list ----

void PxVehicleSuspensionRaycasts(PxScene& scene, PxU32 nbVehicles, PxVehicleDrive4W** vehicles) {
  // Null entries in the list are skipped, here and in the two functions below.
  for (PxU32 i = 0; i < nbVehicles; ++i) {
    if (vehicles[i]) {
      vehicles[i]->Raycast(scene);
    }
  }
}

// Without friction pairs each tyre has a friction of 1.
void PxVehicleUpdates(float dt, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs,
                      PxU32 nbVehicles, PxVehicleDrive4W** vehicles) {
  for (PxU32 i = 0; i < nbVehicles; ++i) {
    if (vehicles[i]) {
      vehicles[i]->Update(dt, gravity, frictionPairs);
    }
  }
}

// Belongs after PxVehicleUpdates, so that readers get the wheel states of the step just done.
void PxVehicleSnapshotWheelStates(PxU32 nbVehicles, PxVehicleDrive4W** vehicles) {
  for (PxU32 i = 0; i < nbVehicles; ++i) {
    if (vehicles[i]) {
      vehicles[i]->Snapshot();
    }
  }
}
