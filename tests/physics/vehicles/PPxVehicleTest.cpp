/*
 * Checks the vehicle against the PhysX drive it builds: the tests set values on the car and read
 * the results back from the drive's simulation data, gears and analog inputs. Most cars come from
 * MakeCar, which lays out body and wheels by a CarSpec and leaves a usable car in its normal
 * state. Tests of timers call FrameMove alone, while those that need driving or controller input
 * go through Frame or Run. Damage and crashes are fed in as events passed straight to OnEvent, so
 * no real collision is needed.
 */
#include "physics/vehicles/PPxVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/PEventTypes.h"
#include "engine/game/IMainGroupView.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PLevelPhysicsServices.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxParams.h"
#include "physics/level/PPxShape.h"
#include "physics/vehicles/PPxWheel.h"
#include "platform/px/PxVehicle.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/PLevel.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "tests/engine/LogCapture.h"
#include "tests/physics/level/PhysicsTestWorld.h"
#include "tests/physics/vehicles/VehicleTestWorld.h"

namespace {

using vehtest::kDt;

using vehtest::CarSpec;
using vehtest::TestDriver;
using PPxVehicleTest = vehtest::VehicleWorld;

// The index is 2 for a negative z plus 1 for a negative x, so (-1, 0, -1) gives 3. Height plays no
// part, and a wheel at the exact centre gets 0. The other tests rely on this order: 0 and 1 are
// the front wheels, 2 and 3 the rear ones.
TEST(PPxWheelIndex, FrontBeforeRearLeftBeforeRightWithZeroCountingAsFrontAndLeft) {
  struct Case {
    PVec3 p;
    int index;
  };
  const Case cases[] = {{{1, 0, 1}, 0},   {{-1, 0, 1}, 1}, {{1, 0, -1}, 2},
                        {{-1, 0, -1}, 3}, {{0, 0, 1}, 0},  {{0, 0, -1}, 2},
                        {{1, 0, 0}, 0},   {{-1, 0, 0}, 1}, {{0, 5, 0}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(PPxWheel::IndexOfPosition(c.p), c.index) << c.p.x << " " << c.p.z;
  }
}

TEST_F(PPxVehicleTest, BuildsTheDriveFromTheBodyAndItsFourWheels) {
  PPxVehicle* car = MakeCar();
  ASSERT_NE(car->GetDrive(), nullptr);
  EXPECT_EQ(car->GetStateIndex(), PPxVehicle::kNormal);
  EXPECT_EQ(physics->GetVehicleCount(), 1);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(car->GetWheel(i), nullptr);
    EXPECT_EQ(car->GetWheel(i)->GetIndex(), i);
    EXPECT_FLOAT_EQ(car->GetWheel(i)->m_longitudinalStiffness, 40000.0f);
    // A quarter of the chassis mass of 1000 for each wheel.
    EXPECT_FLOAT_EQ(SprungMass(*car, i), 250.0f) << "the centre of mass in the middle";
    const PxVehicleTireData& tyre = car->GetDrive()->getWheelsSimData().getTireData(PxU32(i));
    // Front and rear wheels have separate tyre types. These are the ones of a car without a
    // driver.
    EXPECT_EQ(tyre.mType, i < 2 ? 0u : 1u);
  }
  EXPECT_EQ(car->GetFrontPair().first, car->GetWheel(0));
  EXPECT_EQ(car->GetRearPair().second, car->GetWheel(3));
  const PxVehicleWheelData& wheel = car->GetDrive()->getWheelsSimData().getWheelData(0);
  EXPECT_NEAR(wheel.mRadius, 0.35f, 1e-5f);
  EXPECT_NEAR(wheel.mWidth, 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(wheel.mMaxSteer, 1.0f);
  // Steering belongs to the front wheels alone, so a rear wheel has a steering limit of zero but
  // does get hand brake torque.
  EXPECT_FLOAT_EQ(car->GetDrive()->getWheelsSimData().getWheelData(2).mMaxSteer, 0.0f);
  EXPECT_FLOAT_EQ(car->GetDrive()->getWheelsSimData().getWheelData(2).mMaxHandBrakeTorque, 4000.0f);
  EXPECT_FLOAT_EQ(car->GetDrive()->getRigidDynamicActor()->getMass(), 1000.0f);
  EXPECT_FLOAT_EQ(car->m_initialMotorForce, 35000.0f);

  // The body's contacts report touch and their contact points, though no threshold is set.
  Frame(*car);
  PxRigidDynamic* body = car->GetBody()->GetDynamicActor();
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->getNbShapes(), 0u);
  PxShape* shape = nullptr;
  body->getShapes(&shape, 1);
  // 260 is 256 + 4. The mask asks for both bits and leaves the others free to be set or not.
  EXPECT_EQ(shape->getSimulationFilterData().word1 & 260u, 260u);
}

TEST_F(PPxVehicleTest, ACarWithoutTwoFrontAndTwoRearWheelsOrWithoutLengthStaysInInit) {
  LogCapture log;
  CarSpec three;
  three.wheels.pop_back();
  PPxVehicle* missing = MakeCar(three);
  EXPECT_EQ(missing->GetDrive(), nullptr);
  EXPECT_EQ(missing->GetStateIndex(), PPxVehicle::kInit);
  EXPECT_TRUE(log.Contains("needs two front and two rear wheels"));

  CarSpec frontOnly;
  // Moves the rear wheels to the front. There are still four wheels, so this car fails by their
  // placing and not by their number.
  for (PVec3& p : frontOnly.wheels) {
    p.z = std::fabs(p.z);
  }
  EXPECT_EQ(MakeCar(frontOnly)->GetStateIndex(), PPxVehicle::kInit);

  CarSpec flat;
  flat.boxMin.z = flat.boxMax.z = 0.0f;
  // Cleared so that the message found below can come only from the car without length.
  log.Clear();
  PPxVehicle* noLength = MakeCar(flat);
  EXPECT_EQ(noLength->GetDrive(), nullptr);
  EXPECT_EQ(noLength->GetStateIndex(), PPxVehicle::kInit);
  EXPECT_TRUE(log.Contains("needs a mass and a length"));
  // None of the three cars was registered with the physics, though each of them exists as a node.
  EXPECT_EQ(physics->GetVehicleCount(), 0);
}

TEST_F(PPxVehicleTest, SprungMassesStayWithinTheChassisMass) {
  // Front and rear are masses per wheel, half of what the axle carries. For z = 0.4 the rear axle
  // gets 500 * (4 - 1.2) / 4 = 350, so 175 a wheel, and the front the remaining 650, so 325 a
  // wheel. For z = -4 the formula gives 2000, which is cut to 1000, and for z = 4 it gives -1000,
  // which is raised to 0.
  struct Case {
    float cmz;
    float front;
    float rear;
  };
  // dz 4: rear share 0.5 m (4 - 3 z) / 4, kept to [0, m].
  const Case cases[] = {
      {0.0f, 250.0f, 250.0f}, {0.4f, 325.0f, 175.0f}, {-4.0f, 0.0f, 500.0f}, {4.0f, 500.0f, 0.0f}};
  for (const Case& c : cases) {
    CarSpec spec;
    spec.cmassOffset.z = c.cmz;
    PPxVehicle* car = MakeCar(spec);
    ASSERT_NE(car->GetDrive(), nullptr);
    EXPECT_NEAR(SprungMass(*car, 0), c.front, 0.01f) << c.cmz;
    EXPECT_NEAR(SprungMass(*car, 3), c.rear, 0.01f) << c.cmz;
  }
}

TEST_F(PPxVehicleTest, MotorForceGivesThePeakTorqueAndTheBrakePedalTheBrakeTorque) {
  PPxVehicle* car = MakeCar();
  // The peak torque is the force divided by 14 but at least 1: 35000 / 14 = 2500, while 7 / 14 =
  // 0.5 is raised to 1.
  const struct {
    float force;
    float peak;
  } cases[] = {{7.0f, 1.0f}, {35000.0f, 2500.0f}, {14.0f, 1.0f}, {1400.0f, 100.0f}};
  for (const auto& c : cases) {
    float value = c.force;
    car->SetAttribute("MotorForce", &value);
    EXPECT_FLOAT_EQ(car->GetDrive()->getDriveSimData().getEngineData().mPeakTorque, c.peak);
  }
  // The torque is 2 * 0.5 * 35000 = 35000. The last motor force set above was 1400, so the brake
  // works from the initial force and does not weaken when the motor force changes.
  float pedal = 0.5f;
  car->SetAttribute("BrakePedal", &pedal);
  EXPECT_FLOAT_EQ(car->GetDrive()->getWheelsSimData().getWheelData(3).mMaxBrakeTorque, 35000.0f)
      << "2 x pedal x initial motor force";
}

TEST_F(PPxVehicleTest, ReverseAtOnceNeverAboveFirstAndTheBrakeZeroesTheAccelerator) {
  PPxVehicle* car = MakeCar();
  PxVehicleDrive4W* drive = car->GetDrive();
  // A negative acceleration selects reverse, and the accelerator input receives its magnitude.
  // Current and target gear change together, so no shifting time passes.
  car->m_acceleration = -0.5f;
  car->ApplyDriveInputs();
  EXPECT_EQ(drive->getCurrentGear(), PxU32(PxVehicleGearsData::eREVERSE));
  EXPECT_EQ(drive->getTargetGear(), PxU32(PxVehicleGearsData::eREVERSE));
  EXPECT_FLOAT_EQ(drive->getAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL), 0.5f);
  car->m_acceleration = 1.0f;
  car->ApplyDriveInputs();
  EXPECT_EQ(drive->getCurrentGear(), PxU32(PxVehicleGearsData::eFIRST));
  // A gear above first is left to the gearbox. Only reverse and neutral are brought to first when
  // the car is to go forwards.
  drive->setTargetGear(PxVehicleGearsData::eTHIRD);
  car->ApplyDriveInputs();
  EXPECT_EQ(drive->getTargetGear(), PxU32(PxVehicleGearsData::eTHIRD)) << "left as it is";
  drive->setTargetGear(PxVehicleGearsData::eNEUTRAL);
  car->ApplyDriveInputs();
  EXPECT_EQ(drive->getTargetGear(), PxU32(PxVehicleGearsData::eFIRST));

