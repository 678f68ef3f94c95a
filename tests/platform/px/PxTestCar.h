#pragma once
#include "platform/px/PxVehicle.h"

namespace pxtest {

constexpr float kCarMass = 1000.0f;

// A 1000 kg front-wheel-drive car over the body: four wheels of radius 0.35 at
// (+-0.8, -0.4, +-1.3) from the centre of mass, each spring carrying a quarter of the mass, so
// that the body rests with its centre 0.75 above flat ground; peak torque 2500.
inline PxVehicleDrive4W* BuildTestCar(PxRigidDynamic* body, PxU32 tyreType = 0) {
  PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(4);
  const PxVec3 offsets[4] = {
      {0.8f, -0.4f, 1.3f}, {-0.8f, -0.4f, 1.3f}, {0.8f, -0.4f, -1.3f}, {-0.8f, -0.4f, -1.3f}};
  for (PxU32 i = 0; i < 4; ++i) {
    PxVehicleWheelData w;
    w.mRadius = 0.35f;
    w.mWidth = 0.3f;
    w.mMass = 20.0f;
    w.mMOI = 0.5f * 20.0f * 0.35f * 0.35f;
    w.mMaxBrakeTorque = 4000.0f;
    w.mMaxSteer = i < 2 ? 0.6f : 0.0f;
    wheels->setWheelData(i, w);
    PxVehicleTireData t;
    t.mType = tyreType;
    t.mLongitudinalStiffnessPerUnitGravity = 40000.0f;
    wheels->setTireData(i, t);
    PxVehicleSuspensionData s;
    s.mSpringStrength = 35000.0f;
    s.mSpringDamperRate = 4000.0f;
    s.mSprungMass = kCarMass / 4;
    wheels->setSuspensionData(i, s);
    wheels->setWheelCentreOffset(i, offsets[i]);
    wheels->setSuspForceAppPointOffset(i, PxVec3(offsets[i].x, -0.2f, offsets[i].z));
    wheels->setTireForceAppPointOffset(i, PxVec3(offsets[i].x, -0.2f, offsets[i].z));
  }
  PxVehicleDriveSimData4W drive;
  PxVehicleEngineData engine;
  engine.mPeakTorque = 2500.0f;
  engine.mMaxOmega = 500000.0f;
  drive.setEngineData(engine);
  PxVehicleDifferential4WData diff;
  diff.mType = PxVehicleDifferential4WData::eDIFF_TYPE_OPEN_FRONTWD;
  drive.setDiffData(diff);
  PxVehicleAckermannGeometryData ackermann;
  ackermann.mFrontWidth = 1.6f;
  ackermann.mRearWidth = 1.6f;
  ackermann.mAxleSeparation = 2.6f;
  drive.setAckermannGeometryData(ackermann);
  PxVehicleChassisData chassis;
  chassis.mMass = kCarMass;
  chassis.mMOI = PxVec3(kCarMass * (0.36f + 16.0f) / 12, kCarMass * (3.24f + 16.0f) / 12,
                        kCarMass * (3.24f + 0.36f) / 12);
  PxVehicleDrive4W* car = PxVehicleDrive4W::allocate(4);
  if (!car->setup(PxGetPhysics(), body, *wheels, drive, 0, chassis)) {
    car->free();
    car = nullptr;
  }
  wheels->free();
  return car;
}

}  // namespace pxtest