  // Any braking wins over the throttle, which was still at 1.0. The brake input goes to the full
  // 1.0 for a pedal of 0.3, as the pedal's strength is carried by the wheels' brake torque.
  car->SetBrakePedal(0.3f);
  car->ApplyDriveInputs();
  EXPECT_FLOAT_EQ(car->m_acceleration, 0.0f);
  EXPECT_FLOAT_EQ(drive->getAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL), 0.0f);
  EXPECT_FLOAT_EQ(drive->getAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_BRAKE), 1.0f);
  EXPECT_FLOAT_EQ(car->m_maximumVelocityMag, 20.0f);
}

TEST_F(PPxVehicleTest, FullThrottleOnFlatGroundIsHeldAtTheSpeedLimit) {
  PPxVehicle* car = MakeCar();
  TestDriver driver;
  car->SetDriver(&driver);
  car->m_acceleration = 1.0f;
  physics->InitOnce(nullptr);
  float fastest = 0.0f;
  // At sixty frames a second this is six seconds, long enough to reach the limit and to be held
  // there.
  for (int i = 0; i < 360; ++i) {
    Frame(*car);
    // Set again after each frame so that the throttle is full at the start of the next one,
    // whatever the frame did to it.
    car->m_acceleration = 1.0f;
    // Keeps the highest speed of the whole run, since a short overshoot would not show in the
    // final speed.
    fastest = std::max(fastest, car->GetSpeed());
  }
  EXPECT_GT(driver.updates, 300);
  EXPECT_NEAR(car->GetSpeed(), 20.0f, 0.5f);
  EXPECT_LT(fastest, 21.5f) << "one step above the limit at most";
  EXPECT_GT(car->GetBody()->GetPosition().z, 40.0f) << "driven forwards";
  EXPECT_FALSE(car->IsInAir());
}

TEST_F(PPxVehicleTest, TwoHitsWithinAQuarterSecondDamageThenALaterOneDestroys) {
  CarSpec spec;
  spec.explosion = true;
  PPxVehicle* car = MakeCar(spec);
  auto* explosion = static_cast<PPxExplosion*>(car->GetParentGroup()->GetChildByName("explosion"));
  ASSERT_NE(explosion, nullptr);
  EXPECT_EQ(explosion->GetStateIndex(), PPxForceField::kInactive);
  PPxActor* body = car->GetBody();
  // The current threshold is deliberately different from the initial one. The first hit sets it
  // back to the initial 1000 and the second halves that to 500.
  body->SetInitialTouchForceThreshold(1000.0f);
  body->SetTouchForceThreshold(10.0f);
  auto hit = [&] {
    return car->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::eStartTouchForceThreshold, body,
                        nullptr);
  };
  EXPECT_EQ(hit(), 1);
  EXPECT_EQ(car->GetStateIndex(), PPxVehicle::kDamaged);
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 1000.0f);
  // No frame has passed since the first hit, so this one falls within the quarter second and can't
  // destroy the car. It still lowers the threshold.
  hit();
  EXPECT_EQ(car->GetStateIndex(), PPxVehicle::kDamaged);
  EXPECT_FLOAT_EQ(body->GetTouchForceThreshold(), 500.0f);
  // Twenty frames are about 0.33 s, past the quarter second during which further hits do not
  // destroy.
  for (int i = 0; i < 20; ++i) {
    car->FrameMove(kDt);
  }
  EXPECT_EQ(explosion->GetStateIndex(), PPxForceField::kInactive) << "not while damaged";
  hit();
  EXPECT_EQ(car->GetStateIndex(), PPxVehicle::kDestroyed);
  EXPECT_EQ(explosion->GetStateIndex(), PPxForceField::kActive) << "the explosion fires";

  PPxVehicle* other = MakeCar();
  other->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::eStartTouchForceThreshold,
                 other->GetBody(), nullptr);
  // Eight seconds at sixty frames plus two, to be surely past the limit. No second hit is needed:
  // a damaged car is destroyed by time alone.
  for (int i = 0; i < 8 * 60 + 2; ++i) {
    other->FrameMove(kDt);
  }
  EXPECT_EQ(other->GetStateIndex(), PPxVehicle::kDestroyed) << "more than 8 s damaged";
}

TEST_F(PPxVehicleTest, ACrashAboveDamage100ThrowsTheBodyCollisionOncePerQuarterSecond) {
  PPxVehicle* car = MakeCar();
  phystest::EventLog log;
  car->RegisterEventIdListener(ePhysicsEvent::eVehicleBodyCollision, &log);
  // The ground body belongs to the world's first character. Its type is checked before the cast,
  // and the assertion below stops the test if it is something else.
  PPxActor* other = characters.front()->GetChildByName("groundBody")->IsOfType(PPxActor::s_typeId)
                        ? static_cast<PPxActor*>(characters.front()->GetChildByName("groundBody"))
                        : nullptr;
  ASSERT_NE(other, nullptr);
  // Reports a contact between the car's body and the ground with a chosen force, without
  // simulating one.
  auto crash = [&](float force) {
    PPxParams params;
    params.SetNodes(car->GetBody(), other);
    params.SetForce(force);
    car->OnEvent(ePhysicsEvent::kGroupId, ePhysicsEvent::ePhysicsContactStarted, car->GetBody(),
                 &params);
  };
  crash(100.0f);
  EXPECT_EQ(log.Count(ePhysicsEvent::eVehicleBodyCollision), 0) << "exactly 100";
  // The limit is exclusive: 100 throws nothing and 101 does. The refused crash did not start the
  // cooling down either, or this one would be swallowed.
  crash(101.0f);
  EXPECT_EQ(log.Count(ePhysicsEvent::eVehicleBodyCollision), 1);
  crash(5000.0f);
  EXPECT_EQ(log.Count(ePhysicsEvent::eVehicleBodyCollision), 1) << "cooling down";
  // Sixteen frames are about 0.27 s, just past the quarter second.
  for (int i = 0; i < 16; ++i) {
    car->FrameMove(kDt);
  }
  crash(5000.0f);
  EXPECT_EQ(log.Count(ePhysicsEvent::eVehicleBodyCollision), 2);
}

// The types come in pairs, even for the front wheels and odd for the rear: 0 and 1 without driver
// or oil, 2 and 3 for a human, 4 and 5 for a human on oil.
TEST_F(PPxVehicleTest, TyreTypesFollowTheDriverKindAndOil) {
  PPxVehicle* car = MakeCar();
  auto tyre = [&](int i) {
    return car->GetDrive()->getWheelsSimData().getTireData(PxU32(i)).mType;
  };
  TestDriver human;
  human.human = 1;
  car->SetDriver(&human);
  EXPECT_EQ(tyre(0), 2u);
  EXPECT_EQ(tyre(3), 3u);
  car->SetOilFactor(0.5f);
  EXPECT_EQ(tyre(0), 4u);
  EXPECT_EQ(tyre(1), 4u);
  EXPECT_EQ(tyre(2), 5u);
  EXPECT_FLOAT_EQ(car->GetWheel(0)->GetOily(), 0.5f);
  TestDriver ai;
  // The oil factor of 0.5 is still set, so a driver who is not human gives 6 and 7. The previous
  // driver is released once when it is replaced.
  car->SetDriver(&ai);
  EXPECT_EQ(human.released, 1);
  EXPECT_EQ(tyre(0), 6u);
  EXPECT_EQ(tyre(2), 7u);
  // The reset clears the oil, and the tyres return to the first pair.
  car->ResetPhysics();
  EXPECT_EQ(tyre(0), 0u);
  EXPECT_EQ(tyre(3), 1u);
  EXPECT_FLOAT_EQ(car->GetOilFactor(), 0.0f);
}

TEST_F(PPxVehicleTest, SteeringIsClampedSmoothedAndSnaps) {
  PPxVehicle* car = MakeCar();
  car->SetSteerAngle(3.0f);
  // The wanted angle is stored as given. The limit applies to the current steer value, which
  // approaches the wanted one by smoothing and is therefore still 0 here.
  EXPECT_FLOAT_EQ(car->GetSteerAngle(), 3.0f);
  EXPECT_FLOAT_EQ(car->GetCurrentSteerValue(), 0.0f);
  // Skips the smoothing, so the result can be checked without running frames.
  car->SnapSteer();
  EXPECT_FLOAT_EQ(car->GetCurrentSteerValue(), 1.0f) << "clamped to SteeringMaxAngleRad";
  using C = PxVehicleDrive4WControl;
  // A positive value goes to the right input and a negative one to the left, with the unused side
  // at 0.
  EXPECT_FLOAT_EQ(car->GetDrive()->getAnalogInput(C::eANALOG_INPUT_STEER_RIGHT), 1.0f);
  EXPECT_FLOAT_EQ(car->GetDrive()->getAnalogInput(C::eANALOG_INPUT_STEER_LEFT), 0.0f);
  const PVec3 at = car->GetBody()->GetPosition();
  car->SteerTowards(PVec3{at.x + 10.0f, at.y, at.z + 10.0f});
  car->SnapSteer();
  // The angle is measured from the front axle, 1.3 ahead of the body's position: 10 - 1.3 = 8.7
  // forwards and 10 sideways give about 0.855 rad, which is below the limit of 1.0 and so not
  // clamped.
  EXPECT_NEAR(car->GetCurrentSteerValue(), std::atan2(10.0f, 8.7f), 1e-4f)
      << "from the front axle towards the point at +x";
  car->SteerTowards(PVec3{at.x - 10.0f, at.y, at.z + 10.0f});
  car->SnapSteer();
  EXPECT_NEAR(car->GetCurrentSteerValue(), -std::atan2(10.0f, 8.7f), 1e-4f);
  EXPECT_GT(car->GetDrive()->getAnalogInput(C::eANALOG_INPUT_STEER_LEFT), 0.0f);
}

TEST_F(PPxVehicleTest, AHumanControlledCarSteersByTheSteeringAxisNotTheWheel) {
  PPxVehicle* car = MakeCar();
  car->m_humanControlled = 1;
  PController* controller = GetControllerMaster()->GetActiveController();
  ASSERT_NE(controller, nullptr);
  // The steering axis is left alone here, so any steering would have to come from the wheel axis.
  controller->SetAxis(PController::kWheel, 1.0f);
  Run(*car, 2);
  EXPECT_FLOAT_EQ(car->m_humanCurrentSteerAngle, 0.0f) << "the wheel's notches steer nothing";
  controller->SetAxis(PController::kWheel, 0.0f);
  controller->SetAxis(PController::kSteer, 0.5f);
  Run(*car, 2);
  // A positive axis gives a negative angle, and the car's steering angle follows the human one.
  EXPECT_LT(car->m_humanCurrentSteerAngle, 0.0f);
  EXPECT_FLOAT_EQ(car->GetSteerAngle(), car->m_humanCurrentSteerAngle);
  // The controller comes from the global controller master, so its axis is put back for the tests
  // that follow. The checks above are expectations, so this line is reached even when one of them
  // fails.
  controller->SetAxis(PController::kSteer, 0.0f);
}

}  // namespace
